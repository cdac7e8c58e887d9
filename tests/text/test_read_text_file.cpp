/*
 * Sends byte strings through real files into ReadTextFile and compares the decoded text, the name
 * of the encoding and, for damaged input, the number of replaced parts. The fixture writes the
 * bytes to a temporary file and reads it back with one reader per test, whose fields describe the
 * latest successful read and so are checked before the next one. Expected texts end their lines
 * with CR LF, as NormaliseLines does. The corpus tests repeat this with real prose from a folder
 * set at build time, and are skipped where it does not exist.
 */
#include "text/ReadTextFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReadTextFileTest : public ::testing::Test {
protected:
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The file is
    // closed when the QFile goes out of scope, so the bytes are written out before the caller
    // reads the path.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("input.txt"))
    {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QString ReadBytes(const QByteArray& bytes)
    {
        // The non-empty start value shows that a good read clears the error.
        QString error = QStringLiteral("stale");
        const QString text = reader.Read(Write(bytes), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return text;
    }

    QTemporaryDir directory;
    ReadTextFile reader;
};

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QString text;
    const char* encoding;
};

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray Encoded(const char* codePage, const QString& text)
{
    QStringEncoder encoder(codePage);
    return encoder.encode(text);
}

TEST_F(ReadTextFileTest, DecodesMarksSharesAndLineEnds)
{
    const QString replacement(QChar(0xFFFD));
    // The two share rows differ by one a: with 13 the bytes D0 A0 D0 A1 read as РС, with 14 as
    // four ISO 8859-5 characters. Among the malformed sequences, E0 80 gives two replacements
    // since 80 may not follow E0, E1 80 gives one as a sound beginning cut short, ED A0 80 gives
    // three and the final D0 one. FF FE 00 00 also begins UTF-32 LE, but here its two zeros are
    // the first UTF-16 character, a NUL, which ends the text.
    const ReadCase cases[] = {
        { "UTF-16 LE", QByteArray("\xFF\xFE\x41\x00", 4), U("A\r\n"), "UCS-2 LE" },
        { "UTF-16 BE, lone CR", QByteArray("\xFE\xFF\x00\x61\x00\x0D\x00\x62", 8), U("a\r\nb\r\n"),
            "UCS-2 BE" },
        { "UTF-16 LE: lone surrogate kept, odd byte ignored", QByteArray("\xFF\xFE\x00\xD8\x41\x00\x42", 7),
            QString(QChar(0xD800)) + U("A\r\n"), "UCS-2 LE" },
        { "FF FE 00 00 is UTF-16 LE cut at once", QByteArray("\xFF\xFE\x00\x00\x41\x00", 6), QString(),
            "UCS-2 LE" },
        { "UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + U("Мир").toUtf8(), U("Мир\r\n"), "UTF-8" },
        { "UTF-8 without mark", U("Привет").toUtf8(), U("Привет\r\n"), "UTF-8 without BOM" },
        { "share just above a tenth", U("РС").toUtf8() + QByteArray(13, 'a'),
            U("РС") + QString(13, u'a') + U("\r\n"), "UTF-8 without BOM" },
        // Well-formed UTF-8, but 2 of 20 is not more than a tenth: read as ISO 8859-5.
        { "share exactly a tenth", U("РС").toUtf8() + QByteArray(14, 'a'),
            U("а\u00A0аЁ") + QString(14, u'a') + U("\r\n"), "ISO 8859-5" },
        { "Windows-1251 Р С and 16 a", QByteArray("\xD0\xD1") + QByteArray(16, 'a'),
            U("РС") + QString(16, u'a') + U("\r\n"), "Windows-1251" },
        { "ASCII line ends", QByteArray("one\ntwo\rthree\r\n\n\rfour"),
            U("one\r\ntwo\r\nthree\r\n\r\n\r\nfour\r\n"), "Windows-1251" },
        { "LF CR is two line ends", QByteArray("a\n\rb\r\n"), U("a\r\n\r\nb\r\n"), "Windows-1251" },
        { "cut at the first NUL", QByteArray("ab\0cd", 5), U("ab\r\n"), "Windows-1251" },
        { "NUL first", QByteArray("\0abc", 4), QString(), "Windows-1251" },
        { "empty file", QByteArray(), QString(), "Windows-1251" },
        // Sound behaviour: ISO 8859-5 text full of а and б passes the share test
        // but is no UTF-8; it is decoded as what it is instead of vanishing.
        { "ISO 8859-5 that looks like UTF-8",
            Encoded("ISO-8859-5", U("Это баба, а то бабка. А бабы и бабки бабками бабам.\n")),
            U("Это баба, а то бабка. А бабы и бабки бабками бабам.\r\n"), "ISO 8859-5" },
        // Sound behaviour: malformed bytes after a UTF-8 mark become U+FFFD, one
        // per maximal ill-formed part; the good text stays.
        { "UTF-8 mark, stray 0xFF",
            QByteArray("\xEF\xBB\xBF") + U("да").toUtf8() + "\xFF" + U("нет").toUtf8(),
            U("да") + replacement + U("нет\r\n"), "UTF-8" },
        { "UTF-8 mark, malformed sequences among more good ones",
            QByteArray("\xEF\xBB\xBF") + U("Привет").toUtf8() + "\xE0\x80x\xE1\x80y\xED\xA0\x80z\xD0",
            U("Привет") + replacement + replacement + U("x") + replacement + U("y") + replacement
                + replacement + replacement + U("z") + replacement + U("\r\n"),
            "UTF-8" },
        { "UTF-8 mark, four-byte character", QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\n"),
            U("\U0001F600\r\n"), "UTF-8" },
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ReadBytes(c.bytes), c.text) << c.name;
        EXPECT_EQ(reader.encoding, QString::fromLatin1(c.encoding)) << c.name;
    }
}

