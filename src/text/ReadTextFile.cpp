#include "text/ReadTextFile.h"

#include "text/decode.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr int kDetectWindow = 4000;

// The published Windows-1251 table. Byte 0x98 has no character there and
// becomes U+FFFD, so that it shows up as undecodable rather than vanishing.
constexpr std::array<char16_t, 128> kWindows1251High = { 0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026,
    0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019,
    0x201C, 0x201D, 0x2022, 0x2013, 0x2014, kReplacementCharacter, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C,
    0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404,
    0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414,
    0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E,
    0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F };

char16_t Windows1251ToUtf16(unsigned char b)
{
    return b < 0x80 ? char16_t(b) : kWindows1251High[b - 0x80];
}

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

// What may follow a lead byte: the number of continuation bytes and the range
// of the first one (the well-formed sequences of Unicode table 3-7).
struct Utf8Lead {
    unsigned char continuations = 0; // 0: not a lead byte
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr std::array<Utf8Lead, 256> MakeUtf8Leads()
{
    std::array<Utf8Lead, 256> leads {};
    for (int b = 0xC2; b <= 0xDF; ++b)
        leads[b] = { 1, 0x80, 0xBF };
    for (int b = 0xE0; b <= 0xEF; ++b)
        leads[b] = { 2, 0x80, 0xBF };
    leads[0xE0].low = 0xA0;
    leads[0xED].high = 0x9F;
    for (int b = 0xF0; b <= 0xF4; ++b)
        leads[b] = { 3, 0x80, 0xBF };
    leads[0xF0].low = 0x90;
    leads[0xF4].high = 0x8F;
    return leads;
}

constexpr std::array<Utf8Lead, 256> kUtf8Leads = MakeUtf8Leads();

// Length in bytes of the well-formed sequence at bytes[i], or 0 when the bytes
// there do not form one.
int WellFormedSequenceLength(const unsigned char* bytes, qsizetype size, qsizetype i)
{
    const Utf8Lead lead = kUtf8Leads[bytes[i]];
    if (lead.continuations == 0 || size - i <= lead.continuations)
        return 0;
    if (bytes[i + 1] < lead.low || bytes[i + 1] > lead.high)
        return 0;
    for (int k = 2; k <= lead.continuations; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
    }
    return lead.continuations + 1;
}

bool IsTwoByteSequence(const unsigned char* bytes, qsizetype size, qsizetype i)
{
    return bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80;
}

bool EightAsciiBytes(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Whether the bytes are well-formed UTF-8; if so, *units is their UTF-16 length.
bool MeasureUtf8(const unsigned char* bytes, qsizetype size, qsizetype* units)
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= 8 && EightAsciiBytes(bytes + i)) {
            i += 8;
            count += 8;
            continue;
        }
        if (bytes[i] < 0x80) {
            ++i;
            ++count;
            continue;
        }
        if (IsTwoByteSequence(bytes, size, i)) { // most Cyrillic letters
            i += 2;
            ++count;
            continue;
        }
        const int length = WellFormedSequenceLength(bytes, size, i);
        if (length == 0)
            return false;
        i += length;
        count += length == 4 ? 2 : 1;
    }
    *units = count;
    return true;
}

// Decodes one sequence starting with a byte of 0x80 or above. An ill-formed
// sequence yields U+FFFD for its longest well-formed start (at least one byte).
char16_t* WriteUtf8Sequence(const unsigned char* bytes, qsizetype size, qsizetype& i, char16_t* out)
{
    const Utf8Lead lead = kUtf8Leads[bytes[i]];
    static constexpr unsigned char kLeadMask[4] = { 0, 0x1F, 0x0F, 0x07 };
    char32_t code = bytes[i] & kLeadMask[lead.continuations];
    qsizetype j = i + 1;
    for (int k = 0; k < lead.continuations; ++k, ++j) {
        const unsigned char low = k == 0 ? lead.low : 0x80;
        const unsigned char high = k == 0 ? lead.high : 0xBF;
        if (j >= size || bytes[j] < low || bytes[j] > high) {
            i = j;
            *out++ = kReplacementCharacter;
            return out;
        }
        code = (code << 6) | (bytes[j] & 0x3F);
    }
    i = j;
    if (lead.continuations == 0) {
        *out++ = kReplacementCharacter;
    } else if (code >= 0x10000) {
        *out++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
        *out++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        *out++ = char16_t(code);
    }
    return out;
}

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
        if (IsTwoByteSequence(bytes, size, i)) {
            *out++ = char16_t((b & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b >= 0x80) {
            out = WriteUtf8Sequence(bytes, size, i, out);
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
        = MeasureUtf8(bytes, kept, &units) ? units + lineEndsAdded : kept + lineEndsAdded;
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
        toUtf16[b] = Windows1251ToUtf16(toWindows1251[b]);
    QString text(normalisedLength, Qt::Uninitialized);
    WriteNormalised(
        kept, [bytes, &toUtf16](qsizetype i) { return toUtf16[bytes[i]]; },
        reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString DecodeUnmarked(const unsigned char* bytes, qsizetype size, QString& encodingName)
{
    const qsizetype kept = LengthBeforeNul(bytes, size);
    const ByteTextShape shape = MeasureBytes(bytes, kept);
    const qsizetype normalisedLength = shape.normalisedLength;
    qsizetype units = 0;
    // Text that passes the share test but is not well-formed UTF-8 would be
    // lost; it takes the single-byte path instead.
    if (LooksLikeUtf8(shape) && MeasureUtf8(bytes, kept, &units)) {
        encodingName = QStringLiteral("UTF-8 without BOM");
        return NormalisedUtf8(bytes, kept, units + normalisedLength - kept);
    }
    const int codePage = DetectCodePage(bytes, kept);
    encodingName = CodePageName(codePage);
    return DecodeSingleByte(bytes, kept, normalisedLength, codePage);
}

bool StartsWith(const QByteArray& data, const char* mark)
{
    return data.startsWith(QByteArrayView(mark));
}

// Opening a named pipe or a device would block or never end; only regular
// files (or links to them) are read.
bool IsSpecialFile(const QString& path)
{
    std::error_code code;
    const auto status = std::filesystem::status(path.toStdU16String(), code);
    return !code && status.type() != std::filesystem::file_type::regular
        && status.type() != std::filesystem::file_type::directory
        && status.type() != std::filesystem::file_type::not_found;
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

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    QString name;
    QString text;
    if (StartsWith(data, "\xEF\xBB\xBF")) {
        name = QStringLiteral("UTF-8");
        text = DecodeUtf8(bytes + 3, size - 3);
    } else if (StartsWith(data, "\xFF\xFE")) {
        name = QStringLiteral("UCS-2 LE");
        text = DecodeUtf16(bytes + 2, size - 2, true);
    } else if (StartsWith(data, "\xFE\xFF")) {
        name = QStringLiteral("UCS-2 BE");
        text = DecodeUtf16(bytes + 2, size - 2, false);
    } else {
        text = DecodeUnmarked(bytes, size, name);
    }
    encoding = name;
    if (error)
        error->clear();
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
