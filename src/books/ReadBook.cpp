#include "books/ReadBook.h"

#include "books/EpubReader.h"
#include "books/Fb2Reader.h"
#include "books/OfficeReaders.h"
#include "books/PdfReader.h"
#include "books/RtfReader.h"
#include "books/TextReaders.h"
#include "books/ZipArchive.h"
#include "text/FilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

namespace {

const PlainTextReader kPlainText;
const HtmlReader kHtml;
const RtfReader kRtf;
const Fb2Reader kFb2;
const Fb2ZipReader kFb2Zip;
const EpubReader kEpub;
const DocxReader kDocx;
const OdtReader kOdt;
const PdfReader kPdf;

bool HasSuffix(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The container's kind from the names of its entries (the central directory
// is at the end, so the names are read from the local headers' order here:
// the container is opened properly by the reader).
const BookReader* ZipReader(const QByteArray& data)
{
    // Entry names stand in the clear in a zip; the first few kilobytes and the
    // central directory at the end hold them.
    const QByteArray head = data.left(4096) + data.right(65536);
    if (head.contains("mimetypeapplication/epub+zip") || head.contains("META-INF/container.xml"))
        return &kEpub;
    if (head.contains("mimetypeapplication/vnd.oasis.opendocument.text") || head.contains("content.xml"))
        return &kOdt;
    if (head.contains("word/document.xml") || head.contains("[Content_Types].xml"))
        return &kDocx;
    static const QRegularExpression fb2Entry(
        QStringLiteral("\\.fb2"), QRegularExpression::CaseInsensitiveOption);
    if (QString::fromLatin1(head).contains(fb2Entry))
        return &kFb2Zip;
    return nullptr;
}

// The first characters of a text file with any byte-order mark and leading
// blanks left out, as Latin-1 (markup is ASCII).
QString Start(const QByteArray& data)
{
    QByteArray head = data.left(2048);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    return QString::fromLatin1(head).trimmed();
}

} // namespace

const BookReader* ReaderFor(const QByteArray& data, const QString& path, QString* mismatch)
{
    const bool zipName = HasSuffix(path, ".epub") || HasSuffix(path, ".docx") || HasSuffix(path, ".odt")
        || HasSuffix(path, ".zip");
    if (LooksLikeZip(data)) {
        if (const BookReader* reader = ZipReader(data))
            return reader;
        if (mismatch)
            *mismatch = QStringLiteral("в архиве ZIP нет книги известного формата (FB2, EPUB, DOCX, ODT)");
        return nullptr;
    }
    if (zipName) {
        if (mismatch)
            *mismatch = data.isEmpty() ? QStringLiteral("файл пуст, а должен быть архивом ZIP")
                                       : QStringLiteral("файл повреждён: это не архив ZIP");
        return nullptr;
    }
    // A PDF begins with its header; readers take one with some bytes of other
    // matter before it too, where the name says PDF.
    if (data.startsWith("%PDF-") || (HasSuffix(path, ".pdf") && data.left(1024).contains("%PDF-")))
        return &kPdf;
    if (HasSuffix(path, ".pdf")) {
        if (mismatch)
            *mismatch = QStringLiteral("файл повреждён: это не документ PDF (нет заголовка %PDF-)");
        return nullptr;
    }
    const QString start = Start(data);
    if (start.startsWith(QLatin1String("{\\rtf")))
        return &kRtf;
    // The root element after the prolog (declaration, comments, DOCTYPE).
    if (start.startsWith(u'<') && start.contains(QLatin1String("<FictionBook")))
        return &kFb2;
    if ((start.startsWith(u'<') && start.contains(QLatin1String("<html"), Qt::CaseInsensitive))
        || HasSuffix(path, ".html") || HasSuffix(path, ".htm") || HasSuffix(path, ".xhtml"))
        return &kHtml;
    if (HasSuffix(path, ".fb2")) {
        if (mismatch)
            *mismatch = QStringLiteral("файл повреждён: это не книга FB2 (нет элемента <FictionBook>)");
        return nullptr;
    }
    if (HasSuffix(path, ".rtf")) {
        if (mismatch)
            *mismatch = QStringLiteral("файл повреждён: это не документ RTF (нет заголовка {\\rtf)");
        return nullptr;
    }
    return &kPlainText;
}

Status ReadBook(const QString& path, Book& book, const BookLimits& limits)
{
    book = Book();
    const QString shown = QDir::toNativeSeparators(path);
    if (IsSpecialFile(path))
        return Status::Failed(QStringLiteral("Не удалось открыть файл «%1»: это не обычный файл").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Failed(
            QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shown, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::Failed(
            QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown, file.errorString()));
    QString mismatch;
    const BookReader* reader = ReaderFor(data, path, &mismatch);
    const Status status = reader ? reader->Read(std::move(data), limits, book) : Status::Failed(mismatch);
    if (status.ok())
        return status;
    book = Book(); // nothing half-read goes on
    return Status::Failed(QStringLiteral("Книга не прочитана: «%1»: %2").arg(shown, status.message()));
}

QStringList BookFileMasks()
{
    return { QStringLiteral("*.txt"), QStringLiteral("*.fb2"), QStringLiteral("*.fb2.zip"),
        QStringLiteral("*.epub"), QStringLiteral("*.docx"), QStringLiteral("*.odt"), QStringLiteral("*.html"),
        QStringLiteral("*.htm"), QStringLiteral("*.rtf"), QStringLiteral("*.pdf") };
}

QString StoredTitle(const Book& book)
{
    if (book.title.isEmpty())
        return {};
    return book.author.isEmpty() ? book.title : book.author + QStringLiteral(". ") + book.title;
}
