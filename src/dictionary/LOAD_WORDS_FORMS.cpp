#include "dictionary/LOAD_WORDS_FORMS.h"

#include "common/CountText.h"
#include "dictionary/FormsFormat.h"
#include "dictionary/WORDS_CHECKER.h"
#include "text/Utf8.h"

#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <numeric>
#include <sqlite3.h>
#include <string_view>
#include <vector>

Q_LOGGING_CATEGORY(lcDictionary, "strofalin.dictionary")

namespace {

const char kCountStatement[] = "select word from forms";
const char kLoadStatement[] = "select id,word,initform_id from forms order by word ";
const char kMetaStatement[] = "select key, value from meta";

// How often the loops look for a stop request (the owner is going away).
constexpr int kInterruptionCheckRows = 1 << 16;

const char kWaitingText[] = "Подождите несколько секунд, пока загрузятся все словоформы";

QString FailureText(const QString& reason)
{
    return QStringLiteral("Словарь не загружен: ") + reason;
}

// How forms.db stores its text. The converter writes UTF-16 big-endian, whose
// binary order is the ordinal order Find needs; any encoding is read right.
enum class StoredText { Utf8, Utf16le, Utf16be };

// forms.db, opened read-only (so never created) and without the connection
// mutex: only the loader's thread uses it, and locking on every column read
// cost a third of the load time.
class FormsConnection {
public:
    ~FormsConnection() { sqlite3_close(db_); }
    bool Open(const QString& path)
    {
        const int rc = sqlite3_open_v2(
            path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        // The first read also tells a file that is not a database.
        QByteArray encoding;
        QByteArray version;
        if (!ReadPragma("pragma encoding", encoding) || !ReadPragma("pragma user_version", version))
            return false;
        if (encoding == "UTF-16le")
            storedText_ = StoredText::Utf16le;
        else if (encoding == "UTF-16be")
            storedText_ = StoredText::Utf16be;
        formatVersion_ = version.toLongLong();
        return true;
    }
    sqlite3* handle() const { return db_; }
    StoredText storedText() const { return storedText_; }
    // The converter's stamp of the file's layout; 0 when the file has none.
    int64_t formatVersion() const { return formatVersion_; }
    // The table meta's version keys; empty fields when there is no such table.
    bool ReadVersion(DictionaryVersion& version)
    {
        version = DictionaryVersion();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, kMetaStatement, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return true; // no table meta: a file from before it had one
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString key
                = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            const QString value
                = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            if (key == QLatin1String("source"))
                version.source = value;
            else if (key == QLatin1String("source_version"))
                version.sourceVersion = value;
            else if (key == QLatin1String("content_version"))
                version.contentVersion = value;
        }
        if (rc != SQLITE_DONE)
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        return error_.isEmpty();
    }
    const QString& error() const { return error_; }

private:
    bool ReadPragma(const char* sql, QByteArray& value)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        return error_.isEmpty();
    }

    sqlite3* db_ = nullptr;
    StoredText storedText_ = StoredText::Utf8;
    int64_t formatVersion_ = 0;
    QString error_;
};

// A layout this program does not know would be misread: refuse it. An
// unstamped file (0) has the layout of format 1.
// Cached sizes that no file of this size can need are stale (a hand edit, a
// damaged settings file): every row of forms takes some bytes of the file, and
// every stored unit of a word at least one, terminators included. Trusting
// them would ask for tens of GiB at every start.
bool SizesFitFile(const DictionarySizes& sizes, qint64 fileSize)
{
    return sizes.WordFormCount <= fileSize / 4 && sizes.WordFormTextSize <= fileSize * 2;
}

// Allocates the dictionary for the sizes; an allocation that fails becomes the
// failed state with its reason instead of ending the program.
Status Allocate(WORDS_CHECKER& dictionary, const DictionarySizes& sizes)
{
    try {
        dictionary.Allocate(sizes.WordFormCount, sizes.WordFormTextSize);
    } catch (const std::bad_alloc&) {
        dictionary.Allocate(0, 0);
        const qint64 megabytes
            = (qint64(sizes.WordFormCount) * 12 + qint64(sizes.WordFormTextSize) * 2) / (1024 * 1024);
        return Status::Failed(
            QStringLiteral("не хватает памяти для словаря (нужно около %1 МБ)").arg(megabytes));
    }
    return Status::Ok();
}

