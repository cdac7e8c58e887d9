#pragma once

#include "search/SearchTotals.h"

#include <cstdint>
#include <vector>

// The hits of a line that become fragments when it has more than `limit`:
// their sentence ids, ascending. All of them when there are no more than the
// limit.
//   First   the first `limit` by sentence id
//   Books   each book of the totals up to an equal share of the limit, its
//           first hits; slots a book cannot fill go in equal shares to the
//           books with more, what is left then to the first of them
//   Random  `limit` hits drawn at random, the same ones for the same seed
std::vector<int32_t> SampleHits(const LineTotals& totals, SampleOrder order, int32_t limit, uint32_t seed);
