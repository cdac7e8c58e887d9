/*
 * Opens a zip container from bytes in memory through libzip and hands out its entries by name,
 * with limits on how far they may expand. Open must succeed before Read, because it fills the name
 * index that Read looks in. The count of expanded bytes lives in the archive object, so successive
 * reads draw on one allowance for the book. ResolveEntryPath turns links between entries into
 * names for that lookup.
 */
#include "books/ZipArchive.h"

#include <QUrl>
#include <zip.h>

namespace {

// Codes that mean the same to the user share one message; a code without a case still shows its
// number.
QString ZipReason(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("это не архив ZIP или архив обрезан");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
        return QStringLiteral("архив ZIP повреждён или обрезан");
    case ZIP_ER_CRC:
        return QStringLiteral("в архиве ZIP не сходится контрольная сумма");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("архив ZIP сжат неизвестным методом");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("архив ZIP зашифрован");
    case ZIP_ER_MEMORY:
        return QStringLiteral("не хватило памяти для архива ZIP");
    case ZIP_ER_ZLIB:
        return QStringLiteral("сжатые данные в архиве ZIP повреждены");
    }
    return QStringLiteral("архив ZIP не читается (ошибка libzip %1)").arg(code);
}

// A name that could point outside the container when written out.
bool IsUnsafeName(const QString& name)
{
    // An entry whose name libzip cannot give arrives here as an empty string and is refused too.
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || name.contains(QChar(0)))
        return true;
    if (name.size() >= 2 && name[1] == u':') // a drive letter
        return true;
    // Backslashes count as separators, so "a\..\b" is caught. Whole parts are compared, so "a..b"
    // passes.
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return parts.contains(QStringLiteral(".."));
}

} // namespace

ZipArchive::ZipArchive(const BookLimits& limits)
    : limits_(limits)
{
}

ZipArchive::~ZipArchive()
{
    // Closes without writing anything. The members are destroyed after this body, so data_ is
    // still there while libzip lets go of it.
    if (archive_)
        zip_discard(archive_);
}

Status ZipArchive::Open(const QByteArray& data)
{
    // The zero passed to zip_source_buffer_create means libzip borrows the bytes and does not free
    // them, so they are held here for as long as the archive is open.
    data_ = data;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data_.constData(), zip_uint64_t(data_.size()), 0, &error);
    if (source)
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // Taken out before zip_error_fini clears the error.
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!archive_) {
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to us and must be freed.
        if (source)
            zip_source_free(source);
        return Status::Failed(ZipReason(code));
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // One bad name refuses the whole container. The archive stays open then, and the
        // destructor closes it.
        if (IsUnsafeName(name))
            return Status::Failed(
                QStringLiteral("в архиве ZIP недопустимое имя файла «%1» (путь наружу или абсолютный путь)")
                    .arg(name));
        names_.append(name);
        // With duplicate names the later entry replaces the earlier one in the index, while names_
        // lists both.
        indexes_.insert(name, i);
    }
    return Status::Ok();
}

Status ZipArchive::Read(const QString& name, QByteArray& out)
{
    out.clear();
    const auto found = indexes_.constFind(name);
    if (found == indexes_.cend())
        return Status::Failed(QStringLiteral("в архиве нет файла «%1»").arg(name));
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(*found), 0);
    if (!file)
        return Status::Failed(ZipReason(zip_error_code_zip(zip_get_error(archive_))));
    char buffer[1 << 16];
    Status status = Status::Ok();
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            status = Status::Failed(ZipReason(zip_error_code_zip(zip_file_get_error(file))));
            break;
        }
        if (got == 0)
            break;
        // Counts the bytes really produced, not the size the entry claims. The total is never
        // lowered, so reading an entry twice counts twice.
        expanded_ += got;
        // Checked before the append, so out never grows past the limit. With an entry limit of
        // 10485760, 10420224 bytes held plus 65536 new ones just fit, and one byte more fails.
        if (out.size() + got > limits_.entryBytes || expanded_ > limits_.bookBytes) {
            status = Status::Failed(
                QStringLiteral("архив ZIP распаковывается больше чем на %1 МБ (возможно, «ZIP-бомба»)")
                    .arg((out.size() + got > limits_.entryBytes ? limits_.entryBytes : limits_.bookBytes)
                        >> 20));
            break;
        }
        out.append(buffer, qsizetype(got));
    }
    zip_fclose(file);
    // An error can come after some blocks were appended, so the partial result is dropped.
    if (!status.ok())
        out.clear();
    return status;
}

bool LooksLikeZip(const QByteArray& data)
{
    // The second signature is that of an archive with no entries, which has no local header to
    // begin with.
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

QString ResolveEntryPath(const QString& baseEntry, const QString& href)
{
    // Entry names are stored plain while links are percent-encoded: from "OEBPS/text/c1.xhtml",
    // "../img/a%20b.png#x" gives "OEBPS/img/a b.png".
    QString path = QUrl::fromPercentEncoding(href.toUtf8());
    const qsizetype fragment = path.indexOf(u'#');
    if (fragment >= 0)
        path.truncate(fragment);
    // A link that is only a fragment ends up empty here, and the colon test turns away links with
    // a scheme such as "http:".
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u':'))
        return {};
    const qsizetype slash = baseEntry.lastIndexOf(u'/');
    QStringList parts = slash < 0 ? QStringList() : baseEntry.left(slash).split(u'/');
    for (const QString& part : path.split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            // Nothing is left to climb out of, so the path would leave the container.
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else {
            parts.append(part);
        }
    }
    return parts.join(u'/');
}
