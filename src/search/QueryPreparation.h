#pragma once

#include <QString>
#include <QStringList>

class WORDS_CHECKER;
class WordLookup;
class LOAD_WORDS_FORMS;

// What the search button does before it starts a job.
struct PreparedQuery {
    enum class Refusal { None, NoDatabases, DictionaryNotReady };
    Refusal refusal = Refusal::None;
    QString refusalMessage; // the text to show when refused
    QStringList query_lines; // the query box split at line breaks
    QStringList foundWords; // ListBox2, one entry per occurrence
    QStringList notFoundWords; // ListBox3
};

// loader may be null (then a dictionary that is not ready means "please wait").
PreparedQuery PrepareQuery(const QString& queryText, int databaseCount, const WORDS_CHECKER& dictionary,
    const LOAD_WORDS_FORMS* loader);

// The same over any lookup; one that is not ready means "please wait".
PreparedQuery PrepareQuery(const QString& queryText, int databaseCount, const WordLookup& dictionary);

// "Разбить на слова": all words of the box joined by single spaces.
QString SplitIntoWordsText(const QString& queryText);
