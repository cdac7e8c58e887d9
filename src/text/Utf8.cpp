/*
 * Turns UTF-8 bytes into UTF-16 units, guided by a table that gives, for a lead byte, how many
 * bytes follow and the range of the first of them. Measure and Count walk the bytes without giving
 * out text, while Decode writes the units. ASCII bytes and, in Measure and Decode, two-byte
 * sequences take shortcuts; the rest goes through the table. Ill-formed input ends Measure, but
 * Count and Decode step over it by the same rule, so illFormed equals the number of U+FFFD that
 * Decode writes for bad bytes.
 */
#include "text/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// What may follow a lead byte: the number of continuation bytes and the range
// of the first one (the well-formed sequences of Unicode table 3-7).
struct Utf8Lead {
    unsigned char continuations = 0; // 0: not a lead byte
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr std::array<Utf8Lead, 256> MakeUtf8Leads()
{
    std::array<Utf8Lead, 256> leads {};
    for (int b = 0xC2; b <= 0xDF; ++b)
        leads[b] = { 1, 0x80, 0xBF };
    for (int b = 0xE0; b <= 0xEF; ++b)
        leads[b] = { 2, 0x80, 0xBF };
    // The narrowed ranges shut out overlong forms, surrogates and codes above U+10FFFF: E0 80 80
    // would spell U+0000 in three bytes, and ED A0 80 would be the surrogate U+D800.
    leads[0xE0].low = 0xA0;
    leads[0xED].high = 0x9F;
    for (int b = 0xF0; b <= 0xF4; ++b)
        leads[b] = { 3, 0x80, 0xBF };
    leads[0xF0].low = 0x90;
    leads[0xF4].high = 0x8F;
    return leads;
}

constexpr std::array<Utf8Lead, 256> kUtf8Leads = MakeUtf8Leads();

// Length in bytes of the well-formed sequence at bytes[i], or 0 when the bytes
// there do not form one.
int WellFormedSequenceLength(const unsigned char* bytes, qsizetype size, qsizetype i)
{
    const Utf8Lead lead = kUtf8Leads[bytes[i]];
    // size - i counts the lead byte too, so it must exceed the continuations; this keeps the reads
    // below inside the buffer.
    if (lead.continuations == 0 || size - i <= lead.continuations)
        return 0;
    if (bytes[i + 1] < lead.low || bytes[i + 1] > lead.high)
        return 0;
    for (int k = 2; k <= lead.continuations; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
    }
    return lead.continuations + 1;
}

bool EightAsciiBytes(const unsigned char* p)
{
    std::uint64_t word;
    // p may be unaligned, hence the copy. The mask test gives the same answer in either byte
    // order.
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

bool utf8::Measure(const unsigned char* bytes, qsizetype size, qsizetype* units)
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= 8 && EightAsciiBytes(bytes + i)) {
            i += 8;
            count += 8;
            continue;
        }
        if (bytes[i] < 0x80) {
            ++i;
            ++count;
            continue;
        }
        if (utf8::IsTwoByteSequence(bytes, size, i)) { // most Cyrillic letters
            i += 2;
            ++count;
            continue;
        }
        const int length = WellFormedSequenceLength(bytes, size, i);
        if (length == 0)
            return false;
        i += length;
        // Four bytes encode a code above U+FFFF, which takes a surrogate pair.
        count += length == 4 ? 2 : 1;
    }
    *units = count;
    return true;
}

utf8::Census utf8::Count(const unsigned char* bytes, qsizetype size)
{
    Census census;
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= 8 && EightAsciiBytes(bytes + i)) {
            i += 8;
            continue;
        }
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = WellFormedSequenceLength(bytes, size, i);
        if (length > 0) {
            ++census.wellFormed;
            i += length;
            continue;
        }
        char16_t scratch[2];
        const bool lead = kUtf8Leads[bytes[i]].continuations > 0;
        // Called to move i just as Decode would; the unit written is dropped.
        WriteSequence(bytes, size, i, scratch);
        ++census.illFormed;
        // Overwritten at each ill-formed sequence, so the last one decides: a final lone D0 sets
        // it, a final stray 80 clears it.
        census.cutAtEnd = lead && i >= size;
    }
    return census;
}

char16_t* utf8::WriteSequence(const unsigned char* bytes, qsizetype size, qsizetype& i, char16_t* out)
{
    const Utf8Lead lead = kUtf8Leads[bytes[i]];
    static constexpr unsigned char kLeadMask[4] = { 0, 0x1F, 0x0F, 0x07 };
    char32_t code = bytes[i] & kLeadMask[lead.continuations];
    qsizetype j = i + 1;
    for (int k = 0; k < lead.continuations; ++k, ++j) {
        const unsigned char low = k == 0 ? lead.low : 0x80;
        const unsigned char high = k == 0 ? lead.high : 0xBF;
        if (j >= size || bytes[j] < low || bytes[j] > high) {
            // The byte that broke the sequence is left for the next call, as it may start a
            // character: E2 82 41 gives U+FFFD, then A.
            i = j;
            *out++ = kReplacementCharacter;
            return out;
        }
        // For D0 90 the lead leaves 0x10, and 0x10 << 6 | 0x10 is 0x410, the letter А.
        code = (code << 6) | (bytes[j] & 0x3F);
    }
    i = j;
    if (lead.continuations == 0) {
        *out++ = kReplacementCharacter;
    } else if (code >= 0x10000) {
        *out++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
        *out++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        *out++ = char16_t(code);
    }
    return out;
}

qsizetype utf8::Decode(const unsigned char* bytes, qsizetype size, char16_t* out)
{
    char16_t* const begin = out;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
        } else if (IsTwoByteSequence(bytes, size, i)) {
            *out++ = char16_t((b & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
        } else {
            out = WriteSequence(bytes, size, i, out);
        }
    }
    return out - begin;
}