Status CheckFormat(const FormsConnection& db, const QString& path)
{
    const int64_t version = db.formatVersion();
    if (version == 0 || version == kFormsFormatVersion)
        return Status::Ok();
    return Status::Failed(
        QStringLiteral("файл %1 имеет неизвестный формат %2 (программа читает формат %3); "
                       "соберите его заново конвертером make-forms-db этой версии программы")
            .arg(path)
            .arg(version)
            .arg(kFormsFormatVersion));
}

// A text column's bytes as stored, in the database's encoding; valid until
// the next step.
struct StoredWord {
    const unsigned char* bytes;
    int size;
};

// Swaps the two bytes of each of the four 16-bit lanes of bytes[0, 8) into out.
inline void SwapFourUnits(const unsigned char* bytes, char16_t* out)
{
    uint64_t lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    lanes = ((lanes & 0x00FF00FF00FF00FFull) << 8) | ((lanes >> 8) & 0x00FF00FF00FF00FFull);
    std::memcpy(out, &lanes, sizeof lanes);
}

// UTF-16 big-endian into native code units; the converter's files hold it.
int DecodeUtf16be(const unsigned char* bytes, int units, char16_t* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (units >= 4) {
            // Four units at a time; the last four overlap what is already
            // written rather than end in a loop over single units.
            for (int i = 0; i + 4 < units; i += 4)
                SwapFourUnits(bytes + 2 * i, out + i);
            SwapFourUnits(bytes + 2 * (units - 4), out + units - 4);
            return units;
        }
    }
    for (int i = 0; i < units; ++i)
        out[i] = char16_t((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    return units;
}

int DecodeUtf16le(const unsigned char* bytes, int units, char16_t* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, bytes, size_t(units) * sizeof(char16_t));
        return units;
    }
    for (int i = 0; i < units; ++i)
        out[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

// One statement over forms.db, read row by row through the C library: the
// words are taken as stored and turned into UTF-16 here, without SQLite's
// conversion and its allocation per row.
class FormsQuery {
public:
    FormsQuery(const FormsConnection& db, const char* sql)
        : db_(db.handle())
        , storedText_(db.storedText())
    {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            error_ = LastError();
    }
    ~FormsQuery() { sqlite3_finalize(stmt_); }
    FormsQuery(const FormsQuery&) = delete;
    FormsQuery& operator=(const FormsQuery&) = delete;

    bool Step()
    {
        if (!error_.isEmpty())
            return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            error_ = LastError();
        return false;
    }
    const QString& error() const { return error_; }

    int32_t Int(int column) const { return sqlite3_column_int(stmt_, column); }

    StoredWord Word(int column) const
    {
        // For a text value the blob is its bytes as stored, in the database's encoding.
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
        return { bytes, sqlite3_column_bytes(stmt_, column) };
    }

    // At most the code units that Decode writes for the word.
    int MaxUnits(StoredWord word) const
    {
        return storedText_ == StoredText::Utf8 ? word.size : word.size / 2;
    }

    // Decodes the word into out, which has room for MaxUnits(word) code units;
    // returns how many it wrote. Counting and loading decode alike, so the
    // counted size is what the load needs.
    int Decode(StoredWord word, char16_t* out) const
    {
        if (word.size == 0)
            return 0;
        switch (storedText_) {
        case StoredText::Utf16be:
            return DecodeUtf16be(word.bytes, word.size / 2, out);
        case StoredText::Utf16le:
            return DecodeUtf16le(word.bytes, word.size / 2, out);
        case StoredText::Utf8:
            break;
        }
        return int(utf8::Decode(word.bytes, word.size, out));
    }

    // The code units the word decodes to; only UTF-8 needs decoding for that.
    int Units(StoredWord word, std::vector<char16_t>& scratch) const
    {
        if (storedText_ != StoredText::Utf8)
            return MaxUnits(word);
        return int(Decode(word, Room(scratch, word)));
    }

    // The word decoded in scratch (grown as needed, never shrunk).
    QStringView Text(StoredWord word, std::vector<char16_t>& scratch) const
    {
        char16_t* out = Room(scratch, word);
        return QStringView(out, Decode(word, out));
    }

private:
    QString LastError() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

    char16_t* Room(std::vector<char16_t>& scratch, StoredWord word) const
    {
        if (scratch.size() < size_t(MaxUnits(word)) + 1)
            scratch.resize(size_t(MaxUnits(word)) + 1);
        return scratch.data();
    }

    sqlite3* db_;
    StoredText storedText_;
    sqlite3_stmt* stmt_ = nullptr;
    QString error_;
};

// Whether the four code units at a and b differ; if so, which is smaller at
// the first unit where they do.
inline bool FourUnitsDiffer(const char16_t* a, const char16_t* b, bool& aSmaller)
{
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (x == y)
        return false;
    int unit = 0;
    if constexpr (std::endian::native == std::endian::little)
        unit = std::countr_zero(x ^ y) / 16;
    else
        unit = std::countl_zero(x ^ y) / 16;
    aSmaller = a[unit] < b[unit];
    return true;
}

// Ordinal a <= b. Neighbouring words share long prefixes, so the common part
// is compared four code units at a time, the last four overlapping the ones
// before rather than ending in a loop over single units.
bool OrdinalNotGreater(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    bool aSmaller = false;
    if (common >= 4) {
        for (qsizetype i = 0; i + 4 < common; i += 4) {
            if (FourUnitsDiffer(x + i, y + i, aSmaller))
                return aSmaller;
        }
        if (FourUnitsDiffer(x + common - 4, y + common - 4, aSmaller))
            return aSmaller;
    } else {
        for (qsizetype i = 0; i < common; ++i) {
            if (x[i] != y[i])
                return x[i] < y[i];
        }
    }
    return a.size() <= b.size();
}

// Puts the entries into ascending ordinal order of their words; equal words
// keep the order the database gave them.
void SortEntries(WORDS_CHECKER& dictionary)
{
    std::vector<int32_t> order(size_t(dictionary.count));
    std::iota(order.begin(), order.end(), 0);
    const auto view = [&](int32_t i) {
        const QStringView word = dictionary.WordAt(i);
        return std::u16string_view(word.utf16(), size_t(word.size()));
    };
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return view(a) < view(b); });

    WORDS_CHECKER sorted;
    sorted.Allocate(dictionary.capacity, dictionary.textCapacity);
    for (const int32_t i : order)
        sorted.Add(dictionary.ids[i], dictionary.WordAt(i), dictionary.initform_ids[i]);
    std::swap(dictionary.offsets, sorted.offsets);
    std::swap(dictionary.ids, sorted.ids);
    std::swap(dictionary.initform_ids, sorted.initform_ids);
    std::swap(dictionary.text, sorted.text);
}

} // namespace

