/*
 * Guesses which of five single-byte Cyrillic code pages a zero-ended string is in, rewrites such a
 * string as Windows-1251, and maps Windows-1251 bytes to UTF-16. The byte maps are built at
 * compile time, one into Windows-1251 and one back for the letters of each code page. Detect
 * counts the bytes of the opening window and lets three tests vote: letter bytes against other
 * high bytes, letter frequencies, and one-letter words. Its result is the number Convert takes; as
 * Convert works in place, converting the same string twice garbles it.
 */
#include "text/decode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using ByteMap = std::array<unsigned char, 256>;

constexpr int kDetectWindow = 4000;
constexpr int kCodePageCount = 5;

// KOI8-R keeps the small letters at 0xC0..0xDF in this order; the capitals
// follow at 0xE0..0xFF in the same order.
constexpr char16_t kKoi8Letters[] = u"юабцдефгхийклмнопярстужвьызшэщчъ";

// The published Windows-1251 table. Byte 0x98 has no character there and
// becomes U+FFFD, so that it shows up as undecodable rather than vanishing.
constexpr std::array<char16_t, 128> kWindows1251High = { 0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026,
    0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019,
    0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116,
    0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416,
    0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430,
    0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A,
    0x044B, 0x044C, 0x044D, 0x044E, 0x044F };

constexpr ByteMap Identity()
{
    ByteMap map {};
    for (int b = 0; b < 256; ++b)
        map[b] = static_cast<unsigned char>(b);
    return map;
}

// Windows-1251 byte of a small letter а..я given as UTF-16.
constexpr unsigned char SmallLetterByte(char16_t letter)
{
    return static_cast<unsigned char>(0xE0 + (letter - u'а'));
}

constexpr ByteMap Cp866ToWindows1251()
{
    ByteMap map = Identity();
    for (int b = 0x80; b <= 0xBF; ++b)
        map[b] = static_cast<unsigned char>(b + 0x40);
    // The small letters р..я sit apart from а..п in this code page: 0xE0 + 0x10 = 0xF0, which is р
    // in Windows-1251.
    for (int b = 0xE0; b <= 0xEF; ++b)
        map[b] = static_cast<unsigned char>(b + 0x10);
    map[0xF0] = 0xA8;
    map[0xF1] = 0xB8;
    return map;
}

constexpr ByteMap MacToWindows1251()
{
    // The capitals move as a block, while а..ю already sit at their Windows-1251 places,
    // 0xE0..0xFE. That leaves я, which is at 0xDF here and goes to 0xFF.
    ByteMap map = Identity();
    for (int b = 0x80; b <= 0x9F; ++b)
        map[b] = static_cast<unsigned char>(b + 0x40);
    map[0xDD] = 0xA8;
    map[0xDE] = 0xB8;
    map[0xDF] = 0xFF;
    return map;
}

constexpr ByteMap IsoToWindows1251()
{
    ByteMap map = Identity();
    map[0xA1] = 0xA8;
    map[0xF1] = 0xB8;
    for (int b = 0xB0; b <= 0xEF; ++b)
        map[b] = static_cast<unsigned char>(b + 0x10);
    return map;
}

constexpr ByteMap Koi8ToWindows1251()
{
    ByteMap map = Identity();
    for (int b = 0xA4; b <= 0xBF; ++b)
        map[b] = 0x20;
    map[0xA3] = 0xB8;
    // 0xB3 lies in the range just filled with spaces, so Ё has to be set after that loop or it
    // would be lost.
    map[0xB3] = 0xA8;
    for (int i = 0; i < 32; ++i) {
        // For i = 0 the letter is ю, 0xFE in Windows-1251, so 0xC0 maps to 0xFE and 0xE0 to the
        // capital, 0xDE.
        const unsigned char small = SmallLetterByte(kKoi8Letters[i]);
        map[0xC0 + i] = small;
        map[0xE0 + i] = static_cast<unsigned char>(small - 0x20);
    }
    return map;
}

