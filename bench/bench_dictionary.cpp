// The word-form dictionary on the real forms.db:
//  - load time of LOAD_WORDS_FORMS against a bare scan of the same statement
//    through the SQLite C library, measured in the same run (target: <= 1.3x).
//    Each round runs the floors and the loader back to back and gives one
//    ratio; on a shared machine the median of the rounds' ratios is the figure
//    to read;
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
    int repeats = 9;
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The timings of one way of reading the table, a run per round.
struct Runs {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(const Timing& run)
    {
        wall.push_back(run.wall);
        cpu.push_back(run.cpu);
    }
};

// Per round, a's time over b's; the median over the rounds.
Timing MedianRatio(const Runs& a, const Runs& b)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (size_t i = 0; i < a.wall.size(); ++i) {
        wall.push_back(a.wall[i] / b.wall[i]);
        cpu.push_back(a.cpu[i] / b.cpu[i]);
    }
    return { Median(wall), Median(cpu) };
}

void PrintRuns(const char* what, const Runs& runs)
{
    std::printf("%-34s %.3f s wall, %.3f s CPU (median of %zu; best %.3f s, %.3f s)\n", what,
        Median(runs.wall), Median(runs.cpu), runs.wall.size(),
        *std::min_element(runs.wall.begin(), runs.wall.end()),
        *std::min_element(runs.cpu.begin(), runs.cpu.end()));
}

// The floor: every row of the loader's statement on a connection opened as
// the loader opens it, each value read as cheaply as the C library allows
// (the ints as ints, the text as stored: no conversion, no copy).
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
        const auto* word = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
        const int bytes = sqlite3_column_bytes(stmt, 1);
        checksum += bytes > 0 ? word[0] + bytes : 0;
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
    Runs bare;
    Runs store;
    Runs loader;
    int64_t rows = 0;
    for (int i = 0; i < args.repeats; ++i) {
        bare.Add(BareScan(args.forms, rows));
        store.Add(ScanAndStore(args.forms, cached));
        WORDS_CHECKER dictionary;
        DictionarySizes sizes = cached;
        loader.Add(Load(args.forms, dictionary, sizes));
    }
    std::printf("%lld rows\n", (long long)rows);
    PrintRuns("bare C-library scan:", bare);
    PrintRuns("bare scan copying into arrays:", store);
    PrintRuns("loader with cached sizes:", loader);
    const Timing ratio = MedianRatio(loader, bare);
    std::printf(
        "load ratio loader / bare scan:   %.2f x wall, %.2f x CPU (median of the rounds; target <= 1.3)\n",
        ratio.wall, ratio.cpu);
    const Timing storeRatio = MedianRatio(loader, store);
    std::printf("loader / scan copying into arrays: %.2f x wall, %.2f x CPU (median of the rounds)\n",
        storeRatio.wall, storeRatio.cpu);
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
