#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString Repeat(char16_t c, qsizetype count)
{
    return QString(count, QChar(c));
}

std::string Show(const QString& text)
{
    return text.left(60).toStdString();
}

struct TextCase {
    QString input;
    QString expected;
};

TEST(StripTags, RemovesBoundedSpans)
{
    const TextCase cases[] = {
        { U("a<b>c"), U("ac") },
        { U("a<b"), U("ab") },
        { U("a<b<c>d"), U("ad") },
        { U("<>x"), U("x") },
        { U("a>b"), U("a>b") },
        // from "<" to ">": 1001 characters go, 1002 stay
        { U("a<") + Repeat(u'x', 999) + U(">b"), U("ab") },
        { U("a<") + Repeat(u'x', 1000) + U(">b"), U("a<") + Repeat(u'x', 1000) + U(">b") },
        // no ">" at all: a "<" near the end goes by itself, one further away stays
        { U("<") + Repeat(u'x', 1000), Repeat(u'x', 1000) },
        { U("<") + Repeat(u'x', 1001), U("<") + Repeat(u'x', 1001) },
        // many "<" before one ">": only those within 1000 positions of it go
        { Repeat(u'<', 5000) + U(">z"), Repeat(u'<', 4000) + U("z") },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(StripTags(c.input, U("<"), U(">"), 1000), c.expected) << Show(c.input);
}

TEST(StripTags, LongerMarksDropOnlyTheClosingMarksFirstCharacter)
{
    EXPECT_EQ(StripTags(U("a<!--x-->b"), U("<!--"), U("-->"), 1000), U("a->b"));
    EXPECT_EQ(StripTags(U("a[[b]]c"), U("[["), U("]"), 3), U("a]c"));
    EXPECT_EQ(StripTags(U("a[[bb]]c"), U("[["), U("]"), 3), U("a[[bb]]c"));
}

TEST(JoinLines, RejoinsWrappedLines)
{
    const TextCase cases[] = {
        { U("слово-\r\nпродолжение"), U("словопродолжение") },
        { U("ООН-\r\nовский"), U("ООН- овский") },
        { U("конец.\r\nНачало"), U("конец.\r\nНачало") },
        { U("конец.\r\nначало"), U("конец. начало") },
        { U("Ну!\r\n  - Да"), U("Ну!\r\n  - Да") },
        { U("текст\r\n\r\nтекст"), U("текст \r\nтекст") },
        { U("x\r\n   \r\ny"), U("x   y") },
        { U("конец.\r\n"), U("конец.\r\n") },
        { U("\r\nab"), U("ab") },
        { U("ab\r\ncd"), U("ab cd") },
        { U("abc \r\ndef"), U("abc def") },
        // a lone CR is an ordinary character
        { U("a\rb\r\nc"), U("a\rb c") },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(JoinLines(c.input), c.expected) << Show(c.input);
}

struct SentenceCase {
    QString input;
    QStringList expected;
};

TEST(SplitSentences, CutsAtTerminatorsAndShrinksBlanks)
{
    const QString sentence300 = Repeat(u'a', 300);
    const SentenceCase cases[] = {
        { U("Первое. Второе!  Третье?"), { U("Первое."), U("Второе!"), U("Третье?") } },
        { U("  без конца  "), { U("без конца ") } },
        { U(" \t\r\n "), {} },
        { U(". ! ? ..."), {} },
        { U("один\r\nдва."), { U("один два.") } },
        { U("a\t\tb."), { U("a b.") } },
        { U("да ."), { U("да .") } },
        { U("Что?!"), { U("Что?") } },
        { U("3.14"), { U("3."), U("14") } },
        { U("Он сказал: «Привет!» И ушёл."), { U("Он сказал: «Привет!"), U("» И ушёл.") } },
        { sentence300 + U(". b."), { sentence300 + U("."), U("b.") } },
        { sentence300 + U("a. b."), { U("b.") } },
        { U("b. ") + sentence300 + U("a"), { U("b.") } },
    };
    for (const SentenceCase& c : cases) {
        QStringList sentences { U("stale") };
        const int count = SplitSentences(c.input, sentences, kMaxSentenceLength);
        EXPECT_EQ(sentences, c.expected) << Show(c.input);
        EXPECT_EQ(count, sentences.size()) << Show(c.input);
    }
}

// The count of sentences left out for length, which the indexing job reports.
TEST(SplitSentences, CountsTheSentencesLeftOutForLength)
{
    const QString sentence300 = Repeat(u'a', 300);
    const struct {
        QString input;
        int dropped;
    } cases[] = {
        { sentence300 + U(". b."), 0 },
        { sentence300 + U("a. b. ") + sentence300 + U("a!"), 2 },
        { U("b. ") + sentence300 + U("a"), 1 }, // unterminated at the end
        { U(". ! ? ..."), 0 },
        { U("  "), 0 },
    };
    for (const auto& c : cases) {
        QStringList sentences;
        int dropped = -1;
        SplitSentences(c.input, sentences, kMaxSentenceLength, &dropped);
        EXPECT_EQ(dropped, c.dropped) << Show(c.input);
    }
}

// A typeset sentence is kept whenever its plain copy is: soft hyphens and
// stress marks are stored as written but not counted against the limit.
TEST(SplitSentences, MarksOfPrintDoNotCountTowardsTheLimit)
{
    const QString plain = Repeat(u'а', kMaxSentenceLength);
    const QString typeset = U("\u00AD") + plain.left(100) + U("\u0301\u00AD") + plain.mid(100) + U("\u0301");
    QStringList sentences;
    int dropped = -1;
    EXPECT_EQ(
        SplitSentences(typeset + U(". ") + plain + U("а."), sentences, kMaxSentenceLength, &dropped), 1);
    EXPECT_EQ(sentences, QStringList { typeset + U(".") });
    EXPECT_EQ(dropped, 1);
}

TEST(SplitWords, CutsAtTheSeparatorsAndDropsLongWords)
{
    const QString word20 = Repeat(u'ж', 20);
    const SentenceCase cases[] = {
        { U("привет, мир!"), { U("привет"), U("мир") } },
        { U("кто-то"), { U("кто-то") } },
        { U("—да"), { U("да") } },
        { U("“да”"), { U("да") } },
        { U("слово…"), { U("слово") } },
        { U("12,5% (см. выше)"), { U("12"), U("5%"), U("см"), U("выше") } },
        { U("a–b c“ f@g #h"), { U("a–b"), U("c"), U("f@g"), U("#h") } },
        { word20 + U(" ") + word20 + U("ж да"), { word20, U("да") } },
        { U("да ") + word20 + U("ж"), { U("да") } },
        { QString(), {} },
        { U(" ,.;:!?«»…— "), {} },
    };
    for (const SentenceCase& c : cases) {
        QStringList words { U("stale") };
        const int count = SplitWords(c.input, words, kMaxWordLength);
        EXPECT_EQ(words, c.expected) << Show(c.input);
        EXPECT_EQ(count, words.size()) << Show(c.input);
    }
}

// Printed text: no-break spaces separate, „ ‚ ‘ ’ are quotes, stress marks and
// soft hyphens vanish, е and и with a combining mark join into ё and й; so a
// word reads the same however it was set.
TEST(SplitWords, ReadsPrintedTextAsItsWords)
{
    const QString word20 = Repeat(u'ж', 20);
    const SentenceCase cases[] = {
        { U("10\u00A0000 в\u202Fдоме\u2007да"), { U("10"), U("000"), U("в"), U("доме"), U("да") } },
        { U("–\u00A0Здравствуйте"), { U("–"), U("Здравствуйте") } },
        { U("„да“ ‚нет‘ д’Артаньян"), { U("да"), U("нет"), U("д"), U("Артаньян") } },
        { U("молоко\u0301 мо\u00ADло\u00ADко мо\u0300локо́"), { U("молоко"), U("молоко"), U("молоко") } },
        { U("е\u0308ж Е\u0308ЛКА бои\u0306 И\u0306"), { U("ёж"), U("ЁЛКА"), U("бой"), U("Й") } },
        // A mark with nothing to join stays; a word of marks only is none.
        { U("\u0300а о\u0308 \u00AD\u0301"), { U("\u0300а"), U("о\u0308") } },
        // The length limit counts the word as read.
        { word20 + U("\u0301\u00AD ") + word20 + U("ж\u0301"), { word20 } },
    };
    for (const SentenceCase& c : cases) {
        QStringList words;
        EXPECT_EQ(SplitWords(c.input, words, kMaxWordLength), c.expected.size()) << Show(c.input);
        EXPECT_EQ(words, c.expected) << Show(c.input);
        SplitWordsAll(c.input, words);
        EXPECT_EQ(words.mid(0, 1), c.expected.mid(0, 1)) << "the button cuts alike: " << Show(c.input);
    }
}

TEST(SplitWords, AllKeepsLongWordsAndMayReuseItsInput)
{
    const QString longWord = Repeat(u'ж', 21);
    QStringList words { U("stale") };
    EXPECT_EQ(SplitWordsAll(U("да, ") + longWord, words), 2);
    EXPECT_EQ(words, QStringList({ U("да"), longWord }));

    // The text may be an item of the very list being filled.
    words = QStringList { U("раз два") };
    EXPECT_EQ(SplitWords(words.first(), words, kMaxWordLength), 2);
    EXPECT_EQ(words, QStringList({ U("раз"), U("два") }));
}

TEST(IsWordSeparator, ThePlainTextSeparatorsAndThoseOfPrint)
{
    const char16_t separators[] = { 0x09, 0x0A, 0x0D, 0x20, 0x21, 0x22, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x2E,
        0x2F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0xAB, 0xBB, 0x201C,
        0x201D, 0x2026, 0x2014, 0x00A0, 0x202F, 0x2007, 0x201E, 0x201A, 0x2018, 0x2019 };
    QString expected;
    for (char16_t c : separators)
        expected += QChar(c);
    QString found;
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (IsWordSeparator(QChar(c)))
            found += QChar(c);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(LowerCase, MapsEachCodeUnitAndKeepsTheLength)
{
    EXPECT_EQ(LowerCase(U("ПРИВЁТ, Мир! ABC")), U("привёт, мир! abc"));
    // As a string İ lowers to two code units; per unit the length must stay.
    const QString dotted = QString(QChar(0x0130)) + QChar(0xD801) + QChar(0xDC00) + QChar(u'Ж');
    const QString lowered = LowerCase(dotted);
    ASSERT_EQ(lowered.size(), dotted.size());
    EXPECT_EQ(lowered.sliced(1), QString(QChar(0xD801)) + QChar(0xDC00) + QChar(u'ж'));
    EXPECT_TRUE(LowerCase(QString()).isEmpty());
    // Every code unit lowers as QChar::toLower lowers it (the Latin and
    // Cyrillic letters take a way of their own).
    QString every(0x10000, Qt::Uninitialized);
    for (int c = 0; c < every.size(); ++c)
        every[c] = QChar(char16_t(c));
    const QString lower = LowerCase(every);
    ASSERT_EQ(lower.size(), every.size());
    for (int c = 0; c < every.size(); ++c)
        ASSERT_EQ(lower[c].unicode(), QChar(char16_t(c)).toLower().unicode()) << std::hex << c;
}

} // namespace
