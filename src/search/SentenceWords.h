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
// reading the prefix's many words up to that sentence.
class SentenceWords {
public:
    SentenceWords(SqliteDatabase& db, bool exact);

    bool ok() const { return (!down_ || down_->ok()) && up_.ok() && inSentence_.ok(); }
    QString error() const;

    // An occurrence in `sentence` of one of `ids`: one step into the covering
    // index per id. False when none is there or on a failure (see ok()).
    bool FindOccurrence(const std::vector<int32_t>& ids, int32_t sentence, int32_t& occurrence);
    // The ids of the words of `sentence`, which holds `occurrence`, in text
    // order; with `first`, the caller knows the occurrence to be the
    // sentence's first, and the rows before it are not read. False on a failure.
    bool Read(int32_t sentence, int32_t occurrence, std::vector<int32_t>& ids, bool first = false);

private:
    SqliteDatabase& db_;
    const bool exact_;
    std::optional<SqliteStatement> down_; // the rows before an occurrence, nearest first; made when needed
    SqliteStatement up_; // the rows from an occurrence on
    SqliteStatement inSentence_;
};
