#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// A broken promise ends the run at once, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(                                                                                    \
                stderr, "FUZZ_CHECK failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition);      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

// The reader's promise: no NUL, and every line (the last included) ends with CR LF.
inline bool IsLineNormalised(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            return false;
        if (c == u'\r' && (i + 1 >= n || text[i + 1] != u'\n'))
            return false;
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return false;
    }
    return n == 0 || text.endsWith(QStringLiteral("\r\n"));
}

// A private temporary file path for the targets that go through the file system.
inline QByteArray TempPath(const char* stem)
{
    const char* dir = std::getenv("TMPDIR");
    return QByteArray(dir && *dir ? dir : "/tmp") + "/strofalin-fuzz-" + stem + "-"
        + QByteArray::number(qint64(::getpid()));
}

} // namespace fuzz
