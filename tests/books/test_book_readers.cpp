// What each reader makes of the parts of its format that matter, and how it
// refuses damaged and hostile files.

#include "books/ReadBook.h"
#include "books/RtfReader.h"
#include "books/TextReaders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, since the compiler joins it to the path; the closing
// slash lets a bare file name be appended.
const QString kFixtures = QStringLiteral(STROFALIN_SOURCE_DIR "/tests/books/fixtures/");

// A function that returns a value cannot use ASSERT, so a missing fixture marks the test failed
// and the caller goes on with empty bytes.
QByteArray FixtureBytes(const char* name)
{
    QFile file(kFixtures + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A PDF of one page whose content stream is content, its cross-reference
// table counted out as a writer would.
QByteArray OnePagePdf(const QByteArray& content)
{
    // The font's byte 200 is the glyph «ﬁ», which the font's own table of
    // characters gives as U+FB01.
    const QByteArray cmap
        = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap"
          " /CMapName /Ligature def 1 begincodespacerange <00> <FF> endcodespacerange"
          " 1 beginbfchar <C8> <FB01> endbfchar endcmap CMapName currentdict /CMap defineresource pop"
          " end end";
    // Object numbers follow from the order here: entry i is written as object i + 1, and
    // references such as "4 0 R" and "5 0 R" count on that, so a new object belongs at the end. A
    // content stream reaches the ligature with octal \310, which is 3 * 64 + 8 = byte 200:
    // Differences names it fi, and object 5 maps it to U+FB01.
    const QByteArrayList objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R"
        " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding"
        " << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [200 /fi] >> /ToUnicode 5 0 R >> >> "
        ">> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Object 0, the head of the free list, has an entry too, hence size + 1: five objects give "0
    // 6".
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended. The first one is 9, the length
        // of "%PDF-1.4\n", written as 0000000009. Each entry has to fill exactly 20 bytes, which
        // is why a space stands before the line feed.
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table is appended straight after the objects, so the size at this point is the offset
    // that startxref must give.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// Writes bytes under a chosen name into a temporary directory and reads them back through
// ReadBook, so that name and content can be varied apart. gtest builds a new fixture object for
// each test, so neither files nor lastBook_ pass from one test to another; within a test, a name
// used twice overwrites its file.
class BookFiles : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Written data may still be buffered here; the destructor of file flushes and closes it
        // before the caller gets the path to open.
        file.write(bytes);
        return path;
    }
    // Reads the file; the text, or the failure's message after "!".
    QString Read(const QString& name, const QByteArray& bytes, const BookLimits& limits = {})
    {
        Book book;
        const Status status = ReadBook(Write(name, bytes), book, limits);
        if (!status.ok()) {
            EXPECT_TRUE(book.text.isEmpty()) << "a failed book keeps no text";
            EXPECT_TRUE(status.message().contains(name)) << "the message names the file";
            return QStringLiteral("!") + status.message();
        }
        // Set on success only: after a refused file lastBook_ still holds the book read before it.
        lastBook_ = book;
        return book.text;
    }

    QTemporaryDir dir_;
    Book lastBook_;
};

// Wraps body in the smallest book with an author and a title. Body goes in unescaped, so a case
// can pass broken markup, and before lands between the XML declaration and the root element, the
// place where a DOCTYPE may stand.
QByteArray Fb2(const QByteArray& body, const QByteArray& before = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + before
        + "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
          "<author><first-name>Лев</first-name><last-name>Толстой</last-name></author>"
          "<book-title>Проба</book-title></title-info></description>"
        + body + "</FictionBook>";
}

TEST_F(BookFiles, Fb2ReadsBodiesInOrderNotesLastAndNoBinaryOrDescription)
{
    const QString text = Read(QStringLiteral("a.fb2"),
        Fb2("<body name=\"notes\"><section><p>Примечание.</p></section></body>"
            "<body><section><title><p>Глава</p></title><p>Один &amp; два<emphasis>три</emphasis>.</p>"
            "<p>Четыре.</p><empty-line/><poem><stanza><v>Строка</v></stanza></poem></section></body>"
            "<binary id=\"i\" content-type=\"image/png\">QUJDREVGRw==</binary>"));
    // The notes come first in the file and last in the text. Inline markup adds no space
    // («дватри»), headings and verses are paragraphs like others, and an empty-line leaves nothing
    // behind.
    EXPECT_EQ(text, QStringLiteral("Глава\r\nОдин & дватри.\r\nЧетыре.\r\nСтрока\r\nПримечание.\r\n"));
    EXPECT_EQ(StoredTitle(lastBook_), QStringLiteral("Лев Толстой. Проба"));
}

TEST_F(BookFiles, DamagedContainersAreRefusedWithAReason)
{
    const QByteArray epub = FixtureBytes("dubrovsky.epub");
    const QByteArray fb2 = FixtureBytes("dubrovsky.fb2");
    const QByteArray pdf = FixtureBytes("dubrovsky.pdf");
    // Each reason is a fragment that the message must contain, so a file refused on other grounds
    // fails its case. The names matter as well: the same plain words are refused in three
    // different ways as .epub, .fb2 and .pdf.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        { "cut.epub", epub.left(epub.size() / 2), "ZIP" },
        { "cut.docx", FixtureBytes("dubrovsky.docx").left(5000), "ZIP" },
        { "cut.fb2", fb2.left(fb2.size() / 2), "XML" },
        { "broken.fb2", Fb2("<body><p>a</b></body>"), "XML" },
        { "not-a-zip.epub", "Просто текст.", "не архив ZIP" },
        { "text.fb2", "Просто текст.", "FB2" },
        { "empty.odt", "", "ZIP" },
        { "bad-crc.fb2.zip",
            [] {
                QByteArray zip = FixtureBytes("dubrovsky.fb2.zip");
                // XOR with a nonzero value is sure to change the byte, whatever it was, while the
                // length of the archive stays the same.
                zip[200] = char(zip[200] ^ 0x55); // inside the compressed data
                return zip;
            }(),
            "ZIP" },
        { "cut.pdf", pdf.left(pdf.size() / 2), "PDF обрезан" },
        { "garbled.pdf", pdf.left(1000) + QByteArray(3000, 'x') + "\n%%EOF\n", "PDF повреждён" },
        { "locked.pdf", FixtureBytes("dubrovsky-locked.pdf"), "по паролю" },
        { "not-a-pdf.pdf", "Просто текст.", "не документ PDF" },
        { "scan.pdf", OnePagePdf("q 100 0 0 100 50 50 cm Q"), "нет текста" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = Read(QString::fromUtf8(c.name), c.bytes);
        // A file that was read has no reason to look at, so the test ends here; left(200) keeps a
        // whole book out of the output.
        ASSERT_TRUE(result.startsWith(u'!')) << result.left(200).toStdString();
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.reason))) << result.toStdString();
    }
}

