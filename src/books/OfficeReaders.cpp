/*
 * Turns DOCX and ODT files, which are zip archives of XML entries, into a Book. Each Read opens
 * the archive and runs the text entry through ReadXmlEntry, whose visitor feeds a Paragraphs
 * collector token by token. Notes are collected apart and joined after the main text, then
 * ReadProperties supplies title and author. The book's text and format are set only when all these
 * steps have succeeded.
 */
#include "books/OfficeReaders.h"

#include "books/Paragraphs.h"
#include "books/XmlGuard.h"
#include "books/ZipArchive.h"

#include <QStringList>
#include <algorithm>

namespace {

// Compared with the namespace of an element, so the prefix a file binds to it does not matter.
const QString kDublinCore = QStringLiteral("http://purl.org/dc/elements/1.1/");

// Reads one XML entry of a container token by token; visit sees every token.
template <typename Visit>
Status ReadXmlEntry(ZipArchive& archive, const QString& name, const BookLimits& limits, Visit visit)
{
    QByteArray data;
    if (const Status read = archive.Read(name, data); !read.ok())
        return read.Prefixed(name + QStringLiteral(": "));
    QXmlStreamReader xml;
    SetXmlData(xml, data);
    XmlGuard guard(xml, limits);
    while (guard.Next())
        visit(guard);
    // The loop ends on an error as well as at the end of the entry, so visit may have seen part of
    // a broken entry; only this status tells the two apart.
    const Status status = guard.status();
    return status.ok() ? status : status.Prefixed(name + QStringLiteral(": "));
}

// Title and author from Dublin Core elements (docProps/core.xml, meta.xml).
Status ReadProperties(ZipArchive& archive, const QString& name, const QString& authorElement,
    const BookLimits& limits, Book& book)
{
    // The properties entry is optional: without it the call succeeds and leaves title and author
    // as they are.
    if (!archive.Has(name))
        return Status::Ok();
    QString field;
    QString value;
    QString author;
    QString creator;
    const Status status = ReadXmlEntry(archive, name, limits, [&](XmlGuard& guard) {
        if (guard.IsStart()) {
            field = guard.Name().toString();
            // The text of one element may arrive in several tokens, so it is gathered from here
            // until the end tag.
            value.clear();
        } else if (guard.IsText()) {
            value += guard.Text();
        } else if (guard.IsEnd()) {
            const bool dublinCore = guard.reader().namespaceUri() == kDublinCore;
            if (dublinCore && field == u"title" && book.title.isEmpty())
                book.title = Simplified(value);
            else if (dublinCore && field == u"creator" && creator.isEmpty())
                creator = Simplified(value);
            else if (!authorElement.isEmpty() && field == authorElement && author.isEmpty())
                author = Simplified(value);
            // Without this the end of the enclosing element would be taken for another end of the
            // field just read.
            field.clear();
        }
    });
    // In ODF the Dublin Core creator is whoever edited last, so the initial creator is preferred:
    // initial-creator "A" with creator "B" gives "A". DOCX passes an empty authorElement and gets
    // the creator.
    book.author = author.isEmpty() ? creator : author;
    return status;
}

// The main document part of a package, from its relationships.
QString DocxMainPart(ZipArchive& archive, const BookLimits& limits)
{
    QString target;
    if (archive.Has(QStringLiteral("_rels/.rels"))) {
        ReadXmlEntry(archive, QStringLiteral("_rels/.rels"), limits, [&](XmlGuard& guard) {
            // Comparing only the end of Type accepts both the transitional and the strict form of
            // the URI. The first match wins.
            if (guard.IsStart() && guard.Name() == u"Relationship"
                && guard.Attribute(QStringLiteral("Type")).endsWith(u"/officeDocument") && target.isEmpty())
                target = ResolveEntryPath(QString(), guard.Attribute(QStringLiteral("Target")).toString());
        }).IgnoreError(); // a package without readable relationships uses the usual name
    }
    return target.isEmpty() ? QStringLiteral("word/document.xml") : target;
}

// The paragraphs of one WordprocessingML part. Separator "notes" of the
// footnotes part hold no text worth keeping.
Status ReadWordPart(ZipArchive& archive, const QString& name, const BookLimits& limits, Paragraphs& lines)
{
    // Text counts only inside this element, which keeps out field instructions and the white space
    // between tags.
    int text = 0; // inside <w:t>
    int skipped = 0; // inside a separator note
    return ReadXmlEntry(archive, name, limits, [&](XmlGuard& guard) {
        const QStringView element = guard.Name();
        if (guard.IsStart()) {
            // The pattern lacks its first letter to match both "separator" and
            // "continuationSeparator".
            if ((element == u"footnote" || element == u"endnote")
                && guard.Attribute(QStringLiteral("type")).contains(u"eparator"))
                skipped = guard.depth();
            if (skipped)
                return;
            // Tab stops defined in the paragraph properties are tab elements too, but their space
            // comes before any text of the paragraph, where Paragraphs drops it.
            if (element == u"t")
                ++text;
            else if (element == u"tab")
                lines.Append(u' ');
            else if (element == u"noBreakHyphen")
                lines.Append(u'-');
            else if (element == u"softHyphen")
                lines.Append(QChar(0x00AD));
            else if (element == u"br" || element == u"cr" || element == u"p")
                lines.Break();
        } else if (guard.IsEnd()) {
            // Depth has already fallen when an end arrives: for a note begun at depth 3, the ends
            // inside it report 3 or more and its own reports 2.
            if (skipped && guard.depth() < skipped)
                skipped = 0;
            else if (element == u"t" && text > 0)
                --text;
            else if (element == u"p")
                lines.Break();
        } else if (guard.IsText() && text > 0 && !skipped) {
            lines.Append(guard.Text());
        }
    });
}

} // namespace

