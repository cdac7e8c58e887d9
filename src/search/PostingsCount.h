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

// The hits of a line without phrases from its words' sentence lists: the
// sentences every kept clause holds (a clause: any of its lists) and no
// dropped clause holds. The occurrences are those of the kept clauses' lists
// in the hit sentences, each list counted once however many clauses name it;
// `kept` and `dropped` hold indexes into `lists`.
void CountFromPostings(const std::vector<PostingList>& lists, const std::vector<std::vector<size_t>>& kept,
    const std::vector<std::vector<size_t>>& dropped, LineHits& hits);
