#include "text/ReadTextFile.h"

#include "text/FilePaths.h"
#include "text/Utf8.h"
#include "text/decode.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kDetectWindow = 4000;

QString CodePageName(int codePage)
{
    switch (codePage) {
    case kCp866:
        return QStringLiteral("OEM 866");
    case kMacCyrillic:
        return QStringLiteral("Macintosh");
    case kIso8859_5:
        return QStringLiteral("ISO 8859-5");
    case kKoi8R:
        return QStringLiteral("KOI8-R");
    }
    return QStringLiteral("Windows-1251");
}

// ---- Line normalisation over any sequence of code units --------------------
// unitAt(i) gives unit i of a text that is already cut before its first NUL.

template <typename UnitAt> qsizetype NormalisedLength(qsizetype count, UnitAt unitAt)
{
    qsizetype length = count;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = unitAt(i);
        if (c == u'\r') {
            if (i + 1 < count && unitAt(i + 1) == u'\n')
                ++i;
            else
                ++length;
        } else if (c == u'\n') {
            ++length;
        }
    }
    if (count > 0 && unitAt(count - 1) != u'\r' && unitAt(count - 1) != u'\n')
        length += 2;
    return length;
}

template <typename Out, typename UnitAt> Out* WriteNormalised(qsizetype count, UnitAt unitAt, Out* out)
{
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = unitAt(i);
        if (c == u'\r' || c == u'\n') {
            *out++ = Out('\r');
            *out++ = Out('\n');
            if (c == u'\r' && i + 1 < count && unitAt(i + 1) == u'\n')
                ++i;
        } else {
            *out++ = Out(c);
        }
    }
    if (count > 0 && unitAt(count - 1) != u'\r' && unitAt(count - 1) != u'\n') {
        *out++ = Out('\r');
        *out++ = Out('\n');
    }
    return out;
}

