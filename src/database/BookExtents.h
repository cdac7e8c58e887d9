#pragma once

#include "common/Status.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class SqliteDatabase;

// Where the books of a sentence database lie: each run of consecutive
// sentences that carry one book id, and how many word occurrences the run
// holds. Read once per database by a search that counts its hits.
//
// Indexing stores a book's sentences under consecutive ids and its word
// occurrences under consecutive occurrence ids, in the same order. So a run's
// end is found by probing sentence ids (a few dozen steps into the table's
// key per book, where reading every sentence would read all the text), and
// its occurrences are the rows of `words` from the first occurrence of its
// first sentence to the last of its last one, found by bisecting the
// occurrence ids. A database whose books' sentences were mixed (no indexing
// writes one) would have runs cut short or joined across a book.
struct BookRun {
    int32_t firstSentenceId = 0;
    int32_t lastSentenceId = 0;
    std::optional<int64_t> bookId; // none: the sentences carry no book id
};

class BookExtents {
public:
    // Reads the runs (a database without book ids is one run without a book).
    // The caller holds a read lock.
    Status Read(SqliteDatabase& db);
    // Reads the runs and their words as the words' sentence lists saved them
    // (WordPostings.h); the caller has made sure they are there and current.
    Status ReadSaved(SqliteDatabase& db);
    // Reads the runs and the words of every one of them, and saves them in
    // `word_postings_books` (made anew), inside the caller's transaction.
    Status Save(SqliteDatabase& db);

    const std::vector<BookRun>& runs() const { return runs_; }
    // The index of the run that holds the sentence, or -1.
    int RunOf(int32_t sentenceId) const;
    // The word occurrences of run `index`, found the first time it is asked.
    Status Words(SqliteDatabase& db, int index, int64_t& words);

private:
    Status FirstOccurrenceFrom(SqliteDatabase& db, int64_t sentenceId, int64_t& occurrenceId);

    std::vector<BookRun> runs_;
    std::vector<int64_t> words_; // per run; -1 until asked
    int64_t minOccurrence_ = 0;
    int64_t maxOccurrence_ = -1; // below minOccurrence_: no occurrences at all
};
