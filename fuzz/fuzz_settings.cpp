// The loader of Strofalin.ini, Query.txt and DataBases.txt on arbitrary files,
// and the save that follows it: what was restored must come back unchanged.
#include "FuzzCheck.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The input holds the three files one after another, parted by this marker.
constexpr char kPart[] = "\n--8<--\n";

// Makes the folder on the first call. mkdtemp writes the final name over the X's in pattern
// itself, so the buffer must be writable and is returned only afterwards; an empty result means no
// folder was made. The exit handler is registered after pattern is constructed, so it runs before
// pattern is destroyed.
QByteArray TempDir()
{
    static QByteArray pattern = fuzz::TempPath("settings") + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    std::atexit([] { QDir(QString::fromLocal8Bit(pattern)).removeRecursively(); });
    return pattern;
}

// A null content leaves no file at all, while an empty one leaves a file of zero length; the
// loader meets these as different cases.
void Place(const QString& path, const QByteArray* content)
{
    // The folder is shared by all inputs, so what the previous one left must go even when nothing
    // takes its place.
    QFile::remove(path);
    if (!content)
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(*content);
}

// Halves of a valid pair count too, so a character above U+FFFF also answers true.
bool HasSurrogate(const QString& text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

void CheckParseInt(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    FUZZ_CHECK(Profile::ParseInt(QString::number(value), 7) == value, "a decimal number reads back");
    // The cast writes a negative number as its 32-bit pattern: -1 becomes " 0xffffffff" and must
    // come back as -1, leading space included.
    FUZZ_CHECK(Profile::ParseInt(QStringLiteral(" 0x") + QString::number(uint32_t(value), 16), 7) == value,
        "a hexadecimal number reads back");
    // Latin-1 turns each byte into one character, so arbitrary bytes reach the parser; the result
    // is ignored, the call only has to return.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    Profile::ParseInt(text, 0);
}

void CheckRestored(const RestoredSettings& r)
{
    FUZZ_CHECK(!r.queryText.contains(u'\r'), "the query box holds no CR");
    for (const QString& entry : r.databases)
        FUZZ_CHECK(!entry.contains(u'\r') && !entry.contains(u'\n'), "a database entry is one line");
}

SettingsToSave ToSave(const RestoredSettings& r)
{
    SettingsToSave s;
    s.options = r.options;
    s.queryText = r.queryText;
    s.databases = r.databases;
    s.queryEncoding = r.queryEncoding;
    s.databasesEncoding = r.databasesEncoding;
    return s;
}

// Compares field by field: an option added to StoredOptions stays unchecked until it is named
// here.
bool SameOptions(const StoredOptions& a, const StoredOptions& b)
{
    return a.before == b.before && a.after == b.after && a.limit == b.limit && a.exact == b.exact
        && a.sizes.WordFormCount == b.sizes.WordFormCount
        && a.sizes.WordFormTextSize == b.sizes.WordFormTextSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray dirBytes = TempDir();
    FUZZ_CHECK(!dirBytes.isEmpty(), "a temporary folder");
    const QString dir = QString::fromLocal8Bit(dirBytes);
    CheckParseInt(data, size);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> files;
    // Yields one to three parts, so files[0] exists even for empty input. For "a", the marker and
    // "b", the marker is found at 1, "a" is taken, and the search resumes at 1 + 8 = 9. A marker
    // after the third part ends the loop, and the rest is dropped.
    for (qsizetype from = 0;;) {
        const qsizetype at = bytes.indexOf(kPart, from);
        files << bytes.mid(from, at < 0 ? -1 : at - from);
        if (at < 0 || files.size() == 3)
            break;
        from = at + qsizetype(std::strlen(kPart));
    }
    const QString ini = dir + QStringLiteral("/Strofalin.ini");
    // An empty first part stands for no settings file when the input's length is odd.
    const bool noSettingsFile = files[0].isEmpty() && size % 2 == 1;
    Place(ini, noSettingsFile ? nullptr : &files[0]);
    Place(dir + QStringLiteral("/Query.txt"), files.size() > 1 ? &files[1] : nullptr);
    Place(dir + QStringLiteral("/DataBases.txt"), files.size() > 2 ? &files[2] : nullptr);

    const RestoredSettings first = RestoreSettings(dir);
    // Also reached when Place left some of the files out, so a missing file must not count as a
    // failure.
    FUZZ_CHECK(first.status.ok(), "files that exist are read");
    CheckRestored(first);

    FUZZ_CHECK(SaveSettings(dir, ToSave(first)).ok(), "the settings are saved");
    const RestoredSettings second = RestoreSettings(dir);
    CheckRestored(second);
    // Holds even if the first restore found no settings file: the save has to create one.
    FUZZ_CHECK(second.settingsFileExists, "the save leaves a settings file");
    FUZZ_CHECK(SameOptions(second.options, first.options), "the saved options read back unchanged");
    FUZZ_CHECK(
        second.queryEncoding == first.queryEncoding && second.databasesEncoding == first.databasesEncoding,
        "a list is written back in the encoding it was read in");
    // A lone surrogate has no UTF-8 form; everything else must survive the trip.
    if (!HasSurrogate(first.queryText))
        FUZZ_CHECK(second.queryText == first.queryText, "the query box reads back unchanged");
    // Joining only lets one call look at all the entries; the line feed between them is no
    // surrogate.
    if (!HasSurrogate(first.databases.join(u'\n')))
        FUZZ_CHECK(second.databases == first.databases, "the database list reads back unchanged");
    return 0;
}
