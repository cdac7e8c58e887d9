/*
 * Reads and writes the settings file in profile format, and the query text and database list as
 * whole text files, keeping track of each file's encoding. A byte order mark picks the encoding on
 * reading, and EncodeText puts it back on writing. Nothing is cached: every profile read parses
 * the file again, and every profile write loads it, sets one key through SetKey and replaces the
 * whole file. RestoreSettings reports the encodings it found and SaveSettings writes with those it
 * is given, so the caller has to carry them across.
 */
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>
#include <optional>

namespace {

QString FileIn(const QString& dir, const char* name)
{
    return dir + QDir::separator() + QString::fromLatin1(name);
}

QString CannotCreateMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

// ---- Encodings -------------------------------------------------------------

SavedTextEncoding EncodingFromMark(const QByteArray& bytes, qsizetype& markLength)
{
    // Only the mark is looked at, never the text itself: a file without one, an empty file
    // included, counts as System with a mark length of 0.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        markLength = 3;
        return SavedTextEncoding::Utf8Bom;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        markLength = 2;
        return SavedTextEncoding::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        markLength = 2;
        return SavedTextEncoding::Utf16BE;
    }
    markLength = 0;
    return SavedTextEncoding::System;
}

QStringConverter::Encoding ConverterFor(SavedTextEncoding encoding)
{
    switch (encoding) {
    case SavedTextEncoding::Utf8Bom:
        return QStringConverter::Utf8;
    case SavedTextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case SavedTextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case SavedTextEncoding::System:
        break;
    }
    return QStringConverter::System;
}

QByteArray EncodeText(const QString& text, SavedTextEncoding encoding)
{
    QStringEncoder encoder(ConverterFor(encoding),
        encoding == SavedTextEncoding::System ? QStringConverter::Flag::Default
                                              : QStringConverter::Flag::WriteBom);
    QByteArray bytes = encoder.encode(text);
    // The UTF-8 encoder writes its mark only before some text; an emptied file
    // keeps the mark all the same, so the next start reads it as before.
    if (bytes.isEmpty() && encoding == SavedTextEncoding::Utf8Bom)
        bytes = QByteArray("\xEF\xBB\xBF", 3);
    return bytes;
}

// The steps run in order and stop at the first that fails. Until commit the bytes sit in a
// temporary file, so a failure leaves the old file whole.
Status WriteBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::Failed(CannotCreateMessage(path, file.errorString()));
    return Status::Ok();
}

// ---- Profile file ----------------------------------------------------------

// One line of the profile file with its own line break kept, so that a write
// changes nothing but the line it is about.
struct ProfileLine {
    QString text;
    QString lineBreak;
};

struct ProfileDocument {
    QList<ProfileLine> lines;
    SavedTextEncoding encoding = SavedTextEncoding::System;
};

// The text a, CRLF, b gives two lines, the second with an empty break; a break at the very end
// starts no further line.
QList<ProfileLine> SplitKeepingBreaks(const QString& text)
{
    QList<ProfileLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype breakLength = (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        lines.append({ text.mid(start, i - start), text.mid(i, breakLength) });
        // The loop adds one more, which steps over the LF of a CRLF pair; otherwise it would count
        // as a second, empty line.
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.append({ text.mid(start), QString() });
    return lines;
}

// False both for a missing and for an unreadable file. ReadString treats them alike, but
// WriteString checks for existence first, since only a missing file may be started anew.
bool LoadProfile(const QString& path, ProfileDocument& document)
{
    SavedText saved;
    if (!QFileInfo::exists(path) || !ReadSavedText(path, saved).ok())
        return false;
    document.lines = SplitKeepingBreaks(saved.text);
    document.encoding = saved.encoding;
    return true;
}

// Gives the name of a header line, or nothing for other lines. Text after the bracket is ignored
// and a missing closing bracket is accepted: "[ Result ] x" and "[Result" both give Result.
std::optional<QString> SectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

// A line starting with a semicolon is a comment even if it holds an equals sign. The name ends at
// the first equals sign, so "Before = 3" gives Before.
std::optional<QString> KeyName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u';'))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return trimmed.left(equals).trimmed();
}