LOAD_WORDS_FORMS::LOAD_WORDS_FORMS(WORDS_CHECKER& dictionary, DictionarySizes& sizes, QString formsDbPath,
    LoaderSteps* steps, QObject* parent)
    : QThread(parent)
    , dictionary_(dictionary)
    , sizes_(sizes)
    , formsDbPath_(std::move(formsDbPath))
    , steps_(steps)
{
}

LOAD_WORDS_FORMS::~LOAD_WORDS_FORMS()
{
    // Destroying a running QThread aborts the program; let the loop end early.
    requestInterruption();
    wait();
}

Status LOAD_WORDS_FORMS::outcome() const
{
    switch (state()) {
    case State::Loaded:
    case State::Failed:
    case State::Cancelled:
        return outcome_;
    case State::NotStarted:
    case State::Loading:
        break;
    }
    return Status::Failed(QString::fromUtf8(kWaitingText));
}

QString LOAD_WORDS_FORMS::failureReason() const
{
    return state() == State::Failed ? outcome_.message() : QString();
}

namespace {

enum class FillResult { Done, NoRoom, Stopped };

struct LoadContext {
    const QThread& thread;
    std::atomic<int32_t>& rowsRead; // the fill's progress for the window
    const FormsConnection& db;
    WORDS_CHECKER& dictionary;
    Status stop; // why the last pass stopped: Failed or Cancelled
    bool inOrder = true;
    std::vector<char16_t> scratch;

    bool Interrupted()
    {
        if (!thread.isInterruptionRequested())
            return false;
        stop = Status::Cancelled(QStringLiteral("загрузка прервана"));
        return true;
    }

    void QueryFailed(const QString& error)
    {
        stop = Status::Failed(QStringLiteral("ошибка чтения таблицы forms: ") + error);
    }

