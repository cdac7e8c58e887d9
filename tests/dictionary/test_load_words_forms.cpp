#include "common/TestDictionary.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"

#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kWaitingText = QStringLiteral("Подождите несколько секунд, пока загрузятся все словоформы");

class RecordingSteps : public LoaderSteps {
public:
    void ShowDictionaryStatus(const QString& text) override { statuses.append(text); }
    QStringList statuses;
};

// Counts the "Way 1" texts sent to the dictionary's logging category. The
// text comes from the loader's thread just before it counts the table, so a
// stop asked for there lands before the first row is read.
class WayOneCounter {
public:
    WayOneCounter() { previous_ = qInstallMessageHandler(&Handle); }
    ~WayOneCounter() { qInstallMessageHandler(previous_); }
    static int count()
    {
        QMutexLocker lock(&mutex_);
        return count_;
    }
    static void reset()
    {
        QMutexLocker lock(&mutex_);
        count_ = 0;
    }
    // The thread asked to stop at the next "Way 1"; null for none.
    static void StopOnWayOne(QThread* thread)
    {
        QMutexLocker lock(&mutex_);
        stopOnWayOne_ = thread;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QByteArray(context.category) == "strofalin.dictionary"
            && message == "Way 1") {
            QMutexLocker lock(&mutex_);
            ++count_;
            if (stopOnWayOne_)
                stopOnWayOne_->requestInterruption();
        }
    }
    static inline QMutex mutex_;
    static inline int count_ = 0;
    static inline QThread* stopOnWayOne_ = nullptr;
    QtMessageHandler previous_;
};

// Unsorted on purpose; мыла belongs to two lexemes.
const std::vector<FormRow> kRows = {
    { 6, u"стола", 5 },
    { 1, u"мыла", 1 },
    { 8, u"ёж", 8 },
    { 5, u"стол", 5 },
    { 3, u"мыла", 3 },
    { 9, u"еж", 8 },
    { 2, u"мыло", 1 },
    { 4, u"мыть", 3 },
    { 7, u"столу", 5 },
};

int32_t TextUnits(const std::vector<FormRow>& rows)
{
    int32_t units = 0;
    for (const FormRow& row : rows)
        units += int32_t(row.word.size()) + 1;
    return units;
}

class LoaderTest : public testing::Test {
protected:
    QString FormsDb() const { return dir_.filePath("forms.db"); }

    void WriteRows(const std::vector<FormRow>& rows, const char* table = kPlainFormsTable)
    {
        ASSERT_TRUE(WriteFormsDb(FormsDb(), table, rows));
    }

    enum class Stop { Never, AtCount };

    void Load(DictionarySizes start, Stop stop = Stop::Never)
    {
        sizes_ = start;
        WayOneCounter::reset();
        LOAD_WORDS_FORMS loader(dictionary_, sizes_, FormsDb(), &steps_);
        EXPECT_EQ(DictionaryNotReadyMessage(&loader), kWaitingText);
        EXPECT_FALSE(loader.outcome().ok());
        WayOneCounter::StopOnWayOne(stop == Stop::AtCount ? &loader : nullptr);
        loader.start();
        loader.wait();
        WayOneCounter::StopOnWayOne(nullptr);
        state_ = loader.state();
        outcome_ = loader.outcome();
        reason_ = loader.failureReason();
        message_ = DictionaryNotReadyMessage(&loader);
    }

    // Every row can be found, the entries stand in ascending ordinal order.
    void ExpectHolds(const std::vector<FormRow>& rows)
    {
        ASSERT_EQ(state_, LOAD_WORDS_FORMS::State::Loaded) << reason_.toStdString();
        EXPECT_TRUE(outcome_.ok());
        ASSERT_TRUE(dictionary_.IsReady());
        ASSERT_EQ(dictionary_.count, int32_t(rows.size()));
        for (int32_t i = 1; i < dictionary_.count; ++i)
            EXPECT_LE(dictionary_.WordAt(i - 1).compare(dictionary_.WordAt(i)), 0) << i;
        for (const FormRow& row : rows) {
            int32_t id = 0;
            int32_t initformId = 0;
            ASSERT_TRUE(dictionary_.Find(row.word, id, initformId)) << row.word.toStdString();
            const bool pairExists = std::any_of(rows.begin(), rows.end(), [&](const FormRow& r) {
                return r.word == row.word && r.id == id && r.initformId == initformId;
            });
            EXPECT_TRUE(pairExists) << row.word.toStdString();
        }
    }

    void ExpectFailed()
    {
        EXPECT_EQ(state_, LOAD_WORDS_FORMS::State::Failed);
        EXPECT_TRUE(outcome_.failed());
        EXPECT_EQ(outcome_.message(), reason_);
        EXPECT_FALSE(dictionary_.IsReady());
        EXPECT_FALSE(reason_.isEmpty());
        ASSERT_EQ(steps_.statuses.size(), 1);
        EXPECT_TRUE(steps_.statuses[0].startsWith(QStringLiteral("Словарь не загружен: ")))
            << steps_.statuses[0].toStdString();
        EXPECT_TRUE(steps_.statuses[0].contains(reason_));
        EXPECT_EQ(message_, steps_.statuses[0]);
    }

