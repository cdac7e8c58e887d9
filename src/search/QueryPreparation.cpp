#include "search/QueryPreparation.h"

#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WordLookup.h"
#include "search/QueryTerms.h"
#include "search/QueryTree.h"
#include "text/Segmentation.h"

namespace {

const char* const kNoDatabasesMessage
    = "Сначала выберите одну или несколько баз данных с проиндексированным текстом!";

// Lines as a memo holds them: CR LF, LF and a lone CR each end a line, and a
// break at the very end does not start a further, empty line.
QStringList SplitLines(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    if (normalized.isEmpty())
        return {};
    if (normalized.endsWith(u'\n'))
        normalized.chop(1);
    return normalized.split(u'\n');
}

// Lists every term of every line as a dictionary word or not; false (and the
// refusal) at the first line that cannot be searched.
bool SortWords(const QStringList& lines, const WordLookup& dictionary, PreparedQuery& query)
{
    for (const QString& line : lines) {
        const QueryTree tree = ParseQueryLine(line);
        if (!tree.ok()) {
            query.refusal = PreparedQuery::Refusal::BadLine;
            query.refusalMessage = tree.error;
            return false;
        }
        for (const QueryTerm& term : tree.terms())
            (IsDictionaryTerm(dictionary, term) ? query.foundWords : query.notFoundWords)
                .append(term.typed());
    }
    return true;
}

} // namespace

PreparedQuery PrepareQuery(
    const QString& queryText, int databaseCount, const WordLookup& dictionary, const LOAD_WORDS_FORMS* loader)
{
    PreparedQuery query;
    if (databaseCount <= 0) {
        query.refusal = PreparedQuery::Refusal::NoDatabases;
        query.refusalMessage = QString::fromUtf8(kNoDatabasesMessage);
        return query;
    }
    if (!dictionary.IsReady()) {
        query.refusal = PreparedQuery::Refusal::DictionaryNotReady;
        query.refusalMessage = DictionaryNotReadyMessage(loader); // without a loader, the waiting text
        return query;
    }
    query.query_lines = SplitLines(queryText);
    if (!SortWords(query.query_lines, dictionary, query)) {
        query.query_lines.clear();
        query.foundWords.clear();
        query.notFoundWords.clear();
    }
    return query;
}

QString SplitIntoWordsText(const QString& queryText)
{
    QStringList words;
    SplitWordsAll(queryText, words);
    return words.join(u' ');
}
