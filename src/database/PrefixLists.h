#pragma once

#include "common/DictionaryForms.h"
#include "common/Status.h"
#include "database/WordPostings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

class SqliteDatabase;

// The held words of every prefix of three or four letters, and the sentences
// they stand in, kept with the words' sentence lists. A common prefix
// («пере*») stands for a thousand or more words a database holds among tens
// of thousands of dictionary forms; found at search time they cost a pass
// over the dictionary's forms, a look-up of the words outside it and a step
// into an index for each word that a page reaches. Here they are a row, and
// the sentences of all of them a few more.
//
// `word_postings_prefixes` has a row per prefix and mode (form ids for exact
// search, initial-form ids for any form) that some held word begins with:
// how many dictionary forms (or initial forms) begin so, how many held words
// do, how many sentences hold any of them when a prefix of at least
// kPrefixSentencesFrom words keeps those (0 otherwise), in any-form rows the
// spellings of the stored words whose initial form is held under the prefix
// but which do not begin with it themselves (`other_spellings`, sorted, a
// space between; empty in exact rows), and last, so that a reader of the
// counts does not load it, the held words with their first occurrences
// (EncodeWordHeads). Lists made before `other_spellings` lack the column.
// The sentences are kept in `word_postings_prefix_sentences`, in rows of at
// most kPrefixChunkBytes (a sentence at least), each a list as
// EncodePostings makes it (a sentence with the number of the prefix's
// occurrences in it): a row that small stays in its page of the table, where
// a longer one would take an overflow page of its own, mostly empty, and a
// first page of hits reads one page.
//
// A prefix is spelled with ё as е, which the search takes for one letter; in
// any-form mode an initial form belongs to every prefix that one of its forms
// begins with. Which form ids begin so is the dictionary's to say, so the
// lists are made only for a database stamped with the dictionary given
// (BuildStamp), whose version strofalin_meta then keeps under the keys
// prefix_lists_source, prefix_lists_source_version and
// prefix_lists_content_version (BuildStamp::prefixLists); a search uses them
// only while the stamp and those keys both name its own dictionary. They are made, dropped and kept current
// with the sentence lists (word_postings_state, whose triggers cover
// unknown_words too).

// The lengths of the prefixes kept.
inline constexpr int kShortestListedPrefix = 3;
inline constexpr int kLongestListedPrefix = 4;
// A prefix of fewer held words keeps no sentences: the search reads its
// words' own few rows.
inline constexpr int kPrefixSentencesFrom = 64;
inline constexpr int kPrefixChunkBytes = 900;

// The key of the prefix: its first `length` letters, ё as е; empty for a shorter word.
QString PrefixListKey(QStringView word, int length);

// One (form, initial form) of the sentence lists, its occurrences sorted.
struct PostedWord {
    int32_t form = 0;
    int32_t initform = 0;
    const std::vector<std::pair<int32_t, int32_t>>* occurrences = nullptr; // (sentence id, occurrence id)
};

// Writes both tables (created empty first) from the sentence lists' words, if
// the database is stamped with forms.version and forms can be listed;
// otherwise leaves them out. Inside the caller's transaction.
Status BuildPrefixLists(SqliteDatabase& db, const DictionaryForms& forms, const std::vector<PostedWord>& posted);

// The statements that drop both tables; DropWordPostingsStatements runs them.
QStringList DropPrefixListsStatements();

// Whether both tables are there (read from the parsed schema).
Status HasPrefixLists(SqliteDatabase& db, bool& present);
// Whether the prefix rows have their other spellings (lists made since they do).
Status HasOtherSpellings(SqliteDatabase& db, bool& present);

// A prefix's held words, ids ascending: per word the distance from the
// previous id (the first id itself), then the sentence and the occurrence;
// each signed number with its sign folded into the low bit, all unsigned LEB128.
QByteArray EncodeWordHeads(const std::vector<WordHead>& heads);
// False when the blob is cut or malformed, or its ids do not ascend.
bool DecodeWordHeads(const unsigned char* data, int size, std::vector<WordHead>& heads);
