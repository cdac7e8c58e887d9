// Reading each book format against reading plain text of the same words: the
// books pandoc wrote from one Russian text and the PDF LibreOffice set from it
// (tests/books/fixtures), each read from memory over and over for about half a
// second. Reported as the time per read relative to the plain text's, measured
// in the same run.

#include "books/ReadBook.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

const QString kFixtures = QStringLiteral(STROFALIN_SOURCE_DIR "/tests/books/fixtures/");

// Seconds per read of the file's bytes by the reader its content calls for.
double SecondsPerRead(const QString& name, qsizetype& characters)
{
    QFile file(kFixtures + name);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    const BookReader* reader = ReaderFor(data, name, nullptr);
    if (!reader)
        return -1;
    QElapsedTimer timer;
    timer.start();
    int reads = 0;
    do {
        Book book;
        if (!reader->Read(data, {}, book).ok())
            return -1;
        characters = book.text.size();
        ++reads;
    } while (timer.nsecsElapsed() < 500'000'000);
    return timer.nsecsElapsed() / 1e9 / reads;
}

} // namespace

int main()
{
    qsizetype plainCharacters = 0;
    const double plain = SecondsPerRead(QStringLiteral("dubrovsky.txt"), plainCharacters);
    if (plain <= 0) {
        std::fprintf(stderr, "bench_books: cannot read the fixtures in %s\n", qPrintable(kFixtures));
        return 1;
    }
    std::printf("%-22s %10s %12s %14s\n", "file", "ms/read", "characters", "time / plain");
    std::printf("%-22s %10.3f %12lld %14.2f\n", "dubrovsky.txt", plain * 1e3,
        static_cast<long long>(plainCharacters), 1.0);
    for (const char* name : { "dubrovsky.fb2", "dubrovsky-cp1251.fb2", "dubrovsky.fb2.zip", "dubrovsky.epub",
             "dubrovsky.docx", "dubrovsky.odt", "dubrovsky.html", "dubrovsky.rtf", "dubrovsky.pdf" }) {
        qsizetype characters = 0;
        const double seconds = SecondsPerRead(QString::fromUtf8(name), characters);
        if (seconds <= 0) {
            std::printf("%-22s failed\n", name);
            continue;
        }
        std::printf("%-22s %10.3f %12lld %14.2f\n", name, seconds * 1e3, static_cast<long long>(characters),
            seconds / plain);
    }
    return 0;
}
