#include "books/TextReaders.h"

#include "books/HtmlText.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

namespace {

constexpr int kTagSpan = 1000;

} // namespace

Status PlainTextReader::Read(QByteArray data, const BookLimits&, Book& book) const
{
    ReadTextFile reader;
    QString text = reader.Decode(data);
    data = QByteArray(); // a large file's bytes go before its text is copied again
    // One pass at a time: each copy of a large text goes before the next is made.
    text = StripTags(text, QStringLiteral("<"), QStringLiteral(">"), kTagSpan);
    book.text = JoinLines(text);
    book.format = reader.encoding;
    book.replaced = reader.replaced;
    return Status::Ok();
}

Status HtmlReader::Read(QByteArray data, const BookLimits&, Book& book) const
{
    const HtmlText html = ParseHtml(DecodePage(data, false, &book.replaced));
    book.title = html.title;
    book.author = html.author;
    book.text = html.lines.Text();
    book.format = QStringLiteral("HTML");
    return Status::Ok();
}
