// One book reader (BOOK_READER, set by the build) on arbitrary bytes, with
// small limits so that the bounds are reached too.
#include "FuzzCheck.h"
#include "books/EpubReader.h"
#include "books/Fb2Reader.h"
#include "books/OfficeReaders.h"
#include "books/PdfReader.h"
#include "books/RtfReader.h"
#include "books/TextReaders.h"

#include <cstdint>
#include <type_traits>

namespace {

// Plain text comes through the line joiner, which may end without a line end.
constexpr bool kLastLineEnded = !std::is_same_v<BOOK_READER, PlainTextReader>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BookLimits limits;
    limits.entryBytes = 1 << 20;
    limits.bookBytes = 2 << 20;
    limits.depth = 64;
    limits.pages = 16;
    Book book;
    const Status status
        = BOOK_READER().Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits, book);
    if (!status.ok()) {
        FUZZ_CHECK(status.failed() && !status.message().isEmpty(), "a failure says what is wrong");
        return 0;
    }
    const QString& text = book.text;
    FUZZ_CHECK(!book.format.isEmpty(), "a book read names its format");
    FUZZ_CHECK(!kLastLineEnded || text.isEmpty() || text.endsWith(QStringLiteral("\r\n")),
        "the last line of a book is ended");
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r')
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == u'\n', "a CR only ends a line");
        else if (text[i] == u'\n')
            FUZZ_CHECK(i > 0 && text[i - 1] == u'\r', "an LF only ends a line");
    }
    FUZZ_CHECK(!book.title.contains(u'\n') && !book.author.contains(u'\n'), "title and author are one line");
    return 0;
}
