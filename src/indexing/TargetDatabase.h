#pragma once

#include "common/Status.h"
#include "database/SqliteDatabase.h"

#include <QString>

struct IndexingSetup;

// The sentence database a run writes into, on the run's one connection: never
// the program's own template or dictionary, held to the dictionary version it
// was built with, and left with both search indexes. A failure is the text the
// run tells, naming the database.
class TargetDatabase {
public:
    explicit TargetDatabase(const IndexingSetup& setup);

    SqliteDatabase& db() { return db_; }

    // Opens the database; refuses the program's own.
    Status Open();
    // Before the first file, sentenceIdsTaken telling whether the first free
    // sentence id is past 1: refuses a database of another dictionary version,
    // stamps one without a record, records whether every word is stored, and
    // builds the search indexes that a database with sentences lacks, and drops
    // the words' sentence lists, which the imports would make stale.
    Status Prepare(bool sentenceIdsTaken);
    // After the last file: builds the search indexes that were missing at the
    // start, and the words' sentence lists anew.
    Status CompleteSearchIndexes();
    // A failed step on the database as the run tells it: the path and SQLite's reason, explained.
    Status Failed(const Status& reason) const;

private:
    Status CheckDictionaryVersion();
    Status RecordStoredWords(bool sentenceIdsTaken);
    Status BuildMissingIndexes();
    Status DropWordPostings();
    Status Written(const Status& written) const { return written.ok() ? written : Failed(written); }

    const IndexingSetup& setup_;
    SqliteDatabase db_;
    bool indexesAtStart_ = false; // both search indexes were there when the run began
};
