/*
 * Reads FictionBook XML in one pass over its tokens, keeping a stack of open element names to
 * decide where each piece of text belongs. Text inside a body goes to one of two buffers, main or
 * notes, and the notes are joined on at the end; outside the bodies only the book title and author
 * names are collected. The zipped form unpacks the first .fb2 entry and hands it to the same
 * reader. Book fields are set only once the XML has been read without a fault.
 */
#include "books/Fb2Reader.h"

#include "books/Paragraphs.h"
#include "books/XmlGuard.h"
#include "books/ZipArchive.h"

#include <QStringList>
#include <utility>

namespace {

// The reader breaks the line at both the start and the end of these elements, so each table cell
// also gets a line of its own.
bool IsParagraph(QStringView name)
{
    return name == u"p" || name == u"v" || name == u"subtitle" || name == u"text-author" || name == u"td"
        || name == u"th" || name == u"empty-line";
}

// Tests the body's name attribute, not an element name; a body with no name or another one is main
// text.
bool IsNotesBody(QStringView name)
{
    return name == u"notes" || name == u"comments" || name == u"footnotes";
}

// An author of <title-info>: first, middle and last name, or the nickname.
struct AuthorName {
    QString first, middle, last, nickname;
    QString Text() const
    {
        QStringList parts;
        for (const QString* part : { &first, &middle, &last }) {
            if (!part->isEmpty())
                parts.append(*part);
        }
        // The nickname counts only when all three names are empty; with a first and last name
        // alone, the join leaves no double space for the middle one.
        return parts.isEmpty() ? nickname : parts.join(u' ');
    }
};

} // namespace

Status Fb2Reader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    QXmlStreamReader xml;
    SetXmlData(xml, data);
    XmlGuard guard(xml, limits);
    // The current element is included: in a first name's text the path is FictionBook,
    // description, title-info, author, first-name, so its size is 5 and path[2] is title-info.
    QStringList path; // the open elements
    Paragraphs main;
    Paragraphs notes;
    // Null outside the bodies, which sends text on to the title and author tests.
    Paragraphs* body = nullptr; // where the text at hand goes
    QString title;
    QStringList authors;
    AuthorName author;
    bool rootSeen = false;
    while (guard.Next()) {
        if (guard.IsStart()) {
            const QStringView name = guard.Name();
            if (!rootSeen) {
                if (name != u"FictionBook")
                    return Status::Failed(
                        QStringLiteral("это не книга FB2 (корневой элемент <%1>)").arg(name));
                rootSeen = true;
            }
            if (name == u"binary") {
                // The element was not pushed on path, so SkipElement has to consume its end tag
                // too for the stack to stay balanced. On false the loop ends and the guard's
                // status is checked below.
                if (!guard.SkipElement())
                    break;
                continue;
            }
            path.append(name.toString());
            if (name == u"body" && path.size() == 2)
                body = IsNotesBody(guard.Attribute(QStringLiteral("name"))) ? &notes : &main;
            // Starts each author empty, so no name part carries over from the one before. Authors
            // under other parents, such as document-info, are not taken.
            if (name == u"author" && path.size() == 4 && path[2] == u"title-info")
                author = {};
            if (body && IsParagraph(name))
                body->Break();
        } else if (guard.IsEnd()) {
            const QStringView name = guard.Name();
            if (body && IsParagraph(name))
                body->Break();
            // The end tests run before removeLast, so they see the same path sizes as the start
            // tests.
            if (name == u"author" && path.size() == 4 && path[2] == u"title-info")
                authors.append(Simplified(author.Text()));
            if (name == u"body" && path.size() == 2)
                body = nullptr;
            if (!path.isEmpty())
                path.removeLast();
        } else if (guard.IsText()) {
            const QString text = guard.Text();
            if (body) {
                // Depth doesn't matter inside a body: text in nested markup goes to the same
                // paragraph.
                body->Append(text);
            } else if (path.size() == 4 && path[2] == u"title-info" && path[3] == u"book-title") {
                title += text;
            } else if (path.size() == 5 && path[2] == u"title-info" && path[3] == u"author") {
                if (path[4] == u"first-name")
                    author.first += text;
                else if (path[4] == u"middle-name")
                    author.middle += text;
                else if (path[4] == u"last-name")
                    author.last += text;
                else if (path[4] == u"nickname")
                    author.nickname += text;
            }
        }
    }
    if (const Status status = guard.status(); !status.ok())
        return status;
    // Covers input that ended without a fault and without any element.
    if (!rootSeen)
        return Status::Failed(QStringLiteral("это не книга FB2: в файле нет элементов"));
    main.AppendLines(notes);
    // An author with no name at all would otherwise leave a stray ", " in the joined list.
    authors.removeAll(QString());
    book.title = Simplified(title);
    book.author = authors.join(QStringLiteral(", "));
    book.text = main.Text();
    book.format = QStringLiteral("FB2");
    return Status::Ok();
}

Status Fb2ZipReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    ZipArchive archive(limits);
    if (const Status opened = archive.Open(data); !opened.ok())
        return opened;
    for (const QString& name : archive.names()) {
        if (!name.endsWith(QStringLiteral(".fb2"), Qt::CaseInsensitive))
            continue;
        QByteArray fb2;
        if (const Status read = archive.Read(name, fb2); !read.ok())
            return read;
        // Only the first matching entry is tried; if it fails, its error is returned and later
        // .fb2 entries are not looked at.
        const Status status = Fb2Reader().Read(std::move(fb2), limits, book);
        // Replaces the plain "FB2" the inner reader has just set.
        if (status.ok())
            book.format = QStringLiteral("FB2 в ZIP");
        return status.ok() ? status : status.Prefixed(name + QStringLiteral(": "));
    }
    return Status::Failed(QStringLiteral("в архиве ZIP нет книги FB2"));
}
