// ReadTextFile::Read on arbitrary file contents, through a temporary file.
#include "FuzzCheck.h"
#include "text/ReadTextFile.h"

#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes each input to a temporary file, reads it back through ReadTextFile and checks the text,
// the encoding name and the count of replaced bytes. Promises that hold for any content are
// checked first. CheckAgainstPlainDecoding then decodes the bytes independently where a leading
// mark or pure ASCII settles the expected result; other content gets the general checks only.
const QStringList kEncodingNames
    = { QStringLiteral("UTF-8"), QStringLiteral("UCS-2 LE"), QStringLiteral("UCS-2 BE"),
          QStringLiteral("UTF-8 without BOM"), QStringLiteral("Windows-1251"), QStringLiteral("OEM 866"),
          QStringLiteral("Macintosh"), QStringLiteral("ISO 8859-5"), QStringLiteral("KOI8-R") };

bool WriteFile(const QByteArray& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // The file is closed even after a short write, and the result of closing counts because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// UTF-16 code units as they stand (unpaired surrogates included), an odd last byte ignored.
QString Utf16Units(const uint8_t* data, size_t size, bool littleEndian)
{
    // The loop must fill every unit, as the string starts uninitialised. Five bytes give two
    // units, from i = 0 and i = 2, and the fifth byte is left out.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit
            = littleEndian ? char16_t(data[i] | (data[i + 1] << 8)) : char16_t((data[i] << 8) | data[i + 1]);
        text[qsizetype(i / 2)] = QChar(unit);
    }
    return text;
}

bool StartsWith(const uint8_t* data, size_t size, const char* mark)
{
    const size_t length = std::strlen(mark);
    // The size test comes first so that memcmp never reads past a short input.
    return size >= length && std::memcmp(data, mark, length) == 0;
}

bool AllAscii(const uint8_t* data, size_t size)
{
    // Empty input counts as ASCII, so an empty file is expected to read as Windows-1251.
    for (size_t i = 0; i < size; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}

void CheckAgainstPlainDecoding(
    const uint8_t* data, size_t size, const ReadTextFile& reader, const QString& text)
{
    if (StartsWith(data, size, "\xEF\xBB\xBF"))
        FUZZ_CHECK(reader.encoding == QStringLiteral("UTF-8") || !reader.encoding.startsWith(u'U'),
            "a UTF-8 mark is recognised, or the text after it is detected as single-byte");
    else if (StartsWith(data, size, "\xFF\xFE"))
        FUZZ_CHECK(reader.encoding == QStringLiteral("UCS-2 LE")
                && text == NormaliseLines(Utf16Units(data + 2, size - 2, true)),
            "UTF-16 LE is taken unit by unit");
    else if (StartsWith(data, size, "\xFE\xFF"))
        FUZZ_CHECK(reader.encoding == QStringLiteral("UCS-2 BE")
                && text == NormaliseLines(Utf16Units(data + 2, size - 2, false)),
            "UTF-16 BE is taken unit by unit");
    else if (AllAscii(data, size))
        FUZZ_CHECK(reader.encoding == QStringLiteral("Windows-1251")
                && text
                    == NormaliseLines(
                        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size))),
            "ASCII without a mark reads as Windows-1251, unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray path = [] {
        // The handler is registered before path is fully constructed, so at exit it runs after
        // path is destroyed. It therefore builds the name again, which comes out the same within
        // one process.
        std::atexit([] { std::remove(fuzz::TempPath("read").constData()); });
        return fuzz::TempPath("read");
    }();
    // A failed write says nothing about the reader, so the input is skipped.
    if (!WriteFile(path, data, size))
        return 0;
    ReadTextFile reader;
    QString error;
    const QString text = reader.Read(QString::fromLocal8Bit(path), &error);
    FUZZ_CHECK(error.isEmpty(), "a readable file reads without error");
    FUZZ_CHECK(kEncodingNames.contains(reader.encoding), "the encoding is one of the nine names");
    FUZZ_CHECK(fuzz::IsLineNormalised(text), "every line ends with CR LF and there is no NUL");
    FUZZ_CHECK(NormaliseLines(text) == text, "normalised text stays as it is");
    FUZZ_CHECK(reader.replaced == 0 || reader.encoding.startsWith(QStringLiteral("UTF-8")),
        "only a text read as UTF-8 has bytes replaced");
    // Not an equality, because the file may hold a properly encoded U+FFFD of its own.
    FUZZ_CHECK(reader.replaced <= text.count(QChar(0xFFFD)), "each replaced part is one U+FFFD");
    CheckAgainstPlainDecoding(data, size, reader, text);
    return 0;
}
