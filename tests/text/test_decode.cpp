/*
 * Checks the code-page tables and the detector behind decode() in three ways: against literal byte
 * pairs, against Qt's own encoders, and on short texts with a known verdict. Helpers encode text
 * into a code page and hand the raw buffer to Detect or Convert, which take no length and stop at
 * the first zero byte. The code-page constants serve both as indexes into the name table and as
 * loop bounds, so their order from kWindows1251 to kKoi8R must match that table.
 */
#include "text/decode.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <string>

namespace {

// ICU names of the five code pages, indexed by code-page number.
const char* const kIcuNames[]
    = { nullptr, "windows-1251", "IBM866", "x-mac-cyrillic", "ISO-8859-5", "KOI8-R" };

std::string Bytes(const QByteArray& data)
{
    // The size is passed so that a zero byte inside the data does not end the copy.
    return std::string(data.constData(), data.size());
}

QByteArray Encode(const QString& text, int codePage)
{
    QStringEncoder encoder(kIcuNames[codePage]);
    return encoder.encode(text);
}

int DetectBytes(const QByteArray& data)
{
    // QByteArray keeps a zero after its last byte, even when empty, and that zero is the end mark
    // Detect needs.
    return decode().Detect(reinterpret_cast<const unsigned char*>(data.constData()));
}

std::string Converted(QByteArray data, int codePage)
{
    decode().Convert(reinterpret_cast<unsigned char*>(data.data()), codePage);
    return Bytes(data);
}

struct MapCase {
    int codePage;
    unsigned char byte;
    unsigned char windows1251;
};

TEST(CodePageMaps, RangeRulesIntoWindows1251)
{
    // Bytes outside the letter ranges are listed too. In code page 866, 0xB3 moves up by 0x40 to
    // 0xF3 like the letters from 0xA0 on, although the letter 0xE3 also lands there, while 0xC4
    // stays put; so this map is not one-to-one.
    const MapCase cases[] = {
        { kCp866, 0x80, 0xC0 },
        { kCp866, 0xA0, 0xE0 },
        { kCp866, 0xE0, 0xF0 },
        { kCp866, 0xF0, 0xA8 },
        { kCp866, 0xF1, 0xB8 },
        { kCp866, 0xB3, 0xF3 },
        { kCp866, 0xC4, 0xC4 },
        { kCp866, 0xF5, 0xF5 },
        { kKoi8R, 0xC1, 0xE0 },
        { kKoi8R, 0xE1, 0xC0 },
        { kKoi8R, 0xA3, 0xB8 },
        { kKoi8R, 0xB3, 0xA8 },
        { kKoi8R, 0xA4, 0x20 },
        { kKoi8R, 0xBF, 0x20 },
        { kKoi8R, 0xA2, 0xA2 },
        { kKoi8R, 0xC0, 0xFE },
        { kKoi8R, 0xFF, 0xDA },
        { kIso8859_5, 0xF0, 0xF0 },
        { kIso8859_5, 0xA1, 0xA8 },
        { kIso8859_5, 0xF1, 0xB8 },
        { kIso8859_5, 0xB0, 0xC0 },
        { kIso8859_5, 0xEF, 0xFF },
        { kIso8859_5, 0xA2, 0xA2 },
        { kMacCyrillic, 0xDF, 0xFF },
        { kMacCyrillic, 0xFF, 0xFF },
        { kMacCyrillic, 0x80, 0xC0 },
        { kMacCyrillic, 0xDD, 0xA8 },
        { kMacCyrillic, 0xDE, 0xB8 },
        { kMacCyrillic, 0xA0, 0xA0 },
        { kWindows1251, 0x98, 0x98 },
    };
    for (const MapCase& c : cases) {
        EXPECT_EQ(decode::MapToWindows1251(c.codePage)[c.byte], c.windows1251)
            << "code page " << c.codePage << ", byte " << int(c.byte);
    }
    for (int codePage = kWindows1251; codePage <= kKoi8R; ++codePage) {
        for (int b = 0; b < 0x80; ++b)
            ASSERT_EQ(decode::MapToWindows1251(codePage)[b], b);
        // A zero in the table would end the converted text early, because zero marks its end.
        for (int b = 0x80; b < 0x100; ++b)
            ASSERT_NE(decode::MapToWindows1251(codePage)[b], 0);
    }
}

// The letter positions must be those of the published code pages, and every
// letter must come back to itself through the map into Windows-1251.
TEST(CodePageMaps, LettersMatchPublishedCodePagesBothWays)
{
    // Ё and ё lie outside the run from А to я, so they are added by hand: 2 + 64 = 66 letters, one
    // byte each.
    QString letters = QStringLiteral("Ёё");
    for (char16_t c = u'А'; c <= u'я'; ++c)
        letters += QChar(c);
    const QByteArray windows1251 = Encode(letters, kWindows1251);
    ASSERT_EQ(windows1251.size(), 66);
    for (int codePage = kCp866; codePage <= kKoi8R; ++codePage) {
        const QByteArray published = Encode(letters, codePage);
        ASSERT_EQ(published.size(), 66);
        for (int i = 0; i < 66; ++i) {
            // Plain char may be signed, and a letter such as 0xE0 would then become a negative
            // index.
            const unsigned char letter = windows1251[i];
            // For KOI8-R, а goes from 0xE0 to 0xC1 here and must come back as 0xE0 below.
            const unsigned char stored = decode::LetterMapFromWindows1251(codePage)[letter];
            EXPECT_EQ(stored, static_cast<unsigned char>(published[i]))
                << "code page " << codePage << ", letter " << i;
            EXPECT_EQ(decode::MapToWindows1251(codePage)[stored], letter) << "code page " << codePage;
        }
    }
}

TEST(CodePageMaps, ConvertRewritesInPlaceUpToFirstZero)
{
    EXPECT_EQ(Converted(QByteArray("\x80\xA0\xE0\xF0\xF1 A", 7), kCp866), "\xC0\xE0\xF0\xA8\xB8 A");
    // The 0xC1 behind the zero must stay as it is, though the one in front becomes 0xE0; the
    // explicit length 4 keeps it in the comparison.
    EXPECT_EQ(Converted(QByteArray("\xC1\xE1\x00\xC1", 4), kKoi8R), std::string("\xE0\xC0\x00\xC1", 4));
    EXPECT_EQ(Converted(QByteArray("\xC0\xF0\x98", 3), kWindows1251), "\xC0\xF0\x98");
    EXPECT_EQ(Converted(QByteArray(), kMacCyrillic), "");
}

const char kProse[] = "Все счастливые семьи похожи друг на друга, каждая несчастливая семья "
                      "несчастлива по-своему. Всё смешалось в доме Облонских. Жена узнала, что муж "
                      "был в связи с бывшею в их доме француженкою-гувернанткой, и объявила мужу, "
                      "что не может жить с ним в одном доме.";

TEST(Detect, RussianProseInEachCodePage)
{
    const QString prose = QString::fromUtf8(kProse);
    for (int codePage = kWindows1251; codePage <= kKoi8R; ++codePage)
        EXPECT_EQ(DetectBytes(Encode(prose, codePage)), codePage) << kIcuNames[codePage];
}

struct DetectCase {
    const char* name;
    QByteArray bytes;
    int expected;
};

TEST(Detect, EdgeCases)
{
    // The prose alone is detected as KOI8-R, yet after 4,000 ASCII bytes it no longer sways the
    // verdict.
    const QByteArray asciiThenKoi8 = QByteArray(4000, 'a') + Encode(QString::fromUtf8(kProse), kKoi8R);
    // Input with no byte above ASCII before its zero gives Windows-1251. The last row ends in the
    // same two bytes that make KOI8-R win two rows earlier, but there they lie behind the zero.
    const DetectCase cases[] = {
        { "empty", QByteArray(), kWindows1251 },
        { "ASCII only", QByteArray("plain ASCII, nothing else."), kWindows1251 },
        { "4,000 ASCII bytes first", asciiThenKoi8, kWindows1251 },
        { "3 bytes: too short for one-letter words", QByteArray(" \xE0 "), kWindows1251 },
        // 0xB0 is a letter of code page 866 in the letter-byte test.
        { "0xB0 as an 866 letter", QByteArray("\xB0\x80\xB0"), kCp866 },
        // KOI8-R and ISO 8859-5 tie with three votes each: KOI8-R comes first.
        { "tie KOI8-R / ISO 8859-5", QByteArray("\xB3\xD3"), kKoi8R },
        // Windows-1251, KOI8-R and ISO 8859-5 tie.
        { "tie of three", QByteArray("\xD0\xD1") + QByteArray(16, 'a'), kWindows1251 },
        { "stops at the zero byte", QByteArray("abc\0\xB3\xD3", 6), kWindows1251 },
    };
    for (const DetectCase& c : cases)
        EXPECT_EQ(DetectBytes(c.bytes), c.expected) << c.name;
}

} // namespace