// Damaged UTF-8 stays UTF-8, each bad part read as U+FFFD and counted; text
// that mostly is not UTF-8 goes to detection, with or without a mark.
TEST_F(ReadTextFileTest, DamagedUtf8StaysUtf8AndAWrongMarkFallsBackToDetection)
{
    const QString start = U("Несколько лет тому назад ");
    const QString rest = U("в одном из своих поместий жил старинный русский барин.");
    const QString prose = start + rest;
    const QByteArray utf8 = prose.toUtf8();
    const QString replacement(QChar(0xFFFD));
    // chopped(2) on the bytes takes the full stop and the second byte of н, leaving a lone D0; on
    // the text it takes both characters, and one U+FFFD stands for the D0. Да with FF has too few
    // good letters to pass as UTF-8, so D0 94 D0 B0 FF reads as five Windows-1251 characters and
    // nothing counts as replaced. A mark in front of another code page is left out of the text.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        const char* encoding;
        qsizetype replaced;
    } cases[] = {
        { "stray byte, no mark", start.toUtf8() + "\xFF" + rest.toUtf8(),
            start + replacement + rest + U("\r\n"), "UTF-8 without BOM", 1 },
        { "cut inside the last letter", utf8.chopped(2), prose.chopped(2) + replacement + U("\r\n"),
            "UTF-8 without BOM", 1 },
        { "one bad byte among few letters goes to detection", U("Да").toUtf8() + "\xFF", U("Р”Р°я\r\n"),
            "Windows-1251", 0 },
        { "mark before Windows-1251", QByteArray("\xEF\xBB\xBF") + Encoded("windows-1251", prose),
            prose + U("\r\n"), "Windows-1251", 0 },
        { "mark before KOI8-R", QByteArray("\xEF\xBB\xBF") + Encoded("KOI8-R", prose), prose + U("\r\n"),
            "KOI8-R", 0 },
        { "Windows-1251 without a mark", Encoded("windows-1251", prose), prose + U("\r\n"), "Windows-1251",
            0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadBytes(c.bytes), c.text) << c.name;
        EXPECT_EQ(reader.encoding, QString::fromLatin1(c.encoding)) << c.name;
        EXPECT_EQ(reader.replaced, c.replaced) << c.name;
    }
}

// Every Windows-1251 byte decodes as the published table has it; 0x98, which
// the table leaves out, becomes U+FFFD.
TEST_F(ReadTextFileTest, Windows1251MatchesPublishedTable)
{
    // Fifty copies of prose come first so that detection settles on Windows-1251 despite the odd
    // bytes that follow.
    const QByteArray prose = Encoded("windows-1251",
        U("Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему.\n")
            .repeated(50));
    QByteArray allBytes;
    // Starts at 1, because a NUL would cut the text there.
    for (int b = 1; b < 256; ++b)
        allBytes += char(b);
    const QString text = ReadBytes(prose + allBytes);
    ASSERT_EQ(reader.encoding, U("Windows-1251"));

    QString published = QStringDecoder("windows-1251").decode(prose + allBytes);
    // One byte gives one character and the text ends with the bytes 1 to 255, so byte b sits at
    // size - 256 + b: byte 1 at size - 255, byte 255 at the very end.
    published[published.size() - 256 + 0x98] = QChar(0xFFFD);
    // 0x0A and 0x0D are among the added bytes and each becomes CR LF, so the expected text is
    // normalised too.
    EXPECT_EQ(text, NormaliseLines(published));
}