// Expects a line KeyName accepted. The value starts after the first equals sign, so it may hold
// more of them. Trimming comes before the quotes are taken off, which keeps blanks inside the
// quotes.
QString ValueOf(const QString& line)
{
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // A value in matching quotes is read without them, as the profile service does.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The line range [first, end) of the first section of that name; first is the
// header line, or -1 when there is none.
struct SectionRange {
    qsizetype header = -1;
    qsizetype end = -1;
};

// The section ends at the next header of any name, or at the end of the file. A later section of
// the same name is therefore never searched.
SectionRange FindSection(const ProfileDocument& document, const QString& section)
{
    SectionRange range;
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const auto name = SectionName(document.lines[i].text);
        if (!name)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(*name, section))
            range.header = i;
    }
    if (range.header >= 0)
        range.end = document.lines.size();
    return range;
}

// Gives the index in the whole document of the first match, so of two equal keys the earlier one
// is read and written. A range without a header yields -1, as its end lies before its start.
qsizetype FindKey(const ProfileDocument& document, const SectionRange& range, const QString& key)
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const auto name = KeyName(document.lines[i].text);
        if (name && SameName(*name, key))
            return i;
    }
    return -1;
}

// An unended last line would swallow the break of the blank line SetKey adds next, and the new
// header would follow without a gap.
void EnsureLastLineEnded(ProfileDocument& document)
{
    if (!document.lines.isEmpty() && document.lines.back().lineBreak.isEmpty())
        document.lines.back().lineBreak = QStringLiteral("\r\n");
}

// The value goes in as it is, so it must hold no line break: the rest would be read as a line of
// its own.
void SetKey(ProfileDocument& document, const QString& section, const QString& key, const QString& value)
{
    const QString keyLine = key + u'=' + value;
    const SectionRange range = FindSection(document, section);
    if (range.header < 0) {
        EnsureLastLineEnded(document);
        if (!document.lines.isEmpty())
            document.lines.append({ QString(), QStringLiteral("\r\n") });
        document.lines.append({ u'[' + section + u']', QStringLiteral("\r\n") });
        document.lines.append({ keyLine, QStringLiteral("\r\n") });
        return;
    }
    const qsizetype existing = FindKey(document, range, key);
    if (existing >= 0) {
        document.lines[existing].text = keyLine;
        return;
    }
    // New keys go after the section's last non-blank line, before any blank lines that part it from the next.
    qsizetype insertAt = range.end;
    // With the header at 4, a key at 5, a blank line at 6 and the next header at 7, insertAt goes
    // from 7 to 6. It stops right after the header at the latest, so insertAt - 1 stays a valid
    // index.
    while (insertAt - 1 > range.header && document.lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    if (document.lines[insertAt - 1].lineBreak.isEmpty())
        document.lines[insertAt - 1].lineBreak = QStringLiteral("\r\n");
    document.lines.insert(insertAt, { keyLine, QStringLiteral("\r\n") });
}

QString JoinLines(const ProfileDocument& document)
{
    QString text;
    for (const ProfileLine& line : document.lines)
        text += line.text + line.lineBreak;
    return text;
}

} // namespace

