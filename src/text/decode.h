#pragma once

// Code-page numbers shared by detection, conversion and the reader.
enum CodePage : int {
    kWindows1251 = 1,
    kCp866 = 2,
    kMacCyrillic = 3,
    kIso8859_5 = 4,
    kKoi8R = 5,
};

// Detection and conversion of the five single-byte Cyrillic code pages.
// Holds no data; byte strings end at their first zero byte.
class decode {
public:
    // Votes among the five code pages over the first 4,000 bytes; returns 1..5.
    int Detect(const unsigned char* bytes) const;
    // Rewrites the string in place as Windows-1251 (number 1 changes nothing).
    void Convert(unsigned char* bytes, int codePage) const;

    // The full map of a code page (2..5) into Windows-1251; identity for 1.
    static const unsigned char* MapToWindows1251(int codePage);
    // The letter map from Windows-1251 into a code page; only the 66 letters
    // (0xA8, 0xB8, 0xC0..0xFF) are meaningful, other bytes map to themselves.
    static const unsigned char* LetterMapFromWindows1251(int codePage);
    // The published Windows-1251 table. Byte 0x98 has no character there and
    // becomes U+FFFD, so that it shows up as undecodable rather than vanishing.
    static char16_t Windows1251ToUtf16(unsigned char byte);
};
