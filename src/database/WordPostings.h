#pragma once

#include "common/DictionaryForms.h"
#include "common/Status.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

class SqliteDatabase;

// The sentences of every word of a sentence database in one compact list per
// word, kept beside the search indexes: a row of `word_postings` per (form id,
// initial-form id) that `words` holds, with each sentence that holds the form
// and how many times, and apart from them the occurrences' ids, which only a
// phrase reads. Counting a query's hits reads a word's list in one step
// instead of stepping through the index row by row, and the first occurrence
// of each form stands in its index, so the held words of a prefix and where
// each begins come from one pass over a range of it.
//
// Beside them, `word_postings_books` keeps the books' runs of sentences and
// their word counts (BookExtents), which a count would otherwise find by
// probing the tables; and `word_postings_heads` names every held id with its
// first occurrence, a row per block of kHeadsBlockIds ids (a blob for the
// form ids, one for the initial-form ids), so that the held words of a large
// prefix come from a few blobs instead of an index entry each. Lists made
// before it are used without it.
//
// The lists are built with the search indexes and dropped with them. Triggers
// on `words` and `sequences` empty `word_postings_state` the moment anything
// changes an occurrence or a sentence's place (another program, a hand-made
// import), and a search uses the lists only while that table holds its row,
// so a list never disagrees with the rows it was made from; creating the
// indexes again brings them back.

// One list, decoded: ascending sentence ids, each with its occurrences.
struct PostingList {
    int32_t formId = 0;
    int32_t initformId = 0;
    std::vector<int32_t> sentences;
    std::vector<int32_t> counts;
    // Read only for phrases: the occurrence ids, those of sentences[i] from
    // firstOccurrence[i] on (counts[i] of them), ascending.
    std::vector<int32_t> occurrenceIds;
    std::vector<size_t> firstOccurrence;
};

// A held id and its first occurrence: the least (sentence, occurrence) of its rows.
struct WordHead {
    int32_t id = 0;
    int32_t sentence = 0;
    int32_t occurrence = 0;
};
// The ids of one row of `word_postings_heads`: block = id >> kHeadsBlockShift
// (negative ids too, rounded down).
constexpr int kHeadsBlockShift = 12;
constexpr int64_t kHeadsBlockIds = int64_t(1) << kHeadsBlockShift;

// Drops and builds the lists (and their triggers) from `words`, in one
// transaction; with the dictionary's forms, the prefix lists too (PrefixLists.h).
Status BuildWordPostings(SqliteDatabase& db, const DictionaryForms* forms = nullptr);
// The statements that drop the lists, their state and their triggers.
QStringList DropWordPostingsStatements();
// Runs them on an open database.
Status DropWordPostings(SqliteDatabase& db);
// Whether the lists are there and agree with `words`.
Status HasWordPostings(SqliteDatabase& db, bool& present);
// Whether lists that HasWordPostings finds current have their heads too.
Status HasWordHeads(SqliteDatabase& db, bool& present);

// The blob of one list: the sentence ids of a form's occurrences, ascending,
// a sentence repeated once per occurrence. Pairs of unsigned LEB128 numbers:
// the distance from the previous sentence id (the first from 0, its sign
// folded into the low bit), then the occurrences.
QByteArray EncodePostings(const std::vector<int32_t>& occurrenceSentences);
// False when the blob is cut or malformed; `list` then holds what came before.
bool DecodePostings(const unsigned char* data, int size, PostingList& list);

// The blob of a list's occurrence ids (column `positions`), in the order of
// (sentence, id): each the signed distance from the one before (the first
// from 0), its sign folded into the low bit. A phrase needs them: occurrence
// ids are consecutive in text order within a sentence.
QByteArray EncodePositions(const std::vector<std::pair<int32_t, int32_t>>& sentenceAndOccurrence);
// Fills list.occurrenceIds and firstOccurrence for the sentences and counts
// DecodePostings gave; false when the blob does not hold one ascending id per
// occurrence of each sentence.
bool DecodePositions(const unsigned char* data, int size, PostingList& list);

// The blob of one block's heads, ids ascending and all in the block: per head
// the distance from the previous id (the first from the block's first id),
// then the sentence and the occurrence, signs folded into the low bit; all
// unsigned LEB128.
QByteArray EncodeHeads(int64_t block, const std::vector<WordHead>& heads);
// Appends the heads of a block's blob; false when it is cut or malformed, or
// an id falls outside the block.
bool DecodeHeads(const unsigned char* data, int size, int64_t block, std::vector<WordHead>& heads);
