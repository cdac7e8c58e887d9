// forms.db missing, truncated, of the wrong shape or empty, through the loader.
#include "FaultFixtures.h"
#include "common/TestDictionary.h"
#include "dictionary/LOAD_WORDS_FORMS.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class StatusSteps : public LoaderSteps {
public:
    void ShowDictionaryStatus(const QString& text) override { shown << text; }
    QStringList shown;
};

bool MakeDatabase(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A real-shaped forms.db of a few thousand rows, spread over many pages.
bool WriteFormsRows(const QString& path, int rows)
{
    std::vector<FormRow> forms;
    for (int i = 1; i <= rows; ++i)
        forms.emplace_back(i, QStringLiteral("словоформа%1").arg(i), (i + 1) / 2);
    return WriteFormsDb(
        path, "create table forms(id integer primary key, word text, initform_id integer)", forms);
}

struct FormsFault {
    const char* name;
    std::function<bool(const QString&)> make; // writes forms.db at the path; may leave it absent
    DictionarySizes cached;
};

void PrintTo(const FormsFault& fault, std::ostream* os)
{
    *os << fault.name;
}

bool Missing(const QString&)
{
    return true;
}

bool Truncated(const QString& path)
{
    if (!WriteFormsRows(path, 5000))
        return false;
    QFile file(path);
    return file.resize(file.size() / 2);
}

bool WrongTable(const QString& path)
{
    return MakeDatabase(path,
        QStringLiteral("create table words(id integer, word text, initform_id integer);"
                       "insert into words values(1, 'кот', 1);"));
}

bool WrongColumns(const QString& path)
{
    return MakeDatabase(path,
        QStringLiteral("create table forms(id integer, text text);"
                       "insert into forms values(1, 'кот');"));
}

bool NotADatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096;
}

// SQLite takes a file of no bytes for an empty database: no table forms in it.
bool ZeroBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool Directory(const QString& path)
{
    return QDir().mkpath(path);
}

class FormsFaults : public ::testing::TestWithParam<FormsFault> { };

// The loader ends Failed with a Russian reason on the status line, and the
// dictionary stays not ready, so every action that needs it is refused.
TEST_P(FormsFaults, LoaderFailsWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString forms = dir.filePath(QStringLiteral("forms.db"));
    ASSERT_TRUE(GetParam().make(forms));
    WORDS_CHECKER dictionary;
    DictionarySizes sizes = GetParam().cached;
    StatusSteps steps;
    {
        LOAD_WORDS_FORMS loader(dictionary, sizes, forms, &steps);
        loader.start();
        loader.wait();
        ASSERT_EQ(loader.state(), LOAD_WORDS_FORMS::State::Failed);
        EXPECT_FALSE(loader.failureReason().isEmpty());
        EXPECT_FALSE(dictionary.IsReady());
        ASSERT_EQ(steps.shown.size(), 1);
        EXPECT_TRUE(steps.shown.first().contains(loader.failureReason()))
            << steps.shown.first().toStdString();
        const QString refusal = DictionaryNotReadyMessage(&loader);
        EXPECT_TRUE(refusal.contains(loader.failureReason())) << refusal.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormsFaults,
    ::testing::Values(FormsFault { "Missing", Missing, {} }, FormsFault { "Truncated", Truncated, {} },
        FormsFault { "TruncatedWithCachedSizes", Truncated, { 5000, 80000 } },
        FormsFault { "WrongTable", WrongTable, {} }, FormsFault { "WrongColumns", WrongColumns, {} },
        FormsFault { "NotADatabase", NotADatabase, {} }, FormsFault { "Directory", Directory, {} },
        FormsFault { "ZeroBytes", ZeroBytes, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// An empty table is no failure: the dictionary is ready and knows no word.
TEST(FormsEmpty, EmptyTableGivesAReadyEmptyDictionary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString forms = dir.filePath(QStringLiteral("forms.db"));
    ASSERT_TRUE(WriteFormsDb(forms, "create table forms(id integer, word text, initform_id integer)", {}));
    for (const DictionarySizes cached : { DictionarySizes {}, DictionarySizes { 3, 30 } }) {
        WORDS_CHECKER dictionary;
        DictionarySizes sizes = cached;
        StatusSteps steps;
        LOAD_WORDS_FORMS loader(dictionary, sizes, forms, &steps);
        loader.start();
        loader.wait();
        EXPECT_EQ(loader.state(), LOAD_WORDS_FORMS::State::Loaded) << loader.failureReason().toStdString();
        EXPECT_TRUE(dictionary.IsReady());
        int32_t id = -1;
        int32_t initformId = -1;
        EXPECT_FALSE(dictionary.Find(u"кот", id, initformId));
        EXPECT_EQ(steps.shown.size(), 1);
    }
}

// Sizes cached from an older, smaller forms.db: the dictionary must never be
// filled past them; the loader either counts afresh or fails with a reason.
TEST(FormsGrown, CachedSizesTooSmallNeverOverfill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString forms = dir.filePath(QStringLiteral("forms.db"));
    ASSERT_TRUE(WriteFormsRows(forms, 3000));
    WORDS_CHECKER dictionary;
    DictionarySizes sizes { 10, 40 };
    StatusSteps steps;
    LOAD_WORDS_FORMS loader(dictionary, sizes, forms, &steps);
    loader.start();
    loader.wait();
    EXPECT_LE(dictionary.count, dictionary.capacity);
    EXPECT_LE(dictionary.used, dictionary.textCapacity);
    if (loader.state() == LOAD_WORDS_FORMS::State::Failed) {
        EXPECT_FALSE(loader.failureReason().isEmpty());
        return;
    }
    ASSERT_EQ(loader.state(), LOAD_WORDS_FORMS::State::Loaded);
    EXPECT_EQ(dictionary.count, 3000);
    int32_t id = 0;
    int32_t initformId = 0;
    ASSERT_TRUE(dictionary.Find(u"словоформа2999", id, initformId));
    EXPECT_EQ(id, 2999);
    EXPECT_EQ(initformId, 1500);
}

} // namespace

// Sizes near 2^31 in the settings (a hand edit, a damaged file) would make the
// loader ask for tens of GiB at every start: no forms.db of this size can need
// them, so the loader counts again and allocates what the table needs.
TEST(FormsSizes, HugeCachedSizesAreCountedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString forms = dir.filePath(QStringLiteral("forms.db"));
    ASSERT_TRUE(WriteFormsRows(forms, 3000));
    for (const DictionarySizes cached : { DictionarySizes { 2147483000, 2147483000 },
             DictionarySizes { 2147483000, 40000 }, DictionarySizes { 3000, 2147483000 } }) {
        WORDS_CHECKER dictionary;
        DictionarySizes sizes = cached;
        StatusSteps steps;
        LOAD_WORDS_FORMS loader(dictionary, sizes, forms, &steps);
        loader.start();
        loader.wait();
        ASSERT_EQ(loader.state(), LOAD_WORDS_FORMS::State::Loaded) << loader.failureReason().toStdString();
        EXPECT_EQ(dictionary.count, 3000);
        EXPECT_EQ(dictionary.capacity, 3000) << "allocated for what the table holds";
        EXPECT_LT(dictionary.textCapacity, 100000);
        EXPECT_EQ(sizes.WordFormCount, 3000) << "the right sizes are kept for the next start";
    }
}
