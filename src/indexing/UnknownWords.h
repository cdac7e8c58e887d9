#pragma once

#include "common/Status.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class SqliteDatabase;

// The ids of the words the dictionary lacks, kept in the database's table
// unknown_words (id, word). They are negative, so they never meet a form id of
// the dictionary, and a word keeps its id as long as the database lives: an
// occurrence of it carries that id as its form id and its initial-form id.
// Runs in other processes add words too; both calls below happen under the
// import lock, so ids are handed out one run at a time.
class UnknownWords {
public:
    // Reads the rows added since the last call (every row the first time).
    Status Refresh(SqliteDatabase& db);
    // The word's id; a new one (stored by StoreNew) when the database has none.
    int32_t IdOf(const QString& word);
    // Stores the words given new ids since the last call, in one transaction,
    // with an index on word for the search. Must run before the shell imports.
    // On failure nothing is stored and every id known is forgotten: the next
    // Refresh reads the table anew.
    Status StoreNew(SqliteDatabase& db);

private:
    QHash<QString, int32_t> ids_;
    std::vector<std::pair<int32_t, QString>> new_;
    int32_t lowest_ = 0; // the lowest id known; new ids go below it
};