TEST_F(ReadTextFileTest, UnreadableFileKeepsEncodingAndNamesTheFile)
{
    // A good read comes first, to give the failing reads an encoding to leave alone.
    ReadBytes(QByteArray("\xFF\xFE\x41\x00", 4));
    ASSERT_EQ(reader.encoding, U("UCS-2 LE"));

    // The second path exists but is a folder, which cannot be opened as a file.
    const QString paths[] = { directory.filePath(QStringLiteral("missing.txt")), directory.path() };
    for (const QString& path : paths) {
        QString error;
        EXPECT_TRUE(reader.Read(path, &error).isEmpty());
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
        EXPECT_EQ(reader.encoding, U("UCS-2 LE"));
    }
    // The error argument may be left out, also when the read fails.
    EXPECT_TRUE(reader.Read(directory.filePath(QStringLiteral("missing.txt"))).isEmpty());
}

TEST(NormaliseLines, EndsEveryLineWithCrLf)
{
    // A last line without an end gets one, a ready CR LF is not doubled, and empty text stays
    // empty. The NUL row passes its length, as fromUtf16 would otherwise stop at the NUL itself.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        { U("a\nb"), U("a\r\nb\r\n") },
        { U("a\r\n\r\nb"), U("a\r\n\r\nb\r\n") },
        { U("a\r\n"), U("a\r\n") },
        { U("a\r"), U("a\r\n") },
        { QString(), QString() },
        { QString::fromUtf16(u"x\0y", 3), U("x\r\n") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseLines(c.input), c.expected) << c.input.toStdString();
}

// ---- Real prose --------------------------------------------------------------

class CorpusTest : public ReadTextFileTest {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running.
        if (!QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).exists())
            GTEST_SKIP() << "no corpus at " STROFALIN_CORPUS_DIR;
    }

    static QByteArray Corpus(const QString& name)
    {
        QFile file(QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
};

TEST_F(CorpusTest, EveryFileReadsAsUtf8WithoutMark)
{
    const QStringList names = QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).entryList({ "*.txt" }, QDir::Files);
    // An empty folder would let the loop pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QByteArray bytes = Corpus(name);
        // A text added to the folder must be UTF-8 without a mark and hold enough letters beyond
        // ASCII to be taken for it.
        EXPECT_EQ(ReadBytes(bytes), NormaliseLines(QString::fromUtf8(bytes))) << name.toStdString();
        EXPECT_EQ(reader.encoding, U("UTF-8 without BOM")) << name.toStdString();
    }
}

// Prose that the five code pages all hold reads back as the same text from
// each of them, and from UTF-8 with a mark and UTF-16 in both byte orders.
TEST_F(CorpusTest, SameProseInEveryEncoding)
{
    const struct {
        const char* icuName;
        const char* encoding;
    } codePages[] = { { "windows-1251", "Windows-1251" }, { "IBM866", "OEM 866" }, { "KOI8-R", "KOI8-R" },
        { "x-mac-cyrillic", "Macintosh" }, { "ISO-8859-5", "ISO 8859-5" } };
    // These texts must keep to characters that the five code pages share; the two ASSERT checks
    // below stop the test if one does not.
    const char* const names[] = { "Tolstoi_AnnaKarenina.txt", "Turgenev_OttsyIDeti.txt", "Gogol_Viy.txt",
        "Pushkin_PovestiPokoynogoIvanaPetrovichaBelkina.txt" };
    for (const char* name : names) {
        const QString prose = QString::fromUtf8(Corpus(QString::fromLatin1(name)));
        const QString expected = NormaliseLines(prose);
        for (const auto& codePage : codePages) {
            QStringEncoder encoder(codePage.icuName);
            const QByteArray bytes = encoder.encode(prose);
            ASSERT_FALSE(encoder.hasError()) << name << " in " << codePage.icuName;
            // The round trip through Qt shows that the bytes are right, so a later mismatch points
            // at the reader.
            ASSERT_EQ(QStringDecoder(codePage.icuName).decode(bytes), prose)
                << name << " in " << codePage.icuName;
            EXPECT_EQ(ReadBytes(bytes), expected) << name << " in " << codePage.icuName;
            EXPECT_EQ(reader.encoding, QString::fromLatin1(codePage.encoding)) << name;
        }
        const struct {
            QStringConverter::Encoding encoding;
            const char* name;
        } unicodeForms[] = { { QStringConverter::Utf8, "UTF-8" }, { QStringConverter::Utf16LE, "UCS-2 LE" },
            { QStringConverter::Utf16BE, "UCS-2 BE" } };
        for (const auto& form : unicodeForms) {
            // The mark decides the reported name: UTF-8 prose without it is reported as UTF-8
            // without BOM.
            QStringEncoder encoder(form.encoding, QStringConverter::Flag::WriteBom);
            EXPECT_EQ(ReadBytes(encoder.encode(prose)), expected) << name << " in " << form.name;
            EXPECT_EQ(reader.encoding, QString::fromLatin1(form.name)) << name;
        }
    }
}

} // namespace
