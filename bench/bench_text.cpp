// Reading, cleaning and splitting a large text file: throughput at ~10 MB and
// ~100 MB (a ratio near 1 means linear time) and peak memory as a multiple of
// the file size. The peer is a plain read plus QString::fromUtf8 of the same file.

#include "text/LowerCase.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <time.h>

namespace {

constexpr qint64 kMegabyte = 1000 * 1000;

// A memory figure of this process from /proc/self/status, in bytes.
qint64 StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

qint64 PeakRss()
{
    return StatusBytes("VmHWM:");
}

// Lets the next PeakRss() report the peak from now on; returns the present RSS.
qint64 ResetPeakRss()
{
    malloc_trim(0); // hand freed memory back, so that the present RSS is a fair base
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    return StatusBytes("VmRSS:");
}

// Concatenates the corpus files until the file reaches about the size, each
// piece ending at a line end so that the file stays well-formed UTF-8. Streams,
// so that building it does not raise the peak memory measured later.
bool BuildFile(const QString& path, qint64 size)
{
    const QDir corpus(QStringLiteral(STROFALIN_CORPUS_DIR));
    const QStringList names = corpus.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name);
    QFile out(path);
    if (names.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    for (qsizetype i = 0; out.size() < size; ++i) {
        QFile in(corpus.filePath(names[i % names.size()]));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray piece = in.readAll();
        if (piece.size() > size - out.size())
            piece.truncate(piece.lastIndexOf('\n', size - out.size()) + 1);
        if (piece.isEmpty())
            break;
        out.write(piece);
    }
    return true;
}

// CPU time of this process in seconds: the machine is shared, so wall time
// would measure the neighbours as well.
double CpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

struct Run {
    double seconds = 0; // CPU time
    double wallSeconds = 0;
    qint64 peak = 0; // VmHWM during the run
    qint64 base = 0; // VmRSS when it started
    qint64 sentences = 0;
    qint64 words = 0;
};

// What the indexing job does with one file: read, strip tags, rejoin lines,
// split into sentences, then lower-case and split each sentence into words.
Run Pipeline(const QString& path)
{
    const qint64 base = ResetPeakRss();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = CpuSeconds();
    Run run;
    ReadTextFile reader;
    QString text = reader.Read(path);
    text = StripTags(text, QStringLiteral("<"), QStringLiteral(">"), 1000);
    text = JoinLines(text);
    QStringList sentences;
    run.sentences = SplitSentences(text, sentences, kMaxSentenceLength);
    text.clear();
    QStringList words;
    for (const QString& sentence : sentences)
        run.words += SplitWords(LowerCase(sentence), words, kMaxWordLength);
    run.seconds = CpuSeconds() - cpuStart;
    run.wallSeconds = timer.nsecsElapsed() / 1e9;
    run.peak = PeakRss();
    run.base = base;
    return run;
}

Run Peer(const QString& path)
{
    const qint64 base = ResetPeakRss();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = CpuSeconds();
    QFile file(path);
    Run run;
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        run.words = text.size();
    }
    run.seconds = CpuSeconds() - cpuStart;
    run.wallSeconds = timer.nsecsElapsed() / 1e9;
    run.peak = PeakRss();
    run.base = base;
    return run;
}

Run Best(Run (*measure)(const QString&), const QString& path, int repeats)
{
    Run best = measure(path);
    for (int i = 1; i < repeats; ++i) {
        const Run next = measure(path);
        if (next.seconds < best.seconds)
            best = next;
    }
    return best;
}

} // namespace

int main()
{
    QTemporaryDir directory;
    if (!directory.isValid() || !QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).exists()) {
        std::fprintf(stderr, "needs a temporary folder and the corpus at %s\n", STROFALIN_CORPUS_DIR);
        return 1;
    }
    const qint64 sizes[] = { 10 * kMegabyte, 100 * kMegabyte };
    double throughput[2] = {};
    std::printf("MB/s on CPU time (wall-clock MB/s in brackets); peak/size = (VmHWM - VmRSS at the start of\n"
                "the run) / file size, with the process's VmHWM in MB beside it\n");
    std::printf("%8s %18s %18s %10s %10s %9s %10s %11s %10s\n", "size MB", "text MB/s", "peer MB/s",
        "text/peer", "peak/size", "VmHWM", "peer peak", "sentences", "words");
    for (int i = 0; i < 2; ++i) {
        const QString path = directory.filePath(QStringLiteral("big.txt"));
        if (!BuildFile(path, sizes[i])) {
            std::fprintf(stderr, "cannot build %s\n", qPrintable(path));
            return 1;
        }
        const qint64 fileSize = QFileInfo(path).size();
        const double megabytes = double(fileSize) / kMegabyte;
        const int repeats = i == 0 ? 3 : 2;
        const Run text = Best(Pipeline, path, repeats);
        const Run peer = Best(Peer, path, repeats);
        throughput[i] = megabytes / text.seconds;
        std::printf("%8.1f %8.1f (%7.1f) %8.1f (%7.1f) %10.2f %10.2f %9.0f %10.2f %11lld %10lld\n", megabytes,
            throughput[i], megabytes / text.wallSeconds, megabytes / peer.seconds,
            megabytes / peer.wallSeconds, text.seconds / peer.seconds,
            double(text.peak - text.base) / fileSize, double(text.peak) / kMegabyte,
            double(peer.peak - peer.base) / fileSize, text.sentences, text.words);
        QFile::remove(path);
    }
    std::printf("throughput 10 MB / 100 MB: %.2f (1 = linear)\n", throughput[0] / throughput[1]);
    return 0;
}
