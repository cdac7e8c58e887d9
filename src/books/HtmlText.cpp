/*
 * Extracts readable text, title and author from HTML without building a tree, and decodes pages
 * and character references. ParseHtml walks the page from one '<' to the next: the text between
 * goes through DecodeReferences into the title or the lines, and each tag then changes a few state
 * flags or breaks the line. Broken markup is no error: an unfinished tag, comment or script simply
 * takes the rest of the page. DecodePage works before that, turning bytes into text by byte order
 * mark, declared charset or a fallback.
 */
#include "books/HtmlText.h"

#include "books/XmlGuard.h"
#include "text/ReadTextFile.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Elements whose start and end each end a line.
bool IsBlock(const QString& name)
{
    // Built once, on the first call. The lookup is case-sensitive and relies on ReadTag having
    // lowered the name.
    static const QSet<QString> blocks = { QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("br"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("li"), QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("dd"),
        QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("table"),
        QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("section"),
        QStringLiteral("article"), QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("nav"),
        QStringLiteral("aside"), QStringLiteral("hr"), QStringLiteral("body"), QStringLiteral("html"),
        QStringLiteral("figure"), QStringLiteral("figcaption"), QStringLiteral("address"),
        QStringLiteral("center"), QStringLiteral("main"), QStringLiteral("caption"), QStringLiteral("title"),
        QStringLiteral("head") };
    return blocks.contains(name);
}

// Elements whose content is no text of the page.
bool IsSkipped(const QString& name)
{
    // Their content may hold '<' or code that would otherwise be read as tags or text, so
    // ParseHtml jumps over it whole.
    return name == u"script" || name == u"style" || name == u"template" || name == u"noscript"
        || name == u"svg" || name == u"math";
}

struct Tag {
    QString name; // lower case, without a namespace prefix
    bool closing = false;
    bool selfClosing = false;
    qsizetype end = 0; // position after the '>'
};

// The tag starting at page[i] == '<'; its name is empty when it is none.
Tag ReadTag(QStringView page, qsizetype i)
{
    Tag tag;
    qsizetype p = i + 1;
    if (p < page.size() && page[p] == u'/') {
        tag.closing = true;
        ++p;
    }
    const qsizetype nameStart = p;
    while (p < page.size()
        && (page[p].isLetterOrNumber() || page[p] == u':' || page[p] == u'-' || page[p] == u'_'))
        ++p;
    tag.name = page.sliced(nameStart, p - nameStart).toString().toLower();
    // Drops the prefix, so "svg:path" is treated as "path".
    if (const qsizetype colon = tag.name.lastIndexOf(u':'); colon >= 0)
        tag.name = tag.name.mid(colon + 1);
    // In "a < b" the name is empty and in "<3" it starts with a digit, so neither is a tag. The
    // end stays 0 then, and the caller must not move to it.
    if (tag.name.isEmpty() || !tag.name[0].isLetter()) {
        tag.name.clear();
        return tag;
    }
    // Null outside quotes. A '>' within a quoted value, as in title="x>y", doesn't end the tag,
    // and only the same kind of quote closes the value.
    QChar quote;
    for (; p < page.size(); ++p) {
        const QChar c = page[p];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            tag.selfClosing = p > i && page[p - 1] == u'/';
            tag.end = p + 1;
            return tag;
        }
    }
    tag.end = page.size(); // a tag never closed takes the rest
    return tag;
}

// The author a <meta name="author" content="…"> tag names.
QString MetaAuthor(QStringView tag)
{
    // The character required after "author" keeps longer values such as "authors" from matching.
    static const QRegularExpression name(
        QStringLiteral(R"re(\bname\s*=\s*["']?author["'\s/>])re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression content(QStringLiteral(R"re(\bcontent\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = tag.toString();
    if (!name.match(text).hasMatch())
        return {};
    const QRegularExpressionMatch match = content.match(text);
    // Only one of the two groups can match, by the kind of quote; the other is empty, so joining
    // them gives the value.
    return match.hasMatch() ? Simplified(DecodeReferences(match.captured(1) + match.captured(2))) : QString();
}

// Returns the page's end when mark is missing, which also ends the caller's loop.
qsizetype SkipPast(QStringView page, qsizetype from, QStringView mark)
{
    const qsizetype found = page.indexOf(mark, from, Qt::CaseInsensitive);
    return found < 0 ? page.size() : found + mark.size();
}

} // namespace

// Works in a single pass and doesn't look again at what it has decoded, so "&amp;lt;" becomes
// "&lt;" and not "<".
QString DecodeReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.append(text[i]);
            continue;
        }
        const qsizetype semicolon = text.indexOf(u';', i + 1);
        // Allows at most 11 characters between '&' and ';', so a bare ampersand doesn't reach for
        // a distant semicolon. In "&#1046;" the distance is 6.
        if (semicolon < 0 || semicolon - i > 12) {
            out.append(text[i]);
            continue;
        }
        const QStringView body = text.sliced(i + 1, semicolon - i - 1);
        QString decoded;
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            // For "#x416" the digits "416" are read as hexadecimal, giving 1046, the letter Ж. A
            // bare "#" leaves no digits, so ok is false and the ampersand stays as text.
            const uint code = body.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok) {
                // Zero, surrogates and numbers past the end of Unicode are no characters and
                // become U+FFFD.
                const bool valid = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
                const char32_t c = valid ? char32_t(code) : U'\uFFFD';
                decoded = QString::fromUcs4(&c, 1);
            }
        } else {
            decoded = NamedEntity(body);
        }
        if (decoded.isEmpty()) {
            // Only the ampersand is copied; the following turns of the loop copy the rest of the
            // unknown reference as plain text.
            out.append(text[i]);
            continue;
        }
        out.append(decoded);
        // The loop's own increment then steps past the semicolon.
        i = semicolon;
    }
    return out;
}