namespace Profile {

// The whole text must be a number, with a sign and 0x allowed in front; anything else, such as "12
// px" or an empty text, gives def rather than a partial value.
int32_t ParseInt(const QString& text, int32_t def)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    const bool hex = s.size() > 2 && s.front() == u'0' && (s.at(1) == u'x' || s.at(1) == u'X');
    if (hex)
        s = s.mid(2);
    if (s.isEmpty())
        return def;
    const int base = hex ? 16 : 10;
    uint64_t magnitude = 0;
    for (const QChar c : s) {
        // 99 is above both bases, so one comparison rejects other characters and, in decimal, the
        // letters a to f. Digits of other scripts are kept out by the ASCII test.
        const int digit = QChar::isDigit(c.unicode()) && c.unicode() < 128 ? c.unicode() - '0'
            : (c.toLower() >= u'a' && c.toLower() <= u'f')                 ? c.toLower().unicode() - 'a' + 10
                                                                           : 99;
        if (digit >= base)
            return def;
        magnitude = magnitude * base + digit;
        // Checked at every digit, so the 64-bit product cannot overflow however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return def;
    }
    if (hex) {
        // Eight hexadecimal digits may fill all 32 bits, as the profile service allows.
        const auto bits = static_cast<uint32_t>(magnitude);
        // The bits are taken as they stand: 0xFFFFFFFF gives -1, and -0x1 gives the same through
        // unsigned wraparound.
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 gives def. The
    // negation is done in 64 bits because that magnitude does not fit a signed 32-bit number.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return def;
    return static_cast<int32_t>(
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

QString ReadString(
    const QString& file, const QString& section, const QString& key, const QString& def, bool* found)
{
    if (found)
        *found = false;
    ProfileDocument document;
    if (!LoadProfile(file, document))
        return def;
    const SectionRange range = FindSection(document, section);
    if (range.header < 0)
        return def;
    const qsizetype line = FindKey(document, range, key);
    if (line < 0)
        return def;
    if (found)
        *found = true;
    return ValueOf(document.lines[line].text);
}

int32_t ReadInt(const QString& file, const QString& section, const QString& key, int32_t def)
{
    bool found = false;
    const QString text = ReadString(file, section, key, QString(), &found);
    return found ? ParseInt(text, def) : def;
}

Status WriteString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    ProfileDocument document;
    // A missing file starts as an empty document in System encoding. An existing one that cannot
    // be read stops the write, which would otherwise replace its contents with the one key.
    if (QFileInfo::exists(file) && !LoadProfile(file, document))
        return Status::Failed(
            QStringLiteral("Не удаётся прочитать файл настроек \"%1\".").arg(QDir::toNativeSeparators(file)));
    SetKey(document, section, key, value);
    const Status written = WriteBytes(file, EncodeText(JoinLines(document), document.encoding));
    if (written.ok())
        return written;
    return Status::Failed(QStringLiteral("Не удаётся записать файл настроек \"%1\".\n%2")
                              .arg(QDir::toNativeSeparators(file), written.message()));
}

} // namespace Profile

// On failure out stays as it was, so callers pass a fresh one.
Status ReadSavedText(const QString& path, SavedText& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Failed(QStringLiteral("Не удаётся открыть файл \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    qsizetype markLength = 0;
    out.encoding = EncodingFromMark(bytes, markLength);
    QStringDecoder decoder(ConverterFor(out.encoding), QStringConverter::Flag::Stateless);
    out.text = decoder.decode(QByteArrayView(bytes).sliced(markLength));
    return Status::Ok();
}

Status WriteSavedText(const QString& path, const QString& text, SavedTextEncoding encoding)
{
    return WriteBytes(path, EncodeText(text, encoding));
}

QString QueryBoxTextFromFile(const QString& fileText)
{
    QString text = fileText;
    // CRLF goes first; replacing the lone CR first would turn each pair into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString QueryBoxTextToFile(const QString& boxText)
{
    QString text = boxText;
    // Expects line feeds alone, as QueryBoxTextFromFile gives; a CRLF already in the text would
    // gain a second CR.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QStringList DatabaseListFromFile(const QString& fileText)
{
    QString text = QueryBoxTextFromFile(fileText);
    // Splitting an empty text would give one empty entry, not an empty list.
    if (text.isEmpty())
        return {};
    // One final break ends the last entry and starts none; further ones are empty entries and are
    // kept.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QString DatabaseListToFile(const QStringList& entries)
{
    QString text;
    for (const QString& entry : entries)
        text += entry + QStringLiteral("\r\n");
    return text;
}

// Without a settings file the options keep their defaults; with one, a missing or malformed key
// gives 0. A text file that is absent is told apart from one that cannot be read: only the latter
// sets the unreadable flag and a failed status.
RestoredSettings RestoreSettings(const QString& programDir)
{
    RestoredSettings restored;
    const QString ini = FileIn(programDir, kSettingsFileName);
    restored.settingsFileExists = QFileInfo::exists(ini);
    if (restored.settingsFileExists) {
        StoredOptions& o = restored.options;
        o.before = Profile::ReadInt(ini, "Result", "Before", 0);
        o.after = Profile::ReadInt(ini, "Result", "After", 0);
        o.limit = Profile::ReadInt(ini, "Result", "Limit", 0);
        o.exact = Profile::ReadInt(ini, "Result", "ExactForms", 0) != 0;
        o.limitValue = Profile::ReadInt(ini, "Result", "LimitValue", 0);
        o.sample = Profile::ReadInt(ini, "Result", "Sample", 0);
        o.sizes.WordFormCount = Profile::ReadInt(ini, "WordForms", "Items", 0);
        o.sizes.WordFormTextSize = Profile::ReadInt(ini, "WordForms", "Size", 0);
    }

    SavedText saved;
    const QString query = FileIn(programDir, kQueryFileName);
    if (QFileInfo::exists(query)) {
        const Status read = ReadSavedText(query, saved);
        restored.hasQuery = read.ok();
        if (!read.ok())
            restored.status = read;
        restored.queryUnreadable = !restored.hasQuery;
        restored.queryText = QueryBoxTextFromFile(saved.text);
        restored.queryEncoding = saved.encoding;
    }
    const QString databases = FileIn(programDir, kDatabasesFileName);
    if (QFileInfo::exists(databases)) {
        // ReadSavedText leaves its target alone on failure, so without this reset an unreadable
        // list would be filled from the query text.
        saved = SavedText();
        const Status read = ReadSavedText(databases, saved);
        restored.hasDatabases = read.ok();
        if (!read.ok())
            restored.status = read;
        restored.databasesUnreadable = !restored.hasDatabases;
        restored.databases = DatabaseListFromFile(saved.text);
        restored.databasesEncoding = saved.encoding;
    }
    return restored;
}

bool ReadBuildFlag(const QString& programDir, const char* key)
{
    // Any number but 0 counts as on; a missing file, a missing key or a malformed number counts as
    // off.
    return Profile::ReadInt(FileIn(programDir, kSettingsFileName), "Build", key, 0) != 0;
}

Status SaveBuildFlag(const QString& programDir, const char* key, bool on)
{
    return Profile::WriteString(
        FileIn(programDir, kSettingsFileName), "Build", key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ReadLastDatabaseFolder(const QString& programDir)
{
    return Profile::ReadString(FileIn(programDir, kSettingsFileName), "Databases", "LastFolder", QString());
}

Status SaveLastDatabaseFolder(const QString& programDir, const QString& databasePath)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    // A line break would end the key's line; such a folder is simply not remembered.
    if (folder.contains(u'\r') || folder.contains(u'\n'))
        return Status::Ok();
    // In quotes, which reading takes off, so that blanks at either end stay part of the name.
    return Profile::WriteString(
        FileIn(programDir, kSettingsFileName), "Databases", "LastFolder", u'"' + folder + u'"');
}

// Each of the eight keys is a complete rewrite of the settings file, and the first failure ends
// the save: what was written before stays, and the later files are not touched.
Status SaveSettings(const QString& programDir, const SettingsToSave& settings)
{
    const QString ini = FileIn(programDir, kSettingsFileName);
    const StoredOptions& o = settings.options;
    const struct {
        const char* section;
        const char* key;
        QString value;
    } keys[] = {
        { "Result", "Before", QString::number(o.before) },
        { "Result", "After", QString::number(o.after) },
        { "Result", "Limit", QString::number(o.limit) },
        { "Result", "ExactForms", o.exact ? QStringLiteral("1") : QStringLiteral("0") },
        { "Result", "LimitValue", QString::number(o.limitValue) },
        { "Result", "Sample", QString::number(o.sample) },
        { "WordForms", "Items", QString::number(o.sizes.WordFormCount) },
        { "WordForms", "Size", QString::number(o.sizes.WordFormTextSize) },
    };
    for (const auto& k : keys) {
        const Status written = Profile::WriteString(ini, k.section, k.key, k.value);
        if (!written.ok())
            return written;
    }
    if (!settings.keepQueryFile) {
        const Status written = WriteSavedText(FileIn(programDir, kQueryFileName),
            QueryBoxTextToFile(settings.queryText), settings.queryEncoding);
        if (!written.ok())
            return written;
    }
    if (!settings.keepDatabasesFile)
        return WriteSavedText(FileIn(programDir, kDatabasesFileName), DatabaseListToFile(settings.databases),
            settings.databasesEncoding);
    return Status::Ok();
}