// Serves to look letters up, not to convert text: 0x80 maps to itself and 0xC0 also maps to 0x80,
// so the map can't be reversed.
constexpr ByteMap Cp866FromWindows1251()
{
    ByteMap map = Identity();
    for (int b = 0xC0; b <= 0xEF; ++b)
        map[b] = static_cast<unsigned char>(b - 0x40);
    for (int b = 0xF0; b <= 0xFF; ++b)
        map[b] = static_cast<unsigned char>(b - 0x10);
    map[0xA8] = 0xF0;
    map[0xB8] = 0xF1;
    return map;
}

constexpr ByteMap MacFromWindows1251()
{
    ByteMap map = Identity();
    for (int b = 0xC0; b <= 0xDF; ++b)
        map[b] = static_cast<unsigned char>(b - 0x40);
    map[0xFF] = 0xDF;
    map[0xA8] = 0xDD;
    map[0xB8] = 0xDE;
    return map;
}

constexpr ByteMap IsoFromWindows1251()
{
    ByteMap map = Identity();
    for (int b = 0xC0; b <= 0xFF; ++b)
        map[b] = static_cast<unsigned char>(b - 0x10);
    map[0xA8] = 0xA1;
    map[0xB8] = 0xF1;
    return map;
}

constexpr ByteMap Koi8FromWindows1251()
{
    ByteMap map = Identity();
    for (int i = 0; i < 32; ++i) {
        const unsigned char small = SmallLetterByte(kKoi8Letters[i]);
        map[small] = static_cast<unsigned char>(0xC0 + i);
        map[small - 0x20] = static_cast<unsigned char>(0xE0 + i);
    }
    map[0xA8] = 0xB3;
    map[0xB8] = 0xA3;
    return map;
}

constexpr ByteMap kIdentity = Identity();
// Indexed by code-page number minus one, so the order here and in kFromWindows1251 must follow the
// CodePage values.
constexpr ByteMap kToWindows1251[kCodePageCount]
    = { Identity(), Cp866ToWindows1251(), MacToWindows1251(), IsoToWindows1251(), Koi8ToWindows1251() };
constexpr ByteMap kFromWindows1251[kCodePageCount] = { Identity(), Cp866FromWindows1251(),
    MacFromWindows1251(), IsoFromWindows1251(), Koi8FromWindows1251() };

bool IsLetterByte(int codePage, int b)
{
    switch (codePage) {
    case kWindows1251:
        return b == 0xA8 || b == 0xB8 || b >= 0xC0;
    case kCp866:
        return (b >= 0x80 && b <= 0xB0) || (b >= 0xE0 && b <= 0xF1);
    case kKoi8R:
        return b == 0xA3 || b == 0xB3 || b >= 0xC0;
    case kMacCyrillic:
        return (b >= 0x80 && b <= 0x9F) || (b >= 0xDD && b <= 0xFE);
    case kIso8859_5:
        return b == 0xA1 || (b >= 0xB0 && b <= 0xEF) || b == 0xF1;
    }
    return false;
}

// The Russian alphabet with Ё after Е: capitals and small letters as
// Windows-1251 bytes, and the reference frequency of each letter in percent.
struct AlphabetLetter {
    unsigned char capital;
    unsigned char small;
    double frequency;
};