    // Calls row() for every row of the query until it returns false (NoRoom).
    // Looks for a stop request (and tells progress, when given) before the
    // first row and then every kInterruptionCheckRows rows, not on every row:
    // the loop runs millions of times and does little else.
    template <class BeforeChunk, class Row>
    FillResult ForEachRow(FormsQuery& query, int64_t& rows, std::atomic<int32_t>* progress,
        BeforeChunk&& beforeChunk, Row&& row)
    {
        rows = 0;
        for (;;) {
            if (progress)
                progress->store(int32_t(std::min<int64_t>(rows, INT32_MAX)), std::memory_order_relaxed);
            if (Interrupted())
                return FillResult::Stopped;
            beforeChunk();
            for (int i = 0; i < kInterruptionCheckRows; ++i, ++rows) {
                if (!query.Step()) {
                    if (query.error().isEmpty())
                        return FillResult::Done;
                    QueryFailed(query.error());
                    return FillResult::Stopped;
                }
                if (!row())
                    return FillResult::NoRoom;
            }
        }
    }

    // "select word from forms": the number of rows and the code units the
    // words need with one terminator each.
    bool Count(DictionarySizes& sizes)
    {
        FormsQuery query(db, kCountStatement);
        int64_t rows = 0;
        int64_t units = 0;
        const auto countRow = [&] {
            units += query.Units(query.Word(0), scratch) + 1;
            return true;
        };
        const auto nothingBeforeChunk = [] {};
        if (ForEachRow(query, rows, nullptr, nothingBeforeChunk, countRow) != FillResult::Done)
            return false;
        if (rows > INT32_MAX || units > INT32_MAX) {
            stop = Status::Failed(QStringLiteral("таблица forms слишком велика"));
            return false;
        }
        sizes.WordFormCount = int32_t(rows);
        sizes.WordFormTextSize = int32_t(units);
        return true;
    }

    // The rows in the database's order, each word decoded straight into the
    // dictionary's text; NoRoom when the table holds more than the allocated
    // sizes allow.
    FillResult Fill()
    {
        FormsQuery query(db, kLoadStatement);
        inOrder = true;
        QStringView previous;
        const auto addRow = [&] {
            QStringView word;
            if (!AddRow(query, word))
                return false;
            inOrder = inOrder && OrdinalNotGreater(previous, word);
            previous = word;
            return true;
        };
        // The text the next chunk of rows will likely take, from the sizes: a
        // little more than the mean, so that a chunk seldom runs past it.
        const int64_t meanUnits = dictionary.capacity > 0 ? dictionary.textCapacity / dictionary.capacity : 0;
        const int32_t chunkUnits
            = int32_t(std::min<int64_t>(kInterruptionCheckRows * (meanUnits + 2), INT32_MAX));
        const auto prepareChunk = [&] { dictionary.PrepareNext(kInterruptionCheckRows, chunkUnits); };
        int64_t rows = 0;
        return ForEachRow(query, rows, &rowsRead, prepareChunk, addRow);
    }

    // Adds the query's row; added is its word as the dictionary holds it.
    bool AddRow(const FormsQuery& query, QStringView& added)
    {
        const int32_t id = query.Int(0);
        const int32_t initformId = query.Int(2);
        const StoredWord word = query.Word(1);
        const auto decode = [&](char16_t* destination) {
            const int units = query.Decode(word, destination);
            added = QStringView(destination, units);
            return units;
        };
        if (dictionary.AddWritten(id, query.MaxUnits(word), initformId, decode))
            return true;
        // A UTF-8 word may decode to fewer units than its bytes: near the end
        // of the text it can fit where its bytes would not.
        if (!dictionary.Add(id, query.Text(word, scratch), initformId))
            return false;
        added = dictionary.WordAt(dictionary.count - 1);
        return true;
    }
};

} // namespace

