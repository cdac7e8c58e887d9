#pragma once

#include "database/WordPostings.h"

#include <QHash>
#include <cstdint>
#include <vector>

// Every sentence that answers a line, in ascending order, with the number of
// matched occurrences in each, and the occurrences per form id.
struct LineHits {
    std::vector<int32_t> sentences;
    std::vector<int32_t> occurrences;
    QHash<int32_t, int64_t> forms;
};

// One clause of a line over the words' sentence lists: a word (any of the
// lists of terms.front()) or a phrase (the terms in order, at most `gap` words
// between neighbours, each term any of its lists); `terms` hold indexes into
// the lists. A phrase's lists need their occurrence ids (DecodePositions).
struct ListClause {
    std::vector<std::vector<size_t>> terms;
    bool phrase = false;
    int gap = 0;
    bool negated = false;
};

// The hits of a line from its words' sentence lists: the sentences every kept
// clause holds and no negated clause holds. The occurrences counted in them
// are those highlighting marks: every occurrence of a word's lists, those of
// a phrase where they stand as the phrase asks, each occurrence once however
// many clauses name it.
void CountFromPostings(const std::vector<PostingList>& lists, const std::vector<ListClause>& clauses, LineHits& hits);