    QTemporaryDir dir_;
    WayOneCounter wayOne_;
    WORDS_CHECKER dictionary_;
    DictionarySizes sizes_;
    RecordingSteps steps_;
    LOAD_WORDS_FORMS::State state_ = LOAD_WORDS_FORMS::State::NotStarted;
    Status outcome_;
    QString reason_;
    QString message_;
};

TEST_F(LoaderTest, FirstStartCountsTheTableThenLoadsIt)
{
    WriteRows(kRows);
    Load({ 0, 0 });
    ExpectHolds(kRows);
    EXPECT_EQ(WayOneCounter::count(), 1);
    EXPECT_EQ(sizes_.WordFormCount, 9);
    EXPECT_EQ(sizes_.WordFormTextSize, TextUnits(kRows));
    EXPECT_EQ(steps_.statuses, QStringList { QStringLiteral("Словоформ: 9") });
    EXPECT_EQ(dictionary_.used, TextUnits(kRows));
}

TEST_F(LoaderTest, CachedSizesSkipTheCount)
{
    WriteRows(kRows);
    Load({ 9, TextUnits(kRows) });
    ExpectHolds(kRows);
    EXPECT_EQ(WayOneCounter::count(), 0);
    EXPECT_EQ(sizes_.WordFormCount, 9);
    EXPECT_EQ(steps_.statuses, QStringList { QStringLiteral("Словоформ: 9") });
}

TEST_F(LoaderTest, OneZeroCachedSizeCausesTheCount)
{
    WriteRows(kRows);
    Load({ 9, 0 });
    ExpectHolds(kRows);
    EXPECT_EQ(WayOneCounter::count(), 1);
    EXPECT_EQ(sizes_.WordFormTextSize, TextUnits(kRows));
}

TEST_F(LoaderTest, LargerCachedSizesAreKeptAndShown)
{
    WriteRows(kRows);
    Load({ 100, 1000 });
    ExpectHolds(kRows);
    EXPECT_EQ(WayOneCounter::count(), 0);
    EXPECT_EQ(dictionary_.capacity, 100);
    EXPECT_EQ(sizes_.WordFormCount, 100);
    EXPECT_EQ(steps_.statuses, QStringList { QStringLiteral("Словоформ: 100") });
}

// A replaced forms.db or a count cut short: the loader counts afresh, loads
// every row and corrects the sizes that will be saved.
TEST_F(LoaderTest, TooSmallCachedSizesAreCountedAfresh)
{
    const DictionarySizes tooSmall[]
        = { { 3, 1000 }, { 8, TextUnits(kRows) }, { 100, 10 }, { 9, TextUnits(kRows) - 1 } };
    WriteRows(kRows);
    for (const DictionarySizes start : tooSmall) {
        SCOPED_TRACE(
            testing::Message() << start.WordFormCount << " entries, " << start.WordFormTextSize << " units");
        steps_.statuses.clear();
        Load(start);
        ExpectHolds(kRows);
        EXPECT_EQ(WayOneCounter::count(), 1);
        EXPECT_EQ(sizes_.WordFormCount, 9);
        EXPECT_EQ(sizes_.WordFormTextSize, TextUnits(kRows));
        EXPECT_EQ(steps_.statuses, QStringList { QStringLiteral("Словоформ: 9") });
    }
}

TEST_F(LoaderTest, EmptyTableGivesAnEmptyReadyDictionary)
{
    WriteRows({});
    Load({ 0, 0 });
    ExpectHolds({});
    EXPECT_EQ(steps_.statuses, QStringList { QStringLiteral("Словоформ: 0") });
    int32_t id = 0;
    int32_t initformId = 0;
    EXPECT_FALSE(dictionary_.Find(u"стол", id, initformId));
}

// The database's order is not ordinal UTF-16 order: the loader sorts.
TEST_F(LoaderTest, WordsDeliveredOutOfOrderAreSorted)
{
    struct OrderCase {
        const char* table;
        std::vector<FormRow> rows;
    };
    const OrderCase cases[] = {
        // order by word follows the column's case-blind collation
        { "create table forms (id integer, word text collate nocase, initform_id integer)",
            { { 1, u"b", 1 }, { 2, u"A", 2 }, { 3, u"a", 3 }, { 4, u"C", 4 }, { 5, u"Я", 5 }, { 6, u"ё", 6 },
                { 7, u"а", 7 } } },
        // the same, with the words first out of order after a long common part,
        // and where a later unit of the same four would say the opposite (the
        // loader compares four code units at a time)
        { "create table forms (id integer, word text collate nocase, initform_id integer)",
            { { 1, u"xxxxxaxxxxxxx", 1 }, { 2, u"xxxxxBxxxxxxx", 2 } } },
        { "create table forms (id integer, word text collate nocase, initform_id integer)",
            { { 1, u"xxxxxaA", 1 }, { 2, u"xxxxxBa", 2 } } },
        // UTF-8 byte order puts U+FF01 before U+1F600; UTF-16 order is the other way round
        { kPlainFormsTable,
            { { 1, u"\uFF01", 1 }, { 2, u"\U0001F600", 2 }, { 3, u"x\U0001F600", 3 },
                { 4, u"x\uFFFD", 4 } } },
    };
    for (const OrderCase& c : cases) {
        QFile::remove(FormsDb());
        WriteRows(c.rows, c.table);
        Load({ 0, 0 });
        ExpectHolds(c.rows);
    }
}

