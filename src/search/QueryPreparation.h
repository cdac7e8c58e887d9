#pragma once

#include <QString>
#include <QStringList>

class WORDS_CHECKER;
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

// loader may be null (then a dictionary that is not ready means "please wait").
PreparedQuery PrepareQuery(const QString& queryText, int databaseCount, const WORDS_CHECKER& dictionary,
    const LOAD_WORDS_FORMS* loader);

// The same over any lookup; one that is not ready means "please wait".
PreparedQuery PrepareQuery(const QString& queryText, int databaseCount, const WordLookup& dictionary);

// "Разбить на слова": all words of the box joined by single spaces.
QString SplitIntoWordsText(const QString& queryText);
