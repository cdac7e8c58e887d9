#include "indexing/TargetDatabase.h"

#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/ProgramDatabases.h"
#include "database/SqliteReason.h"
#include "database/WordPostings.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/TEXT_PROCESS.h"

TargetDatabase::TargetDatabase(const IndexingSetup& setup)
    : setup_(setup)
{
}

// The template and the dictionary beside the program are never written into,
// whoever starts the run (a window, the console, a test).
Status TargetDatabase::Open()
{
    const QString refusal = ProgramDatabaseWriteRefusal(setup_.targetDatabasePath, setup_.programDir);
    if (!refusal.isEmpty())
        return Status::Failed(refusal);
    if (const Status opened = db_.Open(setup_.targetDatabasePath); !opened.ok())
        return Failed(opened);
    db_.SetBusyTimeout(setup_.busyTimeoutMs);
    return Status::Ok();
}

Status TargetDatabase::Prepare(bool sentenceIdsTaken)
{
    Status prepared = CheckDictionaryVersion();
    if (prepared.ok())
        prepared = RecordStoredWords(sentenceIdsTaken);
    if (prepared.ok())
        prepared = BuildMissingIndexes();
    if (prepared.ok())
        prepared = DropWordPostings();
    return prepared;
}

// The words' sentence lists would go stale with the first imported row (their
// triggers would then run for every row); they are made anew at the end.
Status TargetDatabase::DropWordPostings()
{
    const Status dropped = ::DropWordPostings(db_);
    return dropped.ok() ? dropped : Failed(dropped);
}

// A database holds the form ids of one dictionary version only: one built with
// another is refused, whatever is added would not be found together with what
// it holds. A database without a record gets one before its first file.
Status TargetDatabase::CheckDictionaryVersion()
{
    const DictionaryVersion version = setup_.dictionary ? setup_.dictionary->dictionaryVersion : DictionaryVersion();
    BuildStamp stamp;
    if (const Status read = ReadBuildStamp(db_, stamp); !read.ok())
        return Failed(read);
    const QString mismatch = DictionaryMismatch(setup_.targetDatabasePath, stamp, version);
    if (!mismatch.isEmpty())
        return Status::Failed(
            mismatch + QStringLiteral(" Тексты в неё не добавлены. ") + QString::fromUtf8(kIndexAgainAdvice));
    if (const Status indexes = HasSearchIndexes(db_, indexesAtStart_); !indexes.ok())
        return Failed(indexes);
    if (stamp.hasTable)
        return Status::Ok();
    return Written(WriteBuildStamp(db_, version));
}

// Whether every word of the sentences is stored, for the search to tell an
// older database: a run of dictionary words only says no; a run that stores
// every word says yes when the database was empty or already said yes. The
// same for whole sentences against a run that keeps the caps.
Status TargetDatabase::RecordStoredWords(bool sentenceIdsTaken)
{
    BuildStamp stamp;
    if (const Status read = ReadBuildStamp(db_, stamp); !read.ok())
        return Failed(read);
    const bool every = !setup_.dictionaryWordsOnly;
    if (every != stamp.everyWord && !(every && sentenceIdsTaken)) {
        if (const Status written = Written(WriteStoredWords(db_, every)); !written.ok())
            return written;
    }
    const bool whole = !setup_.capped;
    if (whole != stamp.wholeSentences && !(whole && sentenceIdsTaken))
        return Written(WriteStoredSentences(db_, whole));
    return Status::Ok();
}

// A database with sentences but without its search indexes was left by a run
// that ended before building them (killed, or the power went): they are built
// before anything is added, so that it is searchable at speed whatever happens
// to this run.
Status TargetDatabase::BuildMissingIndexes()
{
    if (indexesAtStart_)
        return Status::Ok();
    bool hasSentences = false;
    {
        SqliteStatement any(db_, QStringLiteral("select id from sequences limit 1"));
        hasSentences = any.Step();
        if (!any.ok())
            return Failed(Status::Failed(any.error()));
    } // finalised: creating an index wants no open statement
    if (!hasSentences)
        return Status::Ok(); // a new database gets them at the end, which costs far less
    if (const Status made = CreateSearchIndexes(db_, false); !made.ok())
        return Failed(made);
    indexesAtStart_ = true;
    return Status::Ok();
}

// Indexes found at the start were kept up to date by every import (adding a
// small file to a large database stays quick); missing ones are built once
// here, which for a new database costs far less than keeping them during its
// imports. The words' sentence lists are always made anew (one pass over
// `words`), with the prefix lists from the run's dictionary.
Status TargetDatabase::CompleteSearchIndexes()
{
    const DictionaryForms forms = setup_.dictionary ? setup_.dictionary->Forms() : DictionaryForms();
    const Status made
        = indexesAtStart_ ? BuildWordPostings(db_, &forms) : CreateSearchIndexes(db_, true, &forms);
    return made.ok() ? made : Failed(made);
}

Status TargetDatabase::Failed(const Status& reason) const
{
    return Status::Failed(QStringLiteral("ошибка базы данных %1: %2")
                              .arg(setup_.targetDatabasePath, ExplainSqliteReason(reason.message())));
}