Status DocxReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    ZipArchive archive(limits);
    if (const Status opened = archive.Open(data); !opened.ok())
        return opened;
    const QString mainPart = DocxMainPart(archive, limits);
    Paragraphs lines;
    if (const Status read = ReadWordPart(archive, mainPart, limits, lines); !read.ok())
        return read;
    for (const QString& notes :
        { QStringLiteral("word/footnotes.xml"), QStringLiteral("word/endnotes.xml") }) {
        // Notes parts are optional, but one that is present and cannot be read fails the whole
        // book.
        if (!archive.Has(notes))
            continue;
        Paragraphs noteLines;
        if (const Status read = ReadWordPart(archive, notes, limits, noteLines); !read.ok())
            return read;
        lines.AppendLines(noteLines);
    }
    if (const Status read
        = ReadProperties(archive, QStringLiteral("docProps/core.xml"), QString(), limits, book);
        !read.ok())
        return read;
    book.text = lines.Text();
    book.format = QStringLiteral("DOCX");
    return Status::Ok();
}

Status OdtReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    ZipArchive archive(limits);
    if (const Status opened = archive.Open(data); !opened.ok())
        return opened;
    Paragraphs main;
    Paragraphs notes;
    int body = 0; // inside <office:body>
    int noteBody = 0; // depth of the <text:note-body> at hand
    int skipped = 0; // depth of an element whose text is no text of the book
    const Status read = ReadXmlEntry(archive, QStringLiteral("content.xml"), limits, [&](XmlGuard& guard) {
        const QStringView element = guard.Name();
        // Chosen anew for each token. A note in mid-sentence goes to its own collector, so the
        // main paragraph stays open and goes on after the note.
        Paragraphs& lines = noteBody ? notes : main;
        if (guard.IsStart()) {
            if (element == u"body")
                body = guard.depth();
            // Styles and other declarations ahead of the body are passed over here.
            if (skipped || !body)
                return;
            // The citation is the note's mark in the running text. Further down, a space element
            // without a count reads as 0 and is clamped to 1, while a count of 5000 is cut to 100;
            // Paragraphs then collapses the run to one space.
            if (element == u"note-citation" || element == u"annotation" || element == u"tracked-changes"
                || element == u"sequence-decls")
                skipped = guard.depth();
            else if (element == u"note-body")
                noteBody = guard.depth();
            else if (element == u"p" || element == u"h" || element == u"line-break")
                lines.Break();
            else if (element == u"tab")
                lines.Append(u' ');
            else if (element == u"s")
                lines.Append(QString(std::clamp(guard.Attribute(QStringLiteral("c")).toInt(), 1, 100), u' '));
            else if (element == u"soft-hyphen")
                lines.Append(QChar(0x00AD));
        } else if (guard.IsEnd()) {
            // The innermost region is tested first, since a skipped element may lie in a note and
            // a note lies in the body. Each closes when depth falls below the value stored at its
            // start.
            if (skipped && guard.depth() < skipped) {
                skipped = 0;
            } else if (noteBody && guard.depth() < noteBody) {
                noteBody = 0;
                notes.Break();
            } else if (body && guard.depth() < body) {
                body = 0;
            } else if (element == u"p" || element == u"h") {
                lines.Break();
            }
        } else if (guard.IsText() && body && !skipped) {
            lines.Append(guard.Text());
        }
    });
    if (!read.ok())
        return read;
    // Joined only now, because notes stand in the middle of the main text in the file.
    main.AppendLines(notes);
    if (const Status meta = ReadProperties(
            archive, QStringLiteral("meta.xml"), QStringLiteral("initial-creator"), limits, book);
        !meta.ok())
        return meta;
    book.text = main.Text();
    book.format = QStringLiteral("ODT");
    return Status::Ok();
}