// The converter stores UTF-16 big-endian; fixtures and older files may hold
// UTF-8 or UTF-16 little-endian. Each loads whole and in ordinal order.
TEST_F(LoaderTest, ReadsEveryTextEncoding)
{
    std::vector<FormRow> rows = kRows;
    // and words long enough to be decoded several code units at a time
    rows.insert(rows.end(),
        { { 20, u"\U0001F600", 20 }, { 21, u"\uFF01", 21 }, { 22, u"x", 22 }, { 23, u"", 23 },
            { 24, u"переписываю", 24 }, { 25, u"перечитывающимися", 25 } });
    for (const char* encoding : { "UTF-8", "UTF-16le", "UTF-16be" }) {
        SCOPED_TRACE(encoding);
        QFile::remove(FormsDb());
        const QByteArray table = QByteArray("pragma encoding = '") + encoding + "'; " + kPlainFormsTable;
        WriteRows(rows, table.constData());
        Load({ 0, 0 });
        ExpectHolds(rows);
        EXPECT_EQ(sizes_.WordFormTextSize, TextUnits(rows));
    }
}

TEST_F(LoaderTest, MissingFileFailsWithAReason)
{
    Load({ 0, 0 });
    ExpectFailed();
    EXPECT_FALSE(QFile::exists(FormsDb())) << "the loader must not create forms.db";
    EXPECT_EQ(sizes_.WordFormCount, 0);
}

TEST_F(LoaderTest, UnusableFilesFailWithAReason)
{
    struct BadFile {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const BadFile cases[] = {
        { "not a database",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(4096, 'x'));
            } },
        { "no forms table",
            [](const QString& path) {
                ASSERT_TRUE(ExecSql(path, "create table words (id, word, initform_id)"));
            } },
        { "columns missing",
            [](const QString& path) {
                ASSERT_TRUE(ExecSql(path, "create table forms (id integer, text text)"));
            } },
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(FormsDb());
        c.make(FormsDb());
        steps_.statuses.clear();
        for (const DictionarySizes start : { DictionarySizes { 0, 0 }, DictionarySizes { 9, 100 } }) {
            steps_.statuses.clear();
            Load(start);
            ExpectFailed();
        }
    }
}

// The owner going away asks the loader to stop: the load reads as cancelled,
// neither loaded nor failed, the dictionary stays not ready and no window is
// told anything.
TEST_F(LoaderTest, AStopRequestCancelsTheLoad)
{
    const DictionarySizes starts[] = { { 0, 0 }, { 3, 1000 } }; // a first start; stale cached sizes
    WriteRows(kRows);
    for (const DictionarySizes start : starts) {
        SCOPED_TRACE(testing::Message() << start.WordFormCount << " entries cached");
        steps_.statuses.clear();
        Load(start, Stop::AtCount);
        EXPECT_EQ(WayOneCounter::count(), 1);
        EXPECT_EQ(state_, LOAD_WORDS_FORMS::State::Cancelled);
        EXPECT_TRUE(outcome_.cancelled()) << outcome_.message().toStdString();
        EXPECT_FALSE(dictionary_.IsReady());
        EXPECT_TRUE(reason_.isEmpty()) << "a cancelled load is no failure";
        EXPECT_TRUE(steps_.statuses.isEmpty());
        EXPECT_NE(message_, kWaitingText) << "a cancelled load will never be ready";
    }
}

// A forms.db stamped with a layout this program does not know is refused
// with the number in the reason; unstamped files and format 1 load.
TEST_F(LoaderTest, AnUnknownFormatIsRefused)
{
    for (const int version : { 2, 99, -1 }) {
        SCOPED_TRACE(version);
        QFile::remove(FormsDb());
        WriteRows(kRows);
        ASSERT_TRUE(ExecSql(FormsDb(), ("pragma user_version = " + QByteArray::number(version)).constData()));
        steps_.statuses.clear();
        Load({ 9, TextUnits(kRows) });
        ExpectFailed();
        EXPECT_TRUE(reason_.contains(QStringLiteral("неизвестный формат %1").arg(version)))
            << reason_.toStdString();
        EXPECT_EQ(dictionary_.count, 0) << "nothing was read from the file";
    }
    for (const int version : { 0, 1 }) {
        SCOPED_TRACE(version);
        QFile::remove(FormsDb());
        WriteRows(kRows);
        ASSERT_TRUE(ExecSql(FormsDb(), ("pragma user_version = " + QByteArray::number(version)).constData()));
        Load({ 0, 0 });
        ExpectHolds(kRows);
    }
}

TEST(DictionaryNotReadyMessage, IsTheWaitingTextBeforeLoading)
{
    EXPECT_EQ(DictionaryNotReadyMessage(nullptr), kWaitingText);
}

} // namespace