TEST_F(BookFiles, HostileFilesStopWithAMessage)
{
    BookLimits small;
    small.entryBytes = 1 << 20; // the bomb fixture expands to 2 MiB
    const QString bomb = Read(QStringLiteral("bomb.epub"), FixtureBytes("bomb.epub"), small);
    EXPECT_TRUE(bomb.contains(QStringLiteral("ZIP-бомба"))) << bomb.toStdString();
    // 4 MiB lets the 2 MiB entry pass the limit on single entries, so the refusal below must come
    // from the 1 MiB limit on the whole book.
    small.entryBytes = 4 << 20;
    small.bookBytes = 1 << 20; // all entries of one book together
    EXPECT_TRUE(Read(QStringLiteral("bomb.epub"), FixtureBytes("bomb.epub"), small).contains(u"ZIP-бомба"));
    // Shows that the two refusals above come from the lowered limits and not from a fault in the
    // fixture.
    EXPECT_FALSE(Read(QStringLiteral("bomb.epub"), FixtureBytes("bomb.epub")).startsWith(u'!'))
        << "within the usual limits the same book reads";

    const QString dotdot = Read(QStringLiteral("dotdot.fb2.zip"), FixtureBytes("dotdot.fb2.zip"));
    EXPECT_TRUE(dotdot.contains(QStringLiteral("недопустимое имя"))) << dotdot.toStdString();
    const QString outside = Read(QStringLiteral("outside.epub"), FixtureBytes("outside.epub"));
    EXPECT_TRUE(outside.contains(QStringLiteral("вне архива"))) << outside.toStdString();

    const QByteArray passwd = "<!DOCTYPE FictionBook [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
    const QString external = Read(QStringLiteral("external.fb2"), Fb2("<body><p>&x;</p></body>", passwd));
    EXPECT_TRUE(external.contains(QStringLiteral("сущности"))) << external.toStdString();
    // Here b expands to just six copies of a, so the refusal has to be about entities and cannot
    // wait for the text to grow large.
    const QByteArray laughs
        = "<!DOCTYPE FictionBook [<!ENTITY a \"ааааааааааа\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\n";
    EXPECT_TRUE(
        Read(QStringLiteral("laughs.fb2"), Fb2("<body><p>&b;</p></body>", laughs)).contains(u"сущности"));

    // Every section is closed again, so the XML is well formed and depth is the one thing left to
    // refuse.
    const QByteArray deep = Fb2("<body>" + QByteArray("<section>").repeated(5000) + "<p>Дно.</p>"
        + QByteArray("</section>").repeated(5000) + "</body>");
    const QString nested = Read(QStringLiteral("deep.fb2"), deep);
    EXPECT_TRUE(nested.contains(QStringLiteral("вложены глубже"))) << nested.left(300).toStdString();
    // One more closing brace than the repeated opening ones, because the group of \rtf1 has to be
    // closed too.
    const QByteArray deepRtf
        = "{\\rtf1 " + QByteArray("{").repeated(5000) + "a" + QByteArray("}").repeated(5001);
    EXPECT_TRUE(Read(QStringLiteral("deep.rtf"), deepRtf).contains(u"вложены глубже"));

    // Back to the usual limits, or the lowered bookBytes from above could stop the file before its
    // pages are counted.
    small = {};
    small.pages = 10; // the PDF fixture has 11
    EXPECT_TRUE(Read(QStringLiteral("long.pdf"), FixtureBytes("dubrovsky.pdf"), small)
                    .contains(u"больше допустимых 10"));
    small = {};
    small.bookBytes = 20000; // its text is some 25,000 characters
    EXPECT_TRUE(Read(QStringLiteral("big.pdf"), FixtureBytes("dubrovsky.pdf"), small)
                    .contains(u"текст файла PDF больше"));
}

