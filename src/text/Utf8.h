#pragma once

#include <QtGlobal>

// UTF-8 into UTF-16, as the text reader and the dictionary loader decode it.
// An ill-formed sequence becomes one U+FFFD for its longest well-formed start
// (at least one byte), as Unicode recommends; nothing is dropped.
namespace utf8 {

// A two-byte sequence at bytes[i] (most Cyrillic letters): the fast path.
inline bool IsTwoByteSequence(const unsigned char* bytes, qsizetype size, qsizetype i)
{
    return bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80;
}

// Whether the bytes are well-formed UTF-8; if so, *units is their UTF-16 length.
bool Measure(const unsigned char* bytes, qsizetype size, qsizetype* units);

// What a byte text holds as UTF-8: well-formed sequences of two bytes or
// more, and ill-formed ones (each read as one U+FFFD).
struct Census {
    qsizetype wellFormed = 0;
    qsizetype illFormed = 0;
    bool cutAtEnd = false; // the last ill-formed one is a sequence cut by the end of the text
};
Census Count(const unsigned char* bytes, qsizetype size);

// Decodes the sequence at bytes[i], whose first byte is 0x80 or above, moves i
// past it and returns out past the units written (one or two).
char16_t* WriteSequence(const unsigned char* bytes, qsizetype size, qsizetype& i, char16_t* out);

// Decodes all the bytes; out needs room for size units (never more are
// written). Returns the number of units written.
qsizetype Decode(const unsigned char* bytes, qsizetype size, char16_t* out);

} // namespace utf8
