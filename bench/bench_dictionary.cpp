// The word-form dictionary on the real forms.db:
//  - load time of LOAD_WORDS_FORMS against a bare scan of the same statement
//    through the SQLite C library, measured in the same run (target: <= 1.3x);
//  - heap held by the filled dictionary against 12 bytes per entry plus 2 per
//    code unit (target: within 5 %);
//  - Find lookups per second over the words of a real text.
//
//   bench_dictionary [--forms forms.db] [--corpus DIR] [--repeats N]
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sqlite3.h>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct BenchArguments {
    QString forms = QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db");
    QString corpus = QStringLiteral(STROFALIN_CORPUS_DIR);
    int repeats = 5;
};

BenchArguments ParseArguments(const QStringList& arguments)
{
    BenchArguments result;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--forms"))
            result.forms = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--corpus"))
            result.corpus = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--repeats"))
            result.repeats = std::max(1, arguments[i + 1].toInt());
    }
    return result;
}

// Wall-clock and CPU seconds (all threads of the process) of one run. Other
// work on a shared machine inflates the first, hardly the second.
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

double CpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

class Stopwatch {
public:
    Stopwatch()
        : cpu_(CpuSeconds())
    {
        timer_.start();
    }
    Timing Elapsed() const { return { timer_.nsecsElapsed() / 1e9, CpuSeconds() - cpu_ }; }

private:
    QElapsedTimer timer_;
    double cpu_;
};

void KeepBest(Timing& best, const Timing& run)
{
    best.wall = std::min(best.wall, run.wall);
    best.cpu = std::min(best.cpu, run.cpu);
}

// The floor: every row of the loader's statement, read as cheaply as the C
// library allows (the text as stored: no conversion, no copy).
Timing BareScan(const QString& path, int64_t& rows)
{
    const Stopwatch stopwatch;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select id,word,initform_id from forms order by word ", -1, &stmt, nullptr);
    rows = 0;
    int64_t checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        checksum += sqlite3_column_int(stmt, 0) + sqlite3_column_int(stmt, 2);
        checksum += static_cast<const char*>(sqlite3_column_blob(stmt, 1))[0] + sqlite3_column_bytes(stmt, 1);
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const Timing timing = stopwatch.Elapsed();
    if (checksum == 42)
        std::puts("");
    return timing;
}

// A second floor: the bare scan that also copies every row, as stored, into
// arrays allocated like the dictionary's; what any loader has to pay.
Timing ScanAndStore(const QString& path, const DictionarySizes& sizes)
{
    const Stopwatch stopwatch;
    WORDS_CHECKER arrays;
    arrays.Allocate(sizes.WordFormCount, sizes.WordFormTextSize);
    auto* text = reinterpret_cast<char*>(arrays.text.get());
    const size_t textBytes = size_t(sizes.WordFormTextSize) * 2;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select id,word,initform_id from forms order by word ", -1, &stmt, nullptr);
    int32_t row = 0;
    size_t used = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW && row < sizes.WordFormCount) {
        const void* word = sqlite3_column_blob(stmt, 1);
        const size_t bytes = size_t(sqlite3_column_bytes(stmt, 1));
        if (used + bytes + 2 > textBytes)
            break;
        arrays.ids[row] = sqlite3_column_int(stmt, 0);
        arrays.initform_ids[row] = sqlite3_column_int(stmt, 2);
        arrays.offsets[row] = int32_t(used / 2);
        if (bytes)
            std::memcpy(text + used, word, bytes);
        used += bytes + 2;
        ++row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return stopwatch.Elapsed();
}

Timing Load(const QString& path, WORDS_CHECKER& dictionary, DictionarySizes& sizes)
{
    const Stopwatch stopwatch;
    LOAD_WORDS_FORMS loader(dictionary, sizes, path, nullptr);
    loader.start();
    loader.wait();
    const Timing timing = stopwatch.Elapsed();
    if (loader.state() != LOAD_WORDS_FORMS::State::Loaded) {
        std::fprintf(stderr, "loader failed: %s\n", loader.failureReason().toUtf8().constData());
        std::exit(1);
    }
    return timing;
}

