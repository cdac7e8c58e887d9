#pragma once

#include "common/DictionaryVersion.h"
#include "common/Status.h"

#include <QString>

class SqliteDatabase;

// The dictionary version a sentence database was built with. It lives in a
// table of the program's own beside the four tables, which their statements
// never touch: strofalin_meta(key text primary key, value text), with the keys
// forms_source, forms_source_version and forms_content_version. A sentence
// database holds form ids of one dictionary only; mixing two would make a
// search find some occurrences of a word and silently miss the others.
struct BuildStamp {
    bool hasTable = false; // strofalin_meta exists
    bool hasSentences = false; // sequences holds at least one row; read only without the table
    DictionaryVersion version; // as recorded; empty without the table
    // The key stored_words is "every": the indexing stored every word of the
    // sentences, those outside the dictionary too (in unknown_words).
    bool everyWord = false;
    // The key stored_sentences is "whole": every run stored each sentence
    // with all its words (no caps), so every word of a stored sentence that
    // the dictionary knows has its row.
    bool wholeSentences = false;
    // The dictionary the prefix lists were made with (PrefixLists.h); empty without them.
    DictionaryVersion prefixLists;
};

Status ReadBuildStamp(SqliteDatabase& db, BuildStamp& stamp);

// Records the version (creating the table when missing), replacing what was there.
Status WriteBuildStamp(SqliteDatabase& db, const DictionaryVersion& version);

// Records whether every word of the sentences is stored (key stored_words,
// "every" or "dictionary"), creating the table when missing.
Status WriteStoredWords(SqliteDatabase& db, bool every);

// Records whether the sentences were stored whole (key stored_sentences,
// "whole" or "capped"), creating the table when missing.
Status WriteStoredSentences(SqliteDatabase& db, bool whole);

// Records the dictionary the prefix lists are made with (the table exists:
// they are made only for a stamped database).
Status WritePrefixListsVersion(SqliteDatabase& db, const DictionaryVersion& version);

// Empty when the database fits the dictionary: recorded with an equal version,
// or without a record and still without sentences (it just gets one). Otherwise
// a Russian text naming the database and both versions. A database with
// sentences but no record was built before databases recorded their dictionary;
// it counts as built with another version when the dictionary's own version is
// known (with an unversioned dictionary nothing can be told).
QString DictionaryMismatch(const QString& path, const BuildStamp& stamp, const DictionaryVersion& dictionary);

// The advice that follows a mismatch.
inline const char* const kIndexAgainAdvice
    = "Проиндексируйте тексты заново в новую базу данных с этим словарём.";
