#pragma once

#include "database/SqliteDatabase.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The words one sentence holds as stored: the form ids (exact mode) or the
// initial-form ids (any form) of its occurrence rows. Occurrence ids are
// consecutive in text order within a sentence, so the rows of a sentence lie
// side by side around any one of them; a few steps through the table's key
// read them all. The first page of a line that asks for a large prefix beside
// a rare word checks each sentence of the rare word this way, instead of
// reading the prefix's many words up to that sentence; any-form highlighting
// reads a hit sentence's initial forms so, instead of looking each word up.
class SentenceWords {
public:
    SentenceWords(SqliteDatabase& db, bool exact);

    // The statements are made when first needed; false once one fails.
    bool ok() const;
    QString error() const;

    // An occurrence in `sentence` of one of `ids`: one step into the covering
    // index per id. False when none is there or on a failure (see ok()).
    bool FindOccurrence(const std::vector<int32_t>& ids, int32_t sentence, int32_t& occurrence);
    // The ids of the words of `sentence`, which holds `occurrence`, in text
    // order; with `first`, the caller knows the occurrence to be the
    // sentence's first, and the rows before it are not read. False on a failure.
    bool Read(int32_t sentence, int32_t occurrence, std::vector<int32_t>& ids, bool first = false);
    // The same in one statement, from `before` rows ahead of the first
    // occurrence of the word `id` in `sentence`: none when it holds no such word.
    bool ReadAround(int32_t id, int32_t before, int32_t sentence, std::vector<int32_t>& ids);

private:
    SqliteStatement& Made(std::optional<SqliteStatement>& statement, const char* const sql[2]);

    SqliteDatabase& db_;
    const bool exact_;
    std::optional<SqliteStatement> down_; // the rows before an occurrence, nearest first
    std::optional<SqliteStatement> up_; // the rows from an occurrence on
    std::optional<SqliteStatement> inSentence_;
    std::optional<SqliteStatement> around_;
};
