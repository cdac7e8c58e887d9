/*
 * Turns the word-form loader into one blocking call: starts it, waits for it to end, then reduces
 * its final state and the dictionary's own readiness to a Status.
 */
#include "cli/LoadDictionary.h"

#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"

#include <QDir>
#include <QLoggingCategory>

Status LoadDictionary(const QString& programDir, WORDS_CHECKER& dictionary)
{
    // The filter rules belong to the whole process, so the silence lasts after this function
    // returns.
    QLoggingCategory::setFilterRules(QStringLiteral("strofalin.dictionary.debug=false"));
    DictionarySizes sizes; // nothing cached: the loader counts the forms itself
    LOAD_WORDS_FORMS loader(
        dictionary, sizes, QDir(programDir).filePath(QStringLiteral("forms.db")), nullptr);
    loader.start();
    loader.wait();
    if (loader.state() == LOAD_WORDS_FORMS::State::Loaded && dictionary.IsReady())
        return Status::Ok();
    return Status::Failed(DictionaryNotReadyMessage(&loader));
}
