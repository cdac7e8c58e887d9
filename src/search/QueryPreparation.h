#pragma once

#include <QString>
#include <QStringList>

class WordLookup;
class LOAD_WORDS_FORMS;

// What the search button does before it starts a job.
struct PreparedQuery {
    // BadLine: a line the query syntax cannot read (see QueryTree.h); the
    // message names it and says what to write.
    enum class Refusal { None, NoDatabases, DictionaryNotReady, BadLine };
    Refusal refusal = Refusal::None;
    QString refusalMessage; // the text to show when refused
    QStringList query_lines; // the query box split at line breaks
    // ListBox2 and ListBox3, one entry per word of the lines as typed (lower-
    // cased; a prefix with its star): dictionary words, and the others, which
    // are still searched for (a database stores them too).
    QStringList foundWords;
    QStringList notFoundWords;
};

// A dictionary that is not ready refuses the query with the loader's reason;
// without a loader (or while it loads) the text says "please wait".
PreparedQuery PrepareQuery(const QString& queryText, int databaseCount, const WordLookup& dictionary,
    const LOAD_WORDS_FORMS* loader = nullptr);

// "Разбить на слова": all words of the box joined by single spaces.
QString SplitIntoWordsText(const QString& queryText);
