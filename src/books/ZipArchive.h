#pragma once

#include "books/Book.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct zip;

// A zip container read in memory; nothing is ever written to disk. Opening
// refuses entry names that could name a place outside the container ("..",
// an absolute path); reading stops an entry or a book that expands past the
// limits, whatever sizes the container claims.
class ZipArchive {
public:
    explicit ZipArchive(const BookLimits& limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    Status Open(const QByteArray& data);
    const QStringList& names() const { return names_; }
    bool Has(const QString& name) const { return indexes_.contains(name); }
    // The entry's expanded bytes.
    Status Read(const QString& name, QByteArray& out);

private:
    const BookLimits& limits_;
    QByteArray data_; // the bytes the archive reads from, held while it is open
    zip* archive_ = nullptr;
    QStringList names_;
    QHash<QString, qint64> indexes_;
    qint64 expanded_ = 0; // bytes expanded so far
};

// Whether bytes start as a zip container does.
bool LooksLikeZip(const QByteArray& data);

// A path inside a container, resolved against the folder of another entry
// ("OEBPS/content.opf" + "../Text/c1.xhtml"). Empty when it leads outside the
// container or is absolute.
QString ResolveEntryPath(const QString& baseEntry, const QString& href);