// The fixture is the plain text set as a book (tools/make_pdf_fixture.sh):
// running heads, page numbers, 109 words broken at line ends, paragraphs that
// go on over pages. None of it may show: the text is the plain text's
// paragraphs, word for word.
TEST_F(BookFiles, PdfGivesThePlainTextsParagraphsWithoutHeadsNumbersOrBrokenWords)
{
    QStringList paragraphs = QString::fromUtf8(FixtureBytes("dubrovsky.txt")).split(QStringLiteral("\n"));
    // A null QString equals an empty one in Qt, so this drops the blank lines between paragraphs,
    // which the book's text does not have.
    paragraphs.removeAll(QString());
    const QString text = Read(QStringLiteral("book.pdf"), FixtureBytes("dubrovsky.pdf"));
    EXPECT_EQ(
        text.toStdString(), (paragraphs.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toStdString());
    EXPECT_FALSE(text.contains(QStringLiteral("Александр Пушкин"))) << "the head of left pages";
    EXPECT_EQ(lastBook_.format, QStringLiteral("PDF"));
    EXPECT_EQ(StoredTitle(lastBook_), QStringLiteral("Александр Пушкин. Дубровский"));

    // Encrypted with an owner's password only (no copying, no printing): it opens
    // without a password, so it is read; one with an open password is refused above.
    const QString restricted
        = Read(QStringLiteral("restricted.pdf"), FixtureBytes("dubrovsky-restricted.pdf"));
    EXPECT_TRUE(restricted.contains(QStringLiteral("\r\nТОМ ПЕРВЫЙ\r\nГЛАВА I\r\nНесколько лет тому назад")))
        << restricted.left(200).toStdString();

    // A page set in a standard font, with a ligature («ﬁ») and a no-break space.
    const QString page = Read(QStringLiteral("page.pdf"),
        OnePagePdf("BT /F1 12 Tf 40 300 Td (Hello world) Tj 0 -14 Td (\\310nd the second\\240line) Tj ET"));
    // poppler splits words at a no-break space, as the words of the index are split.
    EXPECT_EQ(page, QStringLiteral("Hello world find the second line\r\n"));
}

// Each file carries a misleading name or none, and the format must still come out right. The PDF
// marker may follow blank space, as in "\r\n%PDF", but a marker after words leaves the file plain
// text.
TEST_F(BookFiles, FormatIsTakenFromTheContentNotTheName)
{
    EXPECT_EQ(
        Read(QStringLiteral("book.txt"), Fb2("<body><p>Текст.</p></body>")), QStringLiteral("Текст.\r\n"));
    EXPECT_EQ(lastBook_.format, QStringLiteral("FB2"));
    Read(QStringLiteral("book.bin"), FixtureBytes("dubrovsky.epub"));
    EXPECT_EQ(lastBook_.format, QStringLiteral("EPUB"));
    Read(QStringLiteral("book"), FixtureBytes("dubrovsky.odt"));
    EXPECT_EQ(lastBook_.format, QStringLiteral("ODT"));
    Read(QStringLiteral("book.txt"), FixtureBytes("dubrovsky.pdf"));
    EXPECT_EQ(lastBook_.format, QStringLiteral("PDF"));
    Read(QStringLiteral("book.pdf"), "\r\n" + FixtureBytes("dubrovsky.pdf"));
    EXPECT_EQ(lastBook_.format, QStringLiteral("PDF"));
    EXPECT_EQ(Read(QStringLiteral("note.txt"), "Заголовок %PDF-1.4 стоит в начале файла."),
        QStringLiteral("Заголовок %PDF-1.4 стоит в начале файла.\r\n"));
    Read(QStringLiteral("page.txt"), "<!DOCTYPE html><html><body><p>Да.</p></body></html>");
    EXPECT_EQ(lastBook_.format, QStringLiteral("HTML"));
    // Plain text keeps today's reading: markup spans stripped, lines joined.
    EXPECT_EQ(
        Read(QStringLiteral("plain.txt"), "Раз <b>два</b>\r\nтри."), QStringLiteral("Раз два три.\r\n"));
    EXPECT_TRUE(lastBook_.title.isEmpty());
}

TEST_F(BookFiles, HtmlKeepsTheBodysTextOnly)
{
    // The page declares Windows-1251, so its bytes are read as such: build it so.
    const QString page
        = QStringLiteral("<html><head><meta charset=\"windows-1251\"><title> Заголовок\r\n страницы </title>"
                         "<style>p { color: red; }</style><script>var a = '<p>не текст</p>';</script></head>"
                         "<body><!-- комментарий --><h1>Глава</h1><p>Один&nbsp;&amp;&#32;два&#x21;</p>"
                         "<p>слово<br>слово &lt;b&gt; &bogus; &#0;</p><pre>а\nб</pre></body></html>");
    QByteArray cp1251;
    for (const QChar c : page)
        cp1251.append(c.unicode() < 0x80 ? char(c.unicode()) : char(c.unicode() - 0x410 + 0xC0));
    // Named, decimal and hexadecimal references are decoded, an unknown one stays as written, and
    // number 0 becomes U+FFFD. A br and a line feed inside pre both end a line.
    EXPECT_EQ(Read(QStringLiteral("page.html"), cp1251),
        QStringLiteral("Глава\r\nОдин\u00a0& два!\r\nслово\r\nслово <b> &bogus; \uFFFD\r\nа\r\nб\r\n"));
    EXPECT_EQ(lastBook_.title, QStringLiteral("Заголовок страницы"));
}

TEST(RtfReader, TextInfoCodePageUnicodeAndFootnotes)
{
    const QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times;}}{\\info{\\title \\'cf\\'f0\\'ee\\'e1\\'e0}"
          "{\\author \\u1071?\\u1082?}}{\\*\\generator x;}"
          "\\pard \\'c4\\'e0\\'20\\u1085?\\u1077?\\uc2\\u1090??\\-\\~\\emdash  "
          "{\\*\\unknown скрыто}\\par "
          "Second{\\footnote \\pard Note.}\\par {\\pict 0123abcd}\\bin3 {}}end\\par}";
    Book book;
    ASSERT_TRUE(RtfReader().Read(rtf, {}, book).ok());
    EXPECT_EQ(book.title, QStringLiteral("Проба"));
    EXPECT_EQ(book.author, QStringLiteral("Як"));
    // The footnote is moved behind the body, the picture and the unknown \* group leave nothing,
    // and the space before the first \par is dropped.
    EXPECT_EQ(book.text, QStringLiteral("Да нет\u00ad\u00a0—\r\nSecond\r\nend\r\nNote.\r\n"));
}

} // namespace
