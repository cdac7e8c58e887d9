#include "books/PdfReader.h"

#include "books/PdfLayout.h"

#include <memory>
#include <poppler-qt6.h>

namespace {

// poppler tells of every fault it works round through qDebug; a damaged file
// is reported once, by the reader.
void IgnorePopplerMessage(const QString&, const QVariant&)
{
}

void SilencePoppler()
{
    static const bool silenced = [] {
        Poppler::setDebugErrorFunction(IgnorePopplerMessage, QVariant());
        return true;
    }();
    (void)silenced;
}

// A word of the text layer as the other readers give text: ligatures («ﬁ»)
// spelt out, control characters made spaces.
QString Cleaned(const QString& word)
{
    QString out;
    out.reserve(word.size());
    for (const QChar c : word) {
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06)
            out += QString(c).normalized(QString::NormalizationForm_KC);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u' ';
        else
            out += c;
    }
    return out;
}

// The page's lines: poppler gives its words in reading order.
PdfPage LinesOf(const Poppler::Page& page)
{
    QList<PdfWord> words;
    for (const std::unique_ptr<Poppler::TextBox>& box : page.textList())
        words.append(PdfWord { Cleaned(box->text()), box->boundingBox(), box->hasSpaceAfter() });
    return LinesOfWords(words);
}

} // namespace

Status PdfReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    SilencePoppler();
    // A PDF ends with %%EOF; without it the file was cut short, and poppler
    // would read what it could find of the rest.
    if (!data.right(1024).contains("%%EOF"))
        return Status::Failed(QStringLiteral("файл PDF обрезан: в его конце нет метки %%EOF"));
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    data = QByteArray(); // poppler keeps its own copy
    if (!document)
        return Status::Failed(QStringLiteral("файл PDF повреждён: его структура не разбирается"));
    if (document->isLocked())
        return Status::Failed(QStringLiteral("файл PDF зашифрован и открывается только по паролю"));
    const int count = document->numPages();
    if (count > limits.pages)
        return Status::Failed(
            QStringLiteral("в файле PDF %1 страниц, больше допустимых %2").arg(count).arg(limits.pages));
    QList<PdfPage> pages;
    qint64 characters = 0;
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            return Status::Failed(QStringLiteral("страница %1 файла PDF не читается").arg(i + 1));
        pages.append(LinesOf(*page));
        for (const PdfLine& line : pages.last())
            characters += line.text.size();
        if (2 * characters > limits.bookBytes)
            return Status::Failed(QStringLiteral("текст файла PDF больше %1 МБ").arg(limits.bookBytes >> 20));
    }
    const Paragraphs lines = LayOutPages(pages);
    if (lines.isEmpty())
        return Status::Failed(
            QStringLiteral("в файле PDF нет текста: страницы, видимо, сохранены как картинки (скан)"));
    book.title = Simplified(document->title());
    book.author = Simplified(document->author());
    book.text = lines.Text();
    book.format = QStringLiteral("PDF");
    return Status::Ok();
}
