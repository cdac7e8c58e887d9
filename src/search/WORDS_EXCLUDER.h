#pragma once

#include <cstdint>
#include <memory>

// The fixed-capacity list of sentence ids in which a search intersects the
// per-word results. Allocated once; reused by every search.
class WORDS_EXCLUDER {
public:
    static constexpr int32_t kCapacity = 1000000;

    int32_t count = 0;
    int32_t capacity = kCapacity;
    std::unique_ptr<int32_t[]> sequence_ids;
    std::unique_ptr<uint8_t[]> marks;

    WORDS_EXCLUDER();

    void Clear();
    void Push(int32_t sequenceId);
    // Marks the first position holding the id: binary search while the list is
    // ascending (as the grouped query delivers it), linear scan otherwise.
    void Mark(int32_t sequenceId);
    void Compact();

private:
    bool ascending_ = true; // positions 0..count-1 are in non-decreasing order
    int32_t cursor_ = 0; // where the last Mark of an ascending list ended
};