HtmlText ParseHtml(QStringView page)
{
    HtmlText result;
    bool inHead = false;
    bool inTitle = false;
    // The number of open <pre> elements, so an inner end tag doesn't end the outer one.
    int pre = 0;
    QString title;
    qsizetype i = 0;
    const qsizetype n = page.size();
    while (i < n) {
        const qsizetype lt = page.indexOf(u'<', i);
        const qsizetype textEnd = lt < 0 ? n : lt;
        if (textEnd > i) {
            const QString text = DecodeReferences(page.sliced(i, textEnd - i));
            // Tested before inHead, since the title normally stands in the head, whose other text
            // is dropped.
            if (inTitle) {
                title += text;
            } else if (!inHead && pre > 0) {
                const QStringList lines = text.split(u'\n');
                // Line feeds count as line ends only inside <pre>: "a\nb" appends "a", breaks,
                // then appends "b".
                for (qsizetype k = 0; k < lines.size(); ++k) {
                    if (k > 0)
                        result.lines.Break();
                    result.lines.Append(lines[k]);
                }
            } else if (!inHead) {
                result.lines.Append(text);
            }
        }
        if (lt < 0)
            break;
        // Must come before the test for '!' below, which would end the comment at the first '>'
        // inside it.
        if (page.sliced(lt).startsWith(u"<!--")) {
            i = SkipPast(page, lt + 4, u"-->");
            continue;
        }
        if (lt + 1 < n && (page[lt + 1] == u'!' || page[lt + 1] == u'?')) {
            i = SkipPast(page, lt + 1, u">");
            continue;
        }
        const Tag tag = ReadTag(page, lt);
        if (tag.name.isEmpty()) { // a '<' that starts no tag is text
            if (!inHead)
                result.lines.Append(u'<');
            // Moves one character on, so the text after the '<' is read as usual and the loop
            // can't stand still.
            i = lt + 1;
            continue;
        }
        i = tag.end;
        // A self-closing tag has no content; looking for its end tag could swallow the page.
        if (!tag.closing && !tag.selfClosing && IsSkipped(tag.name)) {
            // The first skip stops after the name in the end tag, the second after its '>', so
            // spaces between them do no harm.
            i = SkipPast(page, i, QString(QStringLiteral("</") + tag.name));
            i = SkipPast(page, i, u">");
            continue;
        }
        // The first meta tag that yields an author wins; the slice holds the whole tag, from '<'
        // to '>'.
        if (tag.name == u"meta" && result.author.isEmpty())
            result.author = MetaAuthor(page.sliced(lt, tag.end - lt));
        if (tag.name == u"head")
            inHead = !tag.closing && !tag.selfClosing;
        else if (tag.name == u"body")
            inHead = false;
        else if (tag.name == u"title")
            inTitle = !tag.closing && !tag.selfClosing && result.title.isEmpty() && title.isEmpty();
        else if (tag.name == u"pre")
            pre = tag.closing ? std::max(0, pre - 1) : pre + 1;
        // Start and end tags both come here, so text on either side of a block element falls on
        // separate lines.
        if (IsBlock(tag.name))
            result.lines.Break();
    }
    result.title = Simplified(title);
    return result;
}

QString DeclaredCharset(const QByteArray& page)
{
    static const QRegularExpression charset(
        QStringLiteral(
            R"((?:<meta[^>]*charset\s*=\s*["']?|<\?xml[^>]*encoding\s*=\s*["'])([A-Za-z0-9._-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so an ASCII declaration can be found before the
    // encoding is known. Only the first 4096 bytes are searched, and the earliest declaration
    // wins.
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(page.left(4096)));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString DecodePage(const QByteArray& page, bool utf8Unless, qsizetype* replaced)
{
    ReadTextFile reader;
    // A byte order mark for UTF-8 or UTF-16 outranks the declared charset, which is then not even
    // looked up.
    const bool marked
        = page.startsWith("\xEF\xBB\xBF") || page.startsWith("\xFF\xFE") || page.startsWith("\xFE\xFF");
    const int codePage = marked ? -1 : CodePageOfCharset(DeclaredCharset(page));
    QString text;
    // A positive number is decoded as that code page and 0 as UTF-8. A negative one means neither
    // is known: utf8Unless then chooses UTF-8 for an unmarked page, and otherwise, as for marked
    // pages, the reader decodes the bytes.
    if (codePage > 0)
        text = DecodeCodePage(page, codePage);
    else if (codePage == 0 || (utf8Unless && !marked))
        text = QString::fromUtf8(page);
    else
        text = reader.Decode(page);
    if (replaced)
        *replaced = reader.replaced;
    return text;
}