template <typename UnitAt> QString NormalisedText(qsizetype count, UnitAt unitAt)
{
    QString text(NormalisedLength(count, unitAt), Qt::Uninitialized);
    WriteNormalised(count, unitAt, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

qsizetype LengthBeforeNul(const unsigned char* bytes, qsizetype size)
{
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(size));
    return nul ? static_cast<const unsigned char*>(nul) - bytes : size;
}

// ---- UTF-8 -----------------------------------------------------------------

// Decodes UTF-8 (cut before its first NUL) with line normalisation.
// capacity must be at least the decoded, normalised length.
QString NormalisedUtf8(const unsigned char* bytes, qsizetype size, qsizetype capacity)
{
    QString text(capacity, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = bytes[i];
        if (utf8::IsTwoByteSequence(bytes, size, i)) {
            *out++ = char16_t((b & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b >= 0x80) {
            out = utf8::WriteSequence(bytes, size, i, out);
            continue;
        }
        if (b == '\r' || b == '\n') {
            *out++ = u'\r';
            *out++ = u'\n';
            if (b == '\r' && i + 1 < size && bytes[i + 1] == '\n')
                ++i;
        } else {
            *out++ = char16_t(b);
        }
        ++i;
    }
    if (size > 0 && bytes[size - 1] != '\r' && bytes[size - 1] != '\n') {
        *out++ = u'\r';
        *out++ = u'\n';
    }
    text.resize(out - begin);
    return text;
}

// What the reader needs to know of a byte text before decoding it.
struct ByteTextShape {
    qsizetype normalisedLength = 0; // after line normalisation, as UTF-8 or single-byte alike
    qsizetype cyrillicLeads = 0; // bytes 0xD0 and 0xD1
};

// One branch-free pass: CR and LF are ASCII in UTF-8 and in every single-byte
// code page here, so the normalised length is the same for both readings.
ByteTextShape MeasureBytes(const unsigned char* bytes, qsizetype size)
{
    qsizetype lineEndCharacters = 0;
    qsizetype crLfPairs = 0;
    qsizetype leads = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        lineEndCharacters += (b == '\r') | (b == '\n');
        leads += (b & 0xFE) == 0xD0;
    }
    for (qsizetype i = 1; i < size; ++i)
        crLfPairs += (bytes[i] == '\n') & (bytes[i - 1] == '\r');
    ByteTextShape shape;
    // A pair stays as it is; a lone CR or LF gains one character.
    shape.normalisedLength = size + lineEndCharacters - 2 * crLfPairs;
    if (size > 0 && bytes[size - 1] != '\r' && bytes[size - 1] != '\n')
        shape.normalisedLength += 2;
    shape.cyrillicLeads = leads;
    return shape;
}

QString DecodeUtf8(const unsigned char* bytes, qsizetype size)
{
    const qsizetype kept = LengthBeforeNul(bytes, size);
    const qsizetype lineEndsAdded = MeasureBytes(bytes, kept).normalisedLength - kept;
    qsizetype units = 0;
    // Ill-formed text decodes to at most one unit per byte.
    const qsizetype capacity
        = utf8::Measure(bytes, kept, &units) ? units + lineEndsAdded : kept + lineEndsAdded;
    return NormalisedUtf8(bytes, kept, capacity);
}

// ---- UTF-16 ----------------------------------------------------------------

QString DecodeUtf16(const unsigned char* bytes, qsizetype size, bool littleEndian)
{
    const qsizetype total = size / 2; // an odd last byte is ignored
    const auto unitAt = [bytes, littleEndian](qsizetype i) {
        const unsigned char first = bytes[2 * i];
        const unsigned char second = bytes[2 * i + 1];
        return littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
    };
    qsizetype kept = 0;
    while (kept < total && unitAt(kept) != 0)
        ++kept;
    return NormalisedText(kept, unitAt);
}

// ---- Files without a mark --------------------------------------------------

// The byte-share test: bytes 0xD0 and 0xD1 (UTF-8 leads of most Cyrillic
// letters) make up more than a tenth of the line-normalised text.
bool LooksLikeUtf8(const ByteTextShape& shape)
{
    return shape.normalisedLength > 0 && 10 * shape.cyrillicLeads > shape.normalisedLength;
}

int DetectCodePage(const unsigned char* bytes, qsizetype kept)
{
    // The first bytes of the line-normalised text, as detection examines them.
    // Normalisation never shortens, so 4,000 raw bytes always cover them.
    unsigned char window[2 * kDetectWindow + 3];
    const qsizetype rawBytes = std::min<qsizetype>(kept, kDetectWindow);
    const qsizetype written = WriteNormalised(
                                  rawBytes, [bytes](qsizetype i) { return char16_t(bytes[i]); }, window)
        - window;
    window[std::min<qsizetype>(written, kDetectWindow)] = 0;
    return decode().Detect(window);
}

QString DecodeSingleByte(const unsigned char* bytes, qsizetype kept, qsizetype normalisedLength, int codePage)
{
    // Conversion into Windows-1251 and decoding merged into one table.
    const unsigned char* toWindows1251 = decode::MapToWindows1251(codePage);
    std::array<char16_t, 256> toUtf16;
    for (int b = 0; b < 256; ++b)
        toUtf16[b] = decode::Windows1251ToUtf16(toWindows1251[b]);
    QString text(normalisedLength, Qt::Uninitialized);
    WriteNormalised(
        kept, [bytes, &toUtf16](qsizetype i) { return toUtf16[bytes[i]]; },
        reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// Whether bytes with this census read better as UTF-8 than as a single-byte
// code page: many well-formed sequences for each ill-formed one (a sequence
// cut by the end of the text not counted).
bool ReadsAsUtf8(const utf8::Census& census, int wellFormedPerIllFormed)
{
    const qsizetype illFormed = census.illFormed - (census.cutAtEnd ? 1 : 0);
    return census.wellFormed > 0 && census.wellFormed >= wellFormedPerIllFormed * illFormed;
}

QString DecodeUnmarked(const unsigned char* bytes, qsizetype size, QString& encodingName, qsizetype& replaced)
{
    const qsizetype kept = LengthBeforeNul(bytes, size);
    const ByteTextShape shape = MeasureBytes(bytes, kept);
    const qsizetype normalisedLength = shape.normalisedLength;
    qsizetype units = 0;
    if (LooksLikeUtf8(shape)) {
        if (utf8::Measure(bytes, kept, &units)) {
            encodingName = QStringLiteral("UTF-8 without BOM");
            return NormalisedUtf8(bytes, kept, units + normalisedLength - kept);
        }
        // UTF-8 with a few damaged bytes (a stray byte, a letter cut at the
        // end) stays UTF-8, the damage read as U+FFFD; text that mostly is
        // not UTF-8 takes the single-byte path.
        const utf8::Census census = utf8::Count(bytes, kept);
        if (ReadsAsUtf8(census, kUtf8WellFormedPerIllFormed)) {
            encodingName = QStringLiteral("UTF-8 without BOM");
            replaced = census.illFormed;
            return DecodeUtf8(bytes, kept);
        }
    }
    const int codePage = DetectCodePage(bytes, kept);
    encodingName = CodePageName(codePage);
    return DecodeSingleByte(bytes, kept, normalisedLength, codePage);
}

bool StartsWith(const QByteArray& data, const char* mark)
{
    return data.startsWith(QByteArrayView(mark));
}

bool ReadWholeFile(const QString& path, QByteArray& data, QString* error)
{
    if (IsSpecialFile(path)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1»: это не обычный файл")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        data.clear();
        return false;
    }
    return true;
}

} // namespace

QString ReadTextFile::Read(const QString& path, QString* error)
{
    QByteArray data;
    if (!ReadWholeFile(path, data, error))
        return QString();
    QString text = Decode(data);
    if (error)
        error->clear();
    return text;
}

QString ReadTextFile::Decode(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    QString name;
    QString text;
    qsizetype ill = 0;
    if (StartsWith(data, "\xEF\xBB\xBF")) {
        // A mark before text that is not UTF-8 (a mark added to a Windows-1251
        // file) does not make it UTF-8: the bytes after it are detected.
        const utf8::Census census = utf8::Count(bytes + 3, LengthBeforeNul(bytes + 3, size - 3));
        if (census.illFormed == 0 || ReadsAsUtf8(census, kUtf8MarkWellFormedPerIllFormed)) {
            name = QStringLiteral("UTF-8");
            ill = census.illFormed;
            text = DecodeUtf8(bytes + 3, size - 3);
        } else {
            text = DecodeUnmarked(bytes + 3, size - 3, name, ill);
        }
    } else if (StartsWith(data, "\xFF\xFE")) {
        name = QStringLiteral("UCS-2 LE");
        text = DecodeUtf16(bytes + 2, size - 2, true);
    } else if (StartsWith(data, "\xFE\xFF")) {
        name = QStringLiteral("UCS-2 BE");
        text = DecodeUtf16(bytes + 2, size - 2, false);
    } else {
        text = DecodeUnmarked(bytes, size, name, ill);
    }
    encoding = name;
    replaced = ill;
    return text;
}

QString NormaliseLines(const QString& text)
{
    qsizetype kept = text.indexOf(QChar(0));
    if (kept < 0)
        kept = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    return NormalisedText(kept, [units](qsizetype i) { return units[i]; });
}