// Bytes the C heap has handed out, small blocks and mapped ones.
int64_t HeapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
#else
    return -1;
#endif
}

void MeasureLoad(const BenchArguments& args)
{
    DictionarySizes cached;
    {
        WORDS_CHECKER warmUp; // page cache warm, sizes counted once as on a first start
        const Timing firstStart = Load(args.forms, warmUp, cached);
        std::printf("first start (count + load): %.3f s wall, %.3f s CPU; %d entries, %d code units\n",
            firstStart.wall, firstStart.cpu, cached.WordFormCount, cached.WordFormTextSize);
    }
    Timing bare;
    Timing loader;
    Timing store;
    int64_t rows = 0;
    for (int i = 0; i < args.repeats; ++i) {
        KeepBest(bare, BareScan(args.forms, rows));
        KeepBest(store, ScanAndStore(args.forms, cached));
        WORDS_CHECKER dictionary;
        DictionarySizes sizes = cached;
        KeepBest(loader, Load(args.forms, dictionary, sizes));
    }
    std::printf("bare C-library scan of %lld rows: %.3f s wall, %.3f s CPU (best of %d)\n", (long long)rows,
        bare.wall, bare.cpu, args.repeats);
    std::printf("bare scan copying into arrays:   %.3f s wall, %.3f s CPU (best of %d)\n", store.wall,
        store.cpu, args.repeats);
    std::printf("loader with cached sizes:        %.3f s wall, %.3f s CPU (best of %d)\n", loader.wall,
        loader.cpu, args.repeats);
    std::printf("load ratio loader / bare scan:   %.2f x wall, %.2f x CPU (target <= 1.3)\n",
        loader.wall / bare.wall, loader.cpu / bare.cpu);
    std::printf("loader / scan copying into arrays: %.2f x wall, %.2f x CPU\n", loader.wall / store.wall,
        loader.cpu / store.cpu);
}

void MeasureMemory(const BenchArguments& args, WORDS_CHECKER& dictionary)
{
    const int64_t before = HeapInUse();
    DictionarySizes sizes;
    Load(args.forms, dictionary, sizes);
    const int64_t after = HeapInUse();
    const double formula = 12.0 * dictionary.count + 2.0 * dictionary.used;
    std::printf("dictionary: %d entries, %d code units; 12 B/entry + 2 B/unit = %.1f MB\n", dictionary.count,
        dictionary.used, formula / 1e6);
    if (before >= 0)
        std::printf("heap held after loading: %.1f MB, %.2f %% off the formula (target within 5 %%)\n",
            (after - before) / 1e6, 100.0 * ((after - before) - formula) / formula);
}

std::vector<QString> CorpusWords(const QString& folder)
{
    std::vector<QString> words;
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList split;
        SplitWords(LowerCase(QString::fromUtf8(file.readAll())), split, kMaxWordLength);
        words.insert(words.end(), split.begin(), split.end());
    }
    return words;
}

void MeasureFind(const BenchArguments& args, const WORDS_CHECKER& dictionary)
{
    const std::vector<QString> words = CorpusWords(args.corpus);
    if (words.empty()) {
        std::printf("no corpus words in %s; Find not measured\n", args.corpus.toUtf8().constData());
        return;
    }
    int64_t found = 0;
    int64_t lookups = 0;
    int64_t checksum = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        for (const QString& word : words) {
            int32_t id = 0;
            int32_t initformId = 0;
            if (dictionary.Find(word, id, initformId)) {
                ++found;
                checksum += id;
            }
        }
        lookups += int64_t(words.size());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("Find over %zu corpus words: %.2f M lookups/s, %.1f %% found (checksum %lld)\n", words.size(),
        lookups / seconds / 1e6, 100.0 * found / lookups, (long long)checksum % 1000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchArguments args = ParseArguments(app.arguments());
    if (!QFile::exists(args.forms)) {
        std::fprintf(stderr, "no forms.db at %s\n", args.forms.toUtf8().constData());
        return 1;
    }
    MeasureLoad(args);
    WORDS_CHECKER dictionary;
    MeasureMemory(args, dictionary);
    MeasureFind(args, dictionary);
    return 0;
}