constexpr AlphabetLetter kAlphabet[33] = { { 0xC0, 0xE0, 8.28 }, { 0xC1, 0xE1, 1.75 }, { 0xC2, 0xE2, 4.59 },
    { 0xC3, 0xE3, 1.77 }, { 0xC4, 0xE4, 3.14 }, { 0xC5, 0xE5, 8.16 }, { 0xA8, 0xB8, 0.0 },
    { 0xC6, 0xE6, 0.92 }, { 0xC7, 0xE7, 1.71 }, { 0xC8, 0xE8, 7.11 }, { 0xC9, 0xE9, 1.25 },
    { 0xCA, 0xEA, 3.54 }, { 0xCB, 0xEB, 4.93 }, { 0xCC, 0xEC, 3.19 }, { 0xCD, 0xED, 6.27 },
    { 0xCE, 0xEE, 10.8 }, { 0xCF, 0xEF, 2.81 }, { 0xD0, 0xF0, 4.87 }, { 0xD1, 0xF1, 5.25 },
    { 0xD2, 0xF2, 5.98 }, { 0xD3, 0xF3, 2.81 }, { 0xD4, 0xF4, 0.22 }, { 0xD5, 0xF5, 0.95 },
    { 0xD6, 0xF6, 0.46 }, { 0xD7, 0xF7, 0.48 }, { 0xD8, 0xF8, 0.86 }, { 0xD9, 0xF9, 0.33 },
    { 0xDA, 0xFA, 0.03 }, { 0xDB, 0xFB, 1.94 }, { 0xDC, 0xFC, 1.72 }, { 0xDD, 0xFD, 0.32 },
    { 0xDE, 0xFE, 0.59 }, { 0xDF, 0xFF, 1.84 } };

// Capitals of the Russian one-letter words А Я С У К В И О.
bool IsOneLetterWordCapital(unsigned char b)
{
    switch (b) {
    case 0xC0:
    case 0xDF:
    case 0xD1:
    case 0xD3:
    case 0xCA:
    case 0xC2:
    case 0xC8:
    case 0xCE:
        return true;
    }
    return false;
}

// Takes a Windows-1251 byte. Small letters lie 0x20 above their capitals except ё, which has its
// own pair; other bytes come back unchanged.
unsigned char CapitalOf(unsigned char b)
{
    if (b >= 0xE0)
        return static_cast<unsigned char>(b - 0x20);
    return b == 0xB8 ? 0xA8 : b;
}

// Scores and votes indexed by code-page number (slot 0 unused).
using PerCodePage = std::array<int, kCodePageCount + 1>;

// Every code page that shares the best score gets a vote. A test that finds nothing scores zero
// throughout, gives one vote to each and so leaves the ranking as it was.
void Vote(const PerCodePage& scores, PerCodePage& votes)
{
    // Starts from a real score, not from zero, because LetterByteScores can be negative for all
    // five.
    int best = scores[1];
    for (int cp = 2; cp <= kCodePageCount; ++cp)
        best = std::max(best, scores[cp]);
    for (int cp = 1; cp <= kCodePageCount; ++cp) {
        if (scores[cp] == best)
            ++votes[cp];
    }
}

PerCodePage LetterByteScores(const std::array<int, 256>& histogram)
{
    PerCodePage scores {};
    for (int b = 0x80; b < 256; ++b) {
        if (histogram[b] == 0)
            continue;
        // High bytes that are no letters in a code page count against it: 90 letters and 10 others
        // score 80. ASCII bytes say nothing about the code page and are left out.
        for (int cp = 1; cp <= kCodePageCount; ++cp)
            scores[cp] += IsLetterByte(cp, b) ? histogram[b] : -histogram[b];
    }
    return scores;
}

// Letter-frequency scores; returns false when no code page holds any letter.
bool FrequencyScores(const std::array<int, 256>& histogram, PerCodePage& scores)
{
    // Detect passes the array unset, and code pages without letters are skipped below, so their
    // slots need these zeros.
    scores = {};
    int counts[kCodePageCount + 1][33];
    int totals[kCodePageCount + 1] = {};
    for (int cp = 1; cp <= kCodePageCount; ++cp) {
        const unsigned char* toCodePage = decode::LetterMapFromWindows1251(cp);
        for (int i = 0; i < 33; ++i) {
            // The text itself is not converted; each letter is looked up at the byte it would have
            // in the code page. For CP866, А is counted at 0x80 and а at 0xA0.
            counts[cp][i]
                = histogram[toCodePage[kAlphabet[i].capital]] + histogram[toCodePage[kAlphabet[i].small]];
            totals[cp] += counts[cp][i];
        }
    }
    bool anyLetters = false;
    for (int cp = 1; cp <= kCodePageCount; ++cp) {
        const int total = totals[cp];
        if (total <= 0)
            continue;
        anyLetters = true;
        for (int i = 0; i < 33; ++i) {
            // The closer a letter's share is to the reference, the more of total it adds. With 24
            // О among 240 letters, d is 0.1 - 0.108 = -0.008, and 0.992 * 240 = 238.08 adds 238.
            // Scaling by total also favours a code page in which more of the bytes are letters.
            const double d = static_cast<double>(counts[cp][i]) / total - kAlphabet[i].frequency / 100;
            scores[cp] += static_cast<int>((1 - std::fabs(d)) * total);
        }
    }
    return anyLetters;
}

