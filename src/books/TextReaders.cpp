#include "books/TextReaders.h"

#include "books/HtmlText.h"
#include "books/XmlGuard.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

namespace {

constexpr int kTagSpan = 1000;

} // namespace

Status PlainTextReader::Read(const QByteArray& data, const BookLimits&, Book& book) const
{
    ReadTextFile reader;
    QString text = reader.Decode(data);
    // One pass at a time: each copy of a large text goes before the next is made.
    text = StripTags(text, QStringLiteral("<"), QStringLiteral(">"), kTagSpan);
    book.text = JoinLines(text);
    book.format = reader.encoding;
    book.replaced = reader.replaced;
    return Status::Ok();
}

Status HtmlReader::Read(const QByteArray& data, const BookLimits&, Book& book) const
{
    ReadTextFile reader;
    QString page;
    const int codePage = CodePageOfCharset(DeclaredCharset(data));
    if (codePage > 0 && !data.startsWith("\xEF\xBB\xBF") && !data.startsWith("\xFF\xFE")
        && !data.startsWith("\xFE\xFF")) {
        page = DecodeCodePage(data, codePage);
    } else {
        page = reader.Decode(data); // UTF-8 by declaration or detected like plain text
        book.replaced = reader.replaced;
    }
    const HtmlText html = ParseHtml(page);
    book.title = html.title;
    book.author = html.author;
    book.text = html.lines.Text();
    book.format = QStringLiteral("HTML");
    return Status::Ok();
}
