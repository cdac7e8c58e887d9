#pragma once

#include <QByteArray>
#include <cstdint>

// The numbers of the blobs kept with the sentence lists: unsigned LEB128,
// signed values with their sign folded into the low bit.

inline uint64_t Folded(int64_t value)
{
    return value < 0 ? (uint64_t(-value) << 1) - 1 : uint64_t(value) << 1;
}

// Anything past the distance of two 32-bit ids comes out too large to pass.
inline int64_t Unfolded(uint64_t value)
{
    if (value > (uint64_t(1) << 34))
        return int64_t(1) << 34;
    return (value & 1) ? -int64_t((value + 1) >> 1) : int64_t(value >> 1);
}

inline void AppendNumber(QByteArray& out, uint64_t value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// How many bytes AppendNumber writes for the value.
inline int NumberBytes(uint64_t value)
{
    int bytes = 1;
    for (; value >= 0x80; value >>= 7)
        ++bytes;
    return bytes;
}

// False when the blob ends inside the number.
inline bool ReadNumber(const unsigned char*& at, const unsigned char* end, uint64_t& value)
{
    value = 0;
    for (int shift = 0; at < end && shift < 64; shift += 7) {
        const unsigned char byte = *at++;
        value |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// A head of the heads blobs: the id's step, the sentence and the occurrence.
inline bool ReadHead(
    const unsigned char*& at, const unsigned char* end, uint64_t& step, uint64_t& sentence, uint64_t& occurrence)
{
    return ReadNumber(at, end, step) && ReadNumber(at, end, sentence) && ReadNumber(at, end, occurrence);
}
