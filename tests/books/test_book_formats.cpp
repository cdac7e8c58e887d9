// Books written by a converter (pandoc; LibreOffice set the PDF as a book is
// set, tools/make_pdf_fixture.sh) from one Russian text, and copies of the
// plain text as publishers set it or as files get damaged, measured
// against the plain text: what is kept, what is added, the title.

#include "books/ReadBook.h"
#include "dictionary/FormsDbLookup.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(STROFALIN_SOURCE_DIR "/tests/books/fixtures/");

QStringList SentencesOf(const QString& name)
{
    Book book;
    const Status read = ReadBook(kFixtures + name, book);
    EXPECT_TRUE(read.ok()) << read.message().toStdString();
    QStringList sentences;
    SplitSentences(book.text, sentences, kMaxSentenceLength);
    return sentences;
}

// Shares of the plain text's sentences found, and of the book's not in the plain text.
struct Overlap {
    double kept = 0;
    double added = 0;
};

Overlap Compare(const QStringList& plain, const QStringList& book)
{
    const QSet<QString> plainSet(plain.cbegin(), plain.cend());
    const QSet<QString> bookSet(book.cbegin(), book.cend());
    int kept = 0;
    for (const QString& s : plain)
        kept += bookSet.contains(s);
    int added = 0;
    for (const QString& s : book)
        added += !plainSet.contains(s);
    return { double(kept) / plain.size(), book.isEmpty() ? 1.0 : double(added) / book.size() };
}

TEST(BookFormats, ConvertedBooksKeepThePlainTextsSentencesAndTitle)
{
    const QStringList plain = SentencesOf(QStringLiteral("dubrovsky.txt"));
    ASSERT_GT(plain.size(), 100);
    const struct {
        const char* file;
        const char* format;
        bool titled; // pandoc writes no title into RTF's {\info}
    } books[] = {
        { "dubrovsky.fb2", "FB2", true },
        { "dubrovsky-cp1251.fb2", "FB2", true },
        { "dubrovsky.fb2.zip", "FB2 в ZIP", true },
        { "dubrovsky.epub", "EPUB", true },
        { "dubrovsky.docx", "DOCX", true },
        { "dubrovsky.odt", "ODT", true },
        { "dubrovsky.html", "HTML", true },
        { "dubrovsky.rtf", "RTF", false },
        { "dubrovsky.pdf", "PDF", true },
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.file);
        Book book;
        const Status read = ReadBook(kFixtures + QString::fromUtf8(b.file), book);
        ASSERT_TRUE(read.ok()) << read.message().toStdString();
        EXPECT_EQ(book.format, QString::fromUtf8(b.format));
        QStringList sentences;
        SplitSentences(book.text, sentences, kMaxSentenceLength);
        const Overlap overlap = Compare(plain, sentences);
        std::printf("%-24s sentences %lld of %lld, kept %.1f%%, added %.1f%%, title «%s»\n", b.file,
            static_cast<long long>(sentences.size()), static_cast<long long>(plain.size()),
            100 * overlap.kept, 100 * overlap.added, qPrintable(StoredTitle(book)));
        EXPECT_GE(overlap.kept, 0.98);
        EXPECT_LE(overlap.added, 0.01);
        if (b.titled) {
            EXPECT_EQ(StoredTitle(book), QStringLiteral("Александр Пушкин. Дубровский"));
        }
        EXPECT_FALSE(book.text.contains(u'<')) << "markup left in the text";
        EXPECT_FALSE(book.text.contains(QStringLiteral("pandoc")));
    }
}

// Word occurrences the dictionary knows, counted as indexing counts them.
qsizetype KnownWords(const QString& name, const FormsDbLookup& forms, qsizetype* replaced = nullptr)
{
    Book book;
    const Status read = ReadBook(kFixtures + name, book);
    EXPECT_TRUE(read.ok()) << read.message().toStdString();
    if (replaced)
        *replaced = book.replaced;
    QStringList sentences;
    SplitSentences(book.text, sentences, kMaxSentenceLength);
    qsizetype known = 0;
    QStringList words;
    for (const QString& sentence : sentences) {
        SplitWords(LowerCase(sentence), words, kMaxWordLength);
        for (qsizetype i = 0; i < words.size() && i < 30; ++i) {
            int32_t id = 0;
            int32_t initformId = 0;
            known += forms.Find(words[i], id, initformId);
        }
    }
    return known;
}

TEST(BookFormats, TypesetAndDamagedCopiesKeepTheWords)
{
    FormsDbLookup forms;
    if (!QFile::exists(QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db"))
        || !forms.Open(QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db")).ok())
        GTEST_SKIP() << "forms.db has not been built";
    const qsizetype plain = KnownWords(QStringLiteral("dubrovsky.txt"), forms);
    ASSERT_GT(plain, 1000);
    const struct {
        const char* file;
        qsizetype replaced;
    } copies[] = {
        { "dubrovsky-typeset.txt", 0 }, // no-break spaces, „quotes“, stress marks, soft hyphens, е + U+0308
        { "dubrovsky-stray-byte.txt", 1 }, // one byte 0xFF in the middle, no byte-order mark
        { "dubrovsky-cut.txt", 1 }, // cut inside its last letter
        { "dubrovsky-bom-cp1251.txt", 0 }, // a UTF-8 mark before Windows-1251 text
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.file);
        qsizetype replaced = -1;
        const qsizetype known = KnownWords(QString::fromUtf8(copy.file), forms, &replaced);
        std::printf("%-26s %lld of %lld word occurrences (%.2f%%), %lld replaced\n", copy.file,
            static_cast<long long>(known), static_cast<long long>(plain), 100.0 * known / plain,
            static_cast<long long>(replaced));
        EXPECT_GE(double(known), 0.995 * plain);
        EXPECT_LE(known, plain);
        EXPECT_EQ(replaced, copy.replaced);
    }
}

} // namespace
