#pragma once

#include <cstdint>
#include <vector>

class WORDS_EXCLUDER;

// A source of sentence ids, one at a time: a word's grouped query, or a list in tests.
class IdStream {
public:
    virtual ~IdStream() = default;
    // Gives the next id; false at the end (a failing source ends too and keeps its error).
    virtual bool Next(int32_t& id) = 0;
};

enum class IntersectionEnd {
    Complete, // the list holds the first `limit` common ids, or all of them
    NotAscending, // a stream gave an id not above its previous one; the list means nothing
};

// Fills `hits` (cleared first) with the first `limit` ids that every stream
// gives, in ascending order, stepping the streams side by side: a stream moves
// on only while its id is below the largest current id. It stops as soon as
// `limit` ids are found or one stream ends, so it reads only the rows that
// decide those ids; filling the list with one word's ids and marking the
// others' reads every row of every word, even when only the first 20 hits are
// shown.
//
// For streams whose ids strictly ascend, as the grouped query by sentence id
// returns them, the result equals the first `limit` ids of that full pass. A
// stream that breaks the order where it is read makes it return NotAscending;
// the caller then runs the full pass, which takes any order.
IntersectionEnd IntersectAscending(
    const std::vector<IdStream*>& streams, int32_t limit, WORDS_EXCLUDER& hits);
