/*
 * Turns the bytes of an EPUB into a Book by following its chain of references: the container names
 * the package document, the package gives title, authors and reading order, and each document in
 * that order is parsed as HTML and its lines joined to one text. All entries are read through a
 * single ZipArchive built with the caller's limits. Any failing step ends the reading with its
 * status. The book is filled only after the last step has succeeded, so a failure leaves it as it
 * was.
 */
#include "books/EpubReader.h"

#include "books/HtmlText.h"
#include "books/Paragraphs.h"
#include "books/XmlGuard.h"
#include "books/ZipArchive.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace {

// The EPUB container format fixes this path; the other paths are found from it.
const QString kContainer = QStringLiteral("META-INF/container.xml");

// Hands each token of an XML entry to token; a fault is told with the entry's path.
Status ReadXmlEntry(ZipArchive& archive, const BookLimits& limits, const QString& path,
    const std::function<void(XmlGuard&)>& token)
{
    QByteArray data;
    if (const Status read = archive.Read(path, data); !read.ok())
        return read;
    QXmlStreamReader xml;
    SetXmlData(xml, data);
    XmlGuard guard(xml, limits);
    // Next() returns false both at the end and at a fault, so only the status asked for afterwards
    // tells them apart. By then token may have stored part of a broken entry, which callers must
    // drop on failure.
    while (guard.Next())
        token(guard);
    if (const Status status = guard.status(); !status.ok())
        return status.Prefixed(path + QStringLiteral(": "));
    return Status::Ok();
}

// The package document's path, from the container.
Status PackagePath(ZipArchive& archive, const BookLimits& limits, QString& path)
{
    const Status read = ReadXmlEntry(archive, limits, kContainer, [&path](XmlGuard& guard) {
        // The first rootfile with a path wins; later ones are ignored.
        if (guard.IsStart() && guard.Name() == u"rootfile" && path.isEmpty())
            path = guard.Attribute(QStringLiteral("full-path")).toString();
    });
    if (!read.ok())
        return read;
    // The path must resolve to itself from the archive's root, so one that resolution would change
    // is refused, as is an empty one.
    if (path.isEmpty() || ResolveEntryPath(QString(), path) != path)
        return Status::Failed(QStringLiteral("%1 не называет файл пакета книги").arg(kContainer));
    return Status::Ok();
}

struct Package {
    QString title;
    QStringList authors;
    QStringList spine; // entry paths in reading order
};

Status ReadPackage(ZipArchive& archive, const BookLimits& limits, const QString& path, Package& package)
{
    // Hrefs are looked up only after the whole package is parsed, so the order of items and
    // itemrefs in the file doesn't matter.
    QHash<QString, QString> manifest; // id -> href
    QStringList idrefs;
    QString field; // the metadata element at hand: "title" or "creator"
    QString value;
    const Status read = ReadXmlEntry(archive, limits, path, [&](XmlGuard& guard) {
        if (guard.IsStart()) {
            const QStringView name = guard.Name();
            if (name == u"item")
                manifest.insert(guard.Attribute(QStringLiteral("id")).toString(),
                    guard.Attribute(QStringLiteral("href")).toString());
            else if (name == u"itemref" && guard.Attribute(QStringLiteral("linear")) != u"no")
                idrefs.append(guard.Attribute(QStringLiteral("idref")).toString());
            else if ((name == u"title" || name == u"creator")
                && guard.reader().namespaceUri() == u"http://purl.org/dc/elements/1.1/") {
                field = name.toString();
                value.clear();
            }
        } else if (guard.IsEnd() && !field.isEmpty() && guard.Name() == field) {
            // A title that comes out empty lets a later one fill the place; after that, further
            // titles are ignored, while every non-empty creator is kept.
            if (field == u"title" && package.title.isEmpty())
                package.title = Simplified(value);
            else if (field == u"creator" && !Simplified(value).isEmpty())
                package.authors.append(Simplified(value));
            field.clear();
        } else if (guard.IsText() && !field.isEmpty()) {
            // One element's text may arrive in several tokens, hence the appending.
            value += guard.Text();
        }
    });
    if (!read.ok())
        return read;
    for (const QString& idref : idrefs) {
        // An idref unknown to the manifest gives an empty href here.
        const QString href = manifest.value(idref);
        // Hrefs are relative to the package document, not to the archive's root, so its path is
        // the base.
        const QString entry = ResolveEntryPath(path, href);
        if (entry.isEmpty())
            return Status::Failed(
                QStringLiteral("пакет книги ссылается на «%1» вне архива или на неизвестный файл").arg(href));
        package.spine.append(entry);
    }
    return Status::Ok();
}

} // namespace

Status EpubReader::Read(QByteArray data, const BookLimits& limits, Book& book) const
{
    ZipArchive archive(limits);
    if (const Status opened = archive.Open(data); !opened.ok())
        return opened;
    QString packagePath;
    if (const Status found = PackagePath(archive, limits, packagePath); !found.ok())
        return found;
    Package package;
    if (const Status read = ReadPackage(archive, limits, packagePath, package); !read.ok())
        return read;
    Paragraphs text;
    for (const QString& entry : package.spine) {
        QByteArray page;
        // A spine document that can't be read fails the whole book instead of leaving a gap in the
        // text.
        if (const Status read = archive.Read(entry, page); !read.ok())
            return read.Prefixed(entry + QStringLiteral(": "));
        // Content documents are XHTML in UTF-8 or UTF-16; HTML entities
        // (&nbsp;) appear in them undeclared, so they are read as HTML.
        const HtmlText html = ParseHtml(DecodePage(page, true));
        text.AppendLines(html.lines);
    }
    book.title = package.title;
    book.author = package.authors.join(QStringLiteral(", "));
    book.text = text.Text();
    book.format = QStringLiteral("EPUB");
    return Status::Ok();
}
