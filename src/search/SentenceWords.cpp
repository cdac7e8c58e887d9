/*
 * Reads the form or initial-form ids of one sentence's words, in order, from the `words` table. It
 * starts at a known occurrence and walks the table by id until a row of another sentence turns up,
 * which relies on a sentence's words having neighbouring ids. FindOccurrence supplies the starting
 * point for Read, while ReadAround looks it up within its own statement. Statements are made on
 * first use and then reused, so each is reset around a run.
 */
#include "search/SentenceWords.h"

#include <algorithm>

namespace {

// Each statement by form (exact mode) and by initial form (any form).
const char* const kDown[2] = { "select sequence_id, form_id from words where id< :O order by id desc",
    "select sequence_id, initform_id from words where id< :O order by id desc" };
// Includes the occurrence itself, which kDown leaves out, so the two together give each word once.
const char* const kUp[2] = { "select sequence_id, form_id from words where id>= :O order by id",
    "select sequence_id, initform_id from words where id>= :O order by id" };
const char* const kInSentence[2] = { "select id from words where form_id= :ID and sequence_id= :S limit 1",
    "select id from words where initform_id= :ID and sequence_id= :S limit 1" };
// Starts :B ids before the occurrence: at 105 with :B 2, from 103. If that row belongs to another
// sentence, the read ends at once with no ids.
const char* const kAround[2] = { "select sequence_id, form_id from words where id>= (select id from words "
                                 "where form_id= :ID and sequence_id= :S limit 1) - :B order by id",
    "select sequence_id, initform_id from words where id>= (select id from words where initform_id= :ID "
    "and sequence_id= :S limit 1) - :B order by id" };

// Steps `query` while its rows are the sentence's, appending their ids.
bool ReadWhileInSentence(SqliteStatement& query, int32_t sentence, std::vector<int32_t>& ids)
{
    while (query.Step() && query.ColumnInt(0) == sentence)
        ids.push_back(query.ColumnInt(1));
    // Step is false at the end of the rows and on an error alike; ok() tells them apart.
    const bool read = query.ok();
    query.Reset();
    return read;
}

} // namespace

SentenceWords::SentenceWords(SqliteDatabase& db, bool exact)
    : db_(db)
    , exact_(exact)
{
}

SqliteStatement& SentenceWords::Made(std::optional<SqliteStatement>& statement, const char* const sql[2])
{
    if (!statement)
        statement.emplace(db_, QString::fromUtf8(sql[exact_ ? 0 : 1]));
    return *statement;
}

// A statement not made yet counts as ok.
bool SentenceWords::ok() const
{
    for (const std::optional<SqliteStatement>* made : { &down_, &up_, &inSentence_, &around_ }) {
        if (*made && !(*made)->ok())
            return false;
    }
    return true;
}

QString SentenceWords::error() const
{
    for (const std::optional<SqliteStatement>* made : { &down_, &up_, &inSentence_, &around_ }) {
        if (*made && !(*made)->ok())
            return (*made)->error();
    }
    return {};
}

// Tries the ids in order and stops at the first one the sentence holds. False means none was found
// or a query failed, so callers ask ok(); `occurrence` is then unchanged.
bool SentenceWords::FindOccurrence(const std::vector<int32_t>& ids, int32_t sentence, int32_t& occurrence)
{
    SqliteStatement& query = Made(inSentence_, kInSentence);
    for (const int32_t id : ids) {
        query.Reset();
        query.BindInt(":ID", id).BindInt(":S", sentence);
        const bool found = query.Step();
        if (found)
            occurrence = query.ColumnInt(0);
        query.Reset();
        if (found)
            return true;
        if (!query.ok())
            return false;
    }
    return false;
}

// `first` says that the occurrence opens the sentence, which saves the walk down. For a sentence
// with rows 20 to 23 and occurrence 22, down reads 21, 20, the reversal makes it 20, 21, and up
// appends 22, 23.
bool SentenceWords::Read(int32_t sentence, int32_t occurrence, std::vector<int32_t>& ids, bool first)
{
    ids.clear();
    if (!first) {
        SqliteStatement& down = Made(down_, kDown);
        down.Reset();
        down.BindInt(":O", occurrence);
        if (!ReadWhileInSentence(down, sentence, ids))
            return false;
        std::reverse(ids.begin(), ids.end());
    }
    SqliteStatement& up = Made(up_, kUp);
    up.Reset();
    up.BindInt(":O", occurrence);
    return ReadWhileInSentence(up, sentence, ids);
}

// An id that the sentence does not hold gives no rows: true with `ids` empty.
bool SentenceWords::ReadAround(int32_t id, int32_t before, int32_t sentence, std::vector<int32_t>& ids)
{
    ids.clear();
    SqliteStatement& query = Made(around_, kAround);
    query.Reset();
    query.BindInt(":ID", id).BindInt(":S", sentence).BindInt(":B", before);
    return ReadWhileInSentence(query, sentence, ids);
}