PerCodePage OneLetterWordScores(const unsigned char* bytes, int length)
{
    PerCodePage scores {};
    // length is signed, so a text of fewer than four bytes makes the bound zero or negative and
    // the loop doesn't run.
    for (int p = 0; p < length - 3; ++p) {
        // The space is 0x20 in all five code pages, so it can be tested before mapping.
        if (bytes[p] != 0x20 || bytes[p + 2] != 0x20)
            continue;
        for (int cp = 1; cp <= kCodePageCount; ++cp) {
            // Mapped into Windows-1251 first, so that one set of capitals serves every code page.
            const unsigned char letter = decode::MapToWindows1251(cp)[bytes[p + 1]];
            if (IsOneLetterWordCapital(CapitalOf(letter)))
                ++scores[cp];
        }
    }
    return scores;
}

} // namespace

int decode::Detect(const unsigned char* bytes) const
{
    int length = 0;
    // The window is checked before the byte is read, so at most 4,000 bytes are touched; a shorter
    // string needs its closing zero.
    while (length < kDetectWindow && bytes[length] != 0)
        ++length;

    std::array<int, 256> histogram {};
    for (int i = 0; i < length; ++i)
        ++histogram[bytes[i]];

    PerCodePage votes {};
    Vote(LetterByteScores(histogram), votes);

    PerCodePage scores;
    // Empty or purely ASCII text ends here. Windows-1251 is the answer for which Convert leaves
    // the bytes alone.
    if (!FrequencyScores(histogram, scores))
        return kWindows1251;
    Vote(scores, votes);

    Vote(OneLetterWordScores(bytes, length), votes);

    // Ties go to the code page that comes first in this order.
    constexpr int kPreference[kCodePageCount] = { kWindows1251, kCp866, kKoi8R, kMacCyrillic, kIso8859_5 };
    int winner = kPreference[0];
    for (int cp : kPreference) {
        // Strictly more votes are needed to displace the winner so far, which is what makes the
        // order settle ties: with two votes each, KOI8-R beats Mac Cyrillic although its number is
        // higher.
        if (votes[cp] > votes[winner])
            winner = cp;
    }
    return winner;
}

void decode::Convert(unsigned char* bytes, int codePage) const
{
    if (codePage == kWindows1251)
        return;
    const unsigned char* map = MapToWindows1251(codePage);
    // Covers the whole string, not just the window Detect looked at, and relies on the closing
    // zero.
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(bytes));
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = map[bytes[i]];
}

const unsigned char* decode::MapToWindows1251(int codePage)
{
    // An unknown number gets the identity map, so Convert then changes nothing. The pointer is to
    // static storage: it stays valid and must not be freed.
    if (codePage < 1 || codePage > kCodePageCount)
        return kIdentity.data();
    return kToWindows1251[codePage - 1].data();
}

const unsigned char* decode::LetterMapFromWindows1251(int codePage)
{
    if (codePage < 1 || codePage > kCodePageCount)
        return kIdentity.data();
    return kFromWindows1251[codePage - 1].data();
}

char16_t decode::Windows1251ToUtf16(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kWindows1251High[byte - 0x80];
}
