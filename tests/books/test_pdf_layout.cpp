// How the lines of typeset pages become a book's lines: which lines are
// running heads and page numbers, where paragraphs end, how words broken at a
// line end are joined. Pages are laid out here line by line, in points, as a
// book page sets them: text from x = 50 to 300, lines 12 apart.

#include "books/PdfLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr double kLeft = 50;
constexpr double kRight = 300;

PdfLine Line(const char* text, double top, double left = kLeft, double right = kRight)
{
    return PdfLine { QString::fromUtf8(text), QRectF(QPointF(left, top), QPointF(right, top + 10)) };
}

// Full lines of body text from the given top down.
PdfPage Body(std::initializer_list<const char*> lines, double top = 60)
{
    PdfPage page;
    for (const char* text : lines) {
        page.append(Line(text, top));
        top += 12;
    }
    return page;
}

QString Laid(const QList<PdfPage>& pages)
{
    return LayOutPages(pages).Text();
}

// Words that differ from page to page, as the text of a book does.
const char* const kWords[] = { "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь" };

TEST(PdfLayout, RunningHeadsAndPageNumbersAreLeftOut)
{
    QList<PdfPage> pages;
    for (int n = 1; n <= 4; ++n) {
        // Left and right pages have heads of their own; the number stands at the foot.
        PdfPage page = Body({ kWords[2 * n - 2], "1812", kWords[2 * n - 1] });
        page.prepend(Line(n % 2 ? "Дубровский" : "Александр Пушкин", 30, 120, 200));
        page.append(Line(QByteArray("— " + QByteArray::number(n) + " —").constData(), 500, 160, 190));
        pages.append(page);
    }
    // A number inside the page is text.
    EXPECT_EQ(
        Laid(pages), QStringLiteral("один 1812 два три 1812 четыре пять 1812 шесть семь 1812 восемь\r\n"));

    // A head with the page's number in it; a title that stands at the top of
    // one page only is text.
    QList<PdfPage> numbered;
    for (int n = 1; n <= 6; ++n) {
        PdfPage page = Body({ kWords[n - 1] });
        page.prepend(Line(QByteArray(QByteArray::number(n) + "   Повести Белкина").constData(), 30));
        numbered.append(page);
    }
    numbered[0].insert(1, Line("Выстрел", 45, 130, 180));
    EXPECT_EQ(Laid(numbered), QStringLiteral("Выстрел\r\nодин два три четыре пять шесть\r\n"));

    // One page: nothing repeats, only the number goes.
    EXPECT_EQ(Laid({ Body({ "Дубровский", "текст" }) + PdfPage { Line("7", 500, 170, 180) } }),
        QStringLiteral("Дубровский текст\r\n"));
}

TEST(PdfLayout, WordsBrokenAtALineEndAreJoined)
{
    const struct {
        const char* end;
        const char* start;
        const char* joined;
    } cases[] = {
        { "сло-", "во", "слово" },
        { "сло\u00ad", "во", "слово" }, // a soft hyphen
        { "сло\u2010", "во", "слово" }, // the hyphen of typography
        { "ле-", "то", "лето" },
        { "кто-", "то", "кто-то" },
        { "Как-", "то раз", "Как-то раз" },
        { "когда-", "нибудь", "когда-нибудь" },
        { "всё-", "таки", "всё-таки" },
        { "кое-", "как", "кое-как" },
        { "Москва-", "Река", "Москва- Река" }, // a capital goes on no word
        { "сказал --", "и ушёл", "сказал -- и ушёл" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(Laid({ Body({ c.end, c.start }) }), QString::fromUtf8(c.joined) + QStringLiteral("\r\n"));
    }
    // A word the book spells with a hyphen elsewhere keeps it at a line end too;
    // one it spells whole is joined, whatever the particle rule would say.
    EXPECT_EQ(Laid({ Body({ "два сына-", "гимназиста, сына-гимназиста." }) }),
        QStringLiteral("два сына-гимназиста, сына-гимназиста.\r\n"));
    EXPECT_EQ(Laid({ Body({ "как-", "то был как-то" }) }), QStringLiteral("как-то был как-то\r\n"));
    EXPECT_EQ(Laid({ Body({ "тех, кто-", "то и что-", "то", "кто то и чтото" }) }),
        QStringLiteral("тех, кто-то и чтото кто то и чтото\r\n"));

    // Across a page break, with the running head of the next page between the halves.
    const PdfLine head = Line("Дубровский", 30, 120, 200);
    EXPECT_EQ(
        Laid({ PdfPage { head } + Body({ "в положен-", "ные ча-" }), PdfPage { head } + Body({ "сы." }) }),
        QStringLiteral("в положенные часы.\r\n"));
}

TEST(PdfLayout, ParagraphsEndWhereTheLayoutSays)
{
    const auto page = [](std::initializer_list<PdfLine> lines) { return PdfPage(lines); };
    const struct {
        const char* what;
        QList<PdfPage> pages;
        const char* text;
    } cases[] = {
        { "an indented line begins a paragraph",
            { page({ Line("Один два", 60), Line("три.", 72), Line("Четыре", 84, 65), Line("пять.", 96) }) },
            "Один два три.\r\nЧетыре пять.\r\n" },
        { "a wider gap begins one",
            { page({ Line("Один два", 60), Line("три.", 72), Line("Четыре", 100), Line("пять.", 112) }) },
            "Один два три.\r\nЧетыре пять.\r\n" },
        { "a short line that ends a sentence ends one",
            { page({ Line("Один два", 60), Line("три.", 72, kLeft, 120), Line("Четыре", 84),
                Line("пять.", 96) }) },
            "Один два три.\r\nЧетыре пять.\r\n" },
        { "a centred heading stands alone",
            { page({ Line("ГЛАВА I", 60, 150, 200), Line("Один два", 72), Line("три.", 84) }) },
            "ГЛАВА I\r\nОдин два три.\r\n" },
        { "a full line at the foot goes on over the page",
            { page({ Line("Один два", 60), Line("три,", 72) }), page({ Line("четыре.", 60) }) },
            "Один два три, четыре.\r\n" },
        { "an indented line at the top of a page begins a paragraph",
            { page({ Line("Один два", 60), Line("три.", 72) }),
                page({ Line("Четыре", 60, 65), Line("пять", 72), Line("шесть.", 84) }) },
            "Один два три.\r\nЧетыре пять шесть.\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Laid(c.pages), QString::fromUtf8(c.text));
    }
}

TEST(PdfLayout, WordsOfALineAreGatheredEvenWhereTheLayerSplitsThem)
{
    const QList<PdfWord> words = {
        { QStringLiteral("стоивавший"), QRectF(45, 98, 64, 12), false },
        { QStringLiteral("никого"), QRectF(125, 98, 37, 12), false }, // a wide justified gap, no space marked
        { QStringLiteral("свои"), QRectF(178, 98, 25, 12), false },
        { QStringLiteral("м,"), QRectF(203, 98, 10, 12), true }, // one word in two boxes
        { QStringLiteral("Дубровскому"), QRectF(45, 110, 70, 12), false },
    };
    const PdfPage lines = LinesOfWords(words);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text.trimmed(), QStringLiteral("стоивавший никого своим,"));
    EXPECT_EQ(lines[0].box, QRectF(45, 98, 168, 12));
    EXPECT_EQ(lines[1].text, QStringLiteral("Дубровскому"));
}

} // namespace