void LOAD_WORDS_FORMS::run()
{
    state_.store(State::Loading, std::memory_order_release);
    outcome_ = Load();
    switch (outcome_.code()) {
    case Status::Code::Ok:
        dictionary_.SetReady();
        state_.store(State::Loaded, std::memory_order_release);
        ShowStatus(QStringLiteral("Словоформ: ") + CountText(sizes_.WordFormCount));
        break;
    case Status::Code::Failed:
        state_.store(State::Failed, std::memory_order_release);
        qCWarning(lcDictionary) << "forms.db:" << outcome_.message();
        ShowStatus(FailureText(outcome_.message()));
        break;
    case Status::Code::Cancelled:
        // Only an owner that is going away asks to stop: no window to tell.
        state_.store(State::Cancelled, std::memory_order_release);
        qCInfo(lcDictionary) << "forms.db: loading cancelled";
        break;
    }
}

void LOAD_WORDS_FORMS::ShowStatus(const QString& text)
{
    if (steps_)
        steps_->ShowDictionaryStatus(text);
}

Status LOAD_WORDS_FORMS::Load()
{
    if (!QFileInfo(formsDbPath_).isFile())
        return Status::Failed(QStringLiteral("нет файла ") + formsDbPath_);
    FormsConnection db;
    if (!db.Open(formsDbPath_))
        return Status::Failed(
            QStringLiteral("не удалось открыть ") + formsDbPath_ + QStringLiteral(": ") + db.error());
    if (Status format = CheckFormat(db, formsDbPath_); !format.ok())
        return format;
    if (!db.ReadVersion(dictionary_.dictionaryVersion))
        return Status::Failed(QStringLiteral("ошибка чтения таблицы meta: ") + db.error());
    LoadContext context { *this, rowsRead_, db, dictionary_, {}, true, {} };
    bool counted = false;
    if (!SizesFitFile(sizes_, QFileInfo(formsDbPath_).size())) {
        qCInfo(lcDictionary) << "cached sizes" << sizes_.WordFormCount << sizes_.WordFormTextSize
                             << "cannot fit forms.db; counting again";
        sizes_ = {};
    }
    if (sizes_.WordFormCount == 0 || sizes_.WordFormTextSize == 0) {
        qCDebug(lcDictionary) << "Way 1";
        sizes_ = {};
        if (!context.Count(sizes_))
            return context.stop;
        counted = true;
    }
    for (;;) {
        if (Status allocated = Allocate(dictionary_, sizes_); !allocated.ok())
            return allocated;
        rowsRead_ = 0;
        rowsExpected_ = sizes_.WordFormCount;
        const FillResult result = context.Fill();
        if (result == FillResult::Done)
            break;
        if (result == FillResult::Stopped)
            return context.stop;
        if (counted)
            return Status::Failed(QStringLiteral("таблица forms изменилась во время загрузки"));
        // The cached sizes are stale (another forms.db, or a count cut short):
        // count afresh so that the dictionary is complete and the right sizes are saved.
        qCInfo(lcDictionary) << "cached sizes" << sizes_.WordFormCount << sizes_.WordFormTextSize
                             << "are too small for forms.db; counting again";
        qCDebug(lcDictionary) << "Way 1";
        if (!context.Count(sizes_))
            return context.stop;
        counted = true;
    }
    if (!context.inOrder) {
        qCWarning(lcDictionary) << "forms.db did not deliver its words in ordinal order; sorting them";
        SortEntries(dictionary_);
    }
    return Status::Ok();
}

int LOAD_WORDS_FORMS::progressPercent() const
{
    const int32_t expected = rowsExpected_.load(std::memory_order_relaxed);
    if (expected <= 0)
        return -1;
    const int64_t read = rowsRead_.load(std::memory_order_relaxed);
    return int(std::min<int64_t>(100, read * 100 / expected));
}

QString DictionaryNotReadyMessage(const LOAD_WORDS_FORMS* loader)
{
    if (loader) {
        const LOAD_WORDS_FORMS::State state = loader->state();
        if (state == LOAD_WORDS_FORMS::State::Failed || state == LOAD_WORDS_FORMS::State::Cancelled)
            return FailureText(loader->outcome().message());
        if (const int percent = loader->progressPercent(); percent >= 0)
            return QStringLiteral("%1 (загружено %2%)").arg(QString::fromUtf8(kWaitingText)).arg(percent);
    }
    return QString::fromUtf8(kWaitingText);
}

QString DictionaryLoadingText(const LOAD_WORDS_FORMS& loader)
{
    const int percent = loader.progressPercent();
    return percent < 0 ? QStringLiteral("Загрузка словаря…")
                       : QStringLiteral("Загрузка словаря… %1%").arg(percent);
}
