// The forms.db that the build made from the az 0.2.3 package, and the converter's
// refusal of a damaged package. Skipped when the package is not on this machine.
#include "common/TestDictionary.h"
#include "dictionary/FormsDbLookup.h"
#include "dictionary/FormsFormat.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace {

// What the converter wrote from az 0.2.3: one row per written form, kept of
// 3,108,894 rows of (lexeme, form) and 111,824 е-spelling rows.
constexpr int64_t kFormsRows = 3'142'258;

// Both paths are compiled in: the forms.db to test comes from the build's output folder, and
// kDicts may be empty, in which case the damage test is skipped.
const QString kFormsDb = QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db");
const QString kDicts = QStringLiteral(STROFALIN_AZ_DICTS);

// The tests of this fixture share one read-only connection, opened once for the suite. Without a
// forms.db db_ stays null and SetUp skips each test before its body runs a query.
class FormsDbTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QFile::exists(kFormsDb))
            sqlite3_open_v2(kFormsDb.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    static void TearDownTestSuite()
    {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    void SetUp() override
    {
        if (!db_)
            GTEST_SKIP() << "no forms.db in " STROFALIN_OUTPUT_DIR " (build with -DSTROFALIN_AZ_DICTS)";
    }

    // The initial forms of every row that holds word.
    static std::set<QString> InitialForms(const QString& word)
    {
        // initform_id points at another row of the same table, or at the row itself, so the table
        // is joined with itself to get the initial form's spelling.
        return Strings(
            "select i.word from forms f join forms i on i.id = f.initform_id where f.word = ?", word);
    }

    // Binds word to the single parameter and collects the first column. The set drops duplicates
    // and order, so a size of 1 means one distinct value, not one row.
    static std::set<QString> Strings(const char* sql, const QString& word)
    {
        sqlite3_stmt* stmt = nullptr;
        std::set<QString> result;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK);
        const QByteArray utf8 = word.toUtf8();
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            result.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        return result;
    }

    static int64_t Number(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK);
        // A query without a row gives -1, which no count can be, so it fails the comparisons
        // instead of passing as zero.
        const int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }

    static inline sqlite3* db_ = nullptr;
};

// The sets are compared whole, so a form must lead to the listed initial form and to no other:
// мыла gives мыло alone, without мыть.
TEST_F(FormsDbTest, FormsLeadToTheirInitialForms)
{
    struct Case {
        const char16_t* form;
        std::set<QString> initialForms;
    };
    const Case cases[] = {
        { u"стола", { QStringLiteral("стол") } },
        { u"шёл", { QStringLiteral("идти") } },
        { u"шел", { QStringLiteral("идти") } },
        { u"людей", { QStringLiteral("человек") } },
        { u"мыла", { QStringLiteral("мыло") } },
        { u"стекло", { QStringLiteral("стекло") } },
        { u"еще", { QStringLiteral("ещё") } },
        { u"стол", { QStringLiteral("стол") } },
        // shared forms that the corpus probabilities decide
        { u"было", { QStringLiteral("быть") } },
        { u"может", { QStringLiteral("мочь") } },
        { u"лет", { QStringLiteral("год") } },
        { u"с", { QStringLiteral("с") } },
        { u"миром", { QStringLiteral("мир") } },
        { u"звонка", { QStringLiteral("звонок") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialForms(QString::fromUtf16(c.form)), c.initialForms)
            << QString::fromUtf16(c.form).toStdString();
}

// The е-row of a ё-form carries the lexeme of the ё-form, under its own id.
TEST_F(FormsDbTest, TheYeSpellingJoinsTheLexemeOfTheYoForm)
{
    // Pairs a row еще with a row ещё that shares its initform_id but has another id; one such pair
    // is enough.
    const char* sql = "select count(*) from forms e join forms yo on yo.initform_id = e.initform_id "
                      "where e.word = 'еще' and yo.word = 'ещё' and yo.id <> e.id";
    EXPECT_GE(Number(sql), 1);
    EXPECT_EQ(Number("select count(*) from forms where word <> lower(word)"), 0);
}

TEST_F(FormsDbTest, HoldsEveryFormOnceWithItsInitialFormRow)
{
    // The total, the distinct ids and the distinct words all have to equal the same constant, so
    // neither an id nor a spelling can repeat.
    EXPECT_EQ(Number("select count(*) from forms"), kFormsRows);
    EXPECT_EQ(Number("select count(distinct id) from forms"), kFormsRows);
    // initform_id names a row that is its own initial form
    EXPECT_EQ(Number("select count(*) from (select distinct initform_id from forms) "
                     "where initform_id not in (select id from forms where id = initform_id)"),
        0);
    // one row per (lexeme, written form)
    EXPECT_EQ(
        Number("select count(*) from (select 1 from forms group by word, initform_id having count(*) > 1)"),
        0);
    // and one per written form: Find has one answer
    EXPECT_EQ(Number("select count(distinct word) from forms"), kFormsRows);
}

// The loader refuses layouts it does not know; meta says what made the rows.
TEST_F(FormsDbTest, CarriesItsFormatAndSource)
{
    EXPECT_EQ(Number("pragma user_version"), kFormsFormatVersion);
    const auto meta = [](const char* key) { return Strings("select value from meta where key = ?", key); };
    EXPECT_EQ(meta("source"), std::set<QString> { QStringLiteral("az") });
    EXPECT_EQ(meta("source_version"), std::set<QString> { QStringLiteral("0.2.3") });
    EXPECT_EQ(meta("content_version").size(), 1u);
}

TEST_F(FormsDbTest, TheLoaderReadsItWhole)
{
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    LOAD_WORDS_FORMS loader(dictionary, sizes, kFormsDb, nullptr);
    loader.start();
    // The loader runs as a thread; once wait returns, its state, the sizes and the dictionary can
    // be read here without a race.
    loader.wait();
    ASSERT_EQ(loader.state(), LOAD_WORDS_FORMS::State::Loaded) << loader.failureReason().toStdString();
    EXPECT_EQ(sizes.WordFormCount, kFormsRows);
    EXPECT_EQ(dictionary.count, kFormsRows);
    int32_t id = 0;
    int32_t initformId = 0;
    int32_t stolId = 0;
    ASSERT_TRUE(dictionary.Find(u"стола", id, initformId));
    ASSERT_TRUE(dictionary.Find(u"стол", stolId, initformId));
    // The second Find overwrote initformId, so this says that стол is its own initial form.
    EXPECT_EQ(initformId, stolId);

    // Every row, as SQLite itself converts its text, stands at its place in
    // the dictionary, and Find answers each form with that row's ids.
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db_, "select id, word, initform_id from forms order by word", -1, &stmt, nullptr),
        SQLITE_OK);
    // Walks the dictionary in step with the rows, which works because both are in the same order.
    // For text stored as UTF-16 big-endian, comparing bytes, as SQLite does by default, orders
    // words as comparing code units does.
    int32_t entry = 0;
    int mismatches = 0;
    // Ten mismatches end the loop, so a file that is wrong throughout does not print millions of
    // failures.
    while (sqlite3_step(stmt) == SQLITE_ROW && entry < dictionary.count && mismatches < 10) {
        // sqlite3_column_bytes16 counts bytes, two per UTF-16 unit. The view borrows SQLite's
        // buffer, which lasts only until the next step, so it is not kept beyond this round.
        const QStringView word(static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1)),
            sqlite3_column_bytes16(stmt, 1) / 2);
        const int32_t rowId = sqlite3_column_int(stmt, 0);
        const int32_t rowInitformId = sqlite3_column_int(stmt, 2);
        const bool held = dictionary.WordAt(entry) == word && dictionary.ids[entry] == rowId
            && dictionary.initform_ids[entry] == rowInitformId;
        const bool found
            = dictionary.Find(word, id, initformId) && id == rowId && initformId == rowInitformId;
        if (!held || !found) {
            ++mismatches;
            ADD_FAILURE() << "entry " << entry << ": " << word.toString().toStdString();
        }
        ++entry;
    }
    sqlite3_finalize(stmt);
    EXPECT_EQ(entry, kFormsRows);
}

// The console's lookup in forms.db itself answers as the loaded dictionary's
// Find, over a large sample of its forms and of near misses, and both tell the
// same version.
TEST_F(FormsDbTest, LookingUpInTheFileAgreesWithTheLoadedDictionary)
{
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    LOAD_WORDS_FORMS loader(dictionary, sizes, kFormsDb, nullptr);
    loader.start();
    loader.wait();
    ASSERT_TRUE(dictionary.IsReady());
    FormsDbLookup lookup;
    ASSERT_TRUE(lookup.Open(kFormsDb).ok());
    EXPECT_TRUE(dictionary.dictionaryVersion.known());
    EXPECT_EQ(lookup.version(), dictionary.dictionaryVersion);

    int compared = 0;
    int found = 0;
    // Compares the output ids on a miss as well: both pairs start at -1, so a lookup that writes
    // ids while the other leaves them is caught even when both return false.
    const auto agree = [&](const QString& word) {
        int32_t ids[2] = { -1, -1 };
        int32_t initformIds[2] = { -1, -1 };
        const bool inMemory = dictionary.Find(word, ids[0], initformIds[0]);
        const bool inFile = lookup.Find(word, ids[1], initformIds[1]);
        ++compared;
        found += inFile;
        return inMemory == inFile && ids[0] == ids[1] && initformIds[0] == initformIds[1];
    };
    // Each 37th of 3,142,258 entries gives 84,926 words, and four probes for each make 339,704
    // comparisons, above the 300,000 asked for below.
    for (int32_t i = 0; i < dictionary.count; i += 37) {
        const QString word = dictionary.WordAt(i).toString();
        for (const QString& probe : { word, word + u'ъ', word.toUpper(), word.left(word.size() - 1) })
            ASSERT_TRUE(agree(probe)) << probe.toStdString();
    }
    // The edges: an empty word, one of 120 letters, and one with a zero character inside, which a
    // lookup that stops at the zero would take for стол.
    for (const QString& probe : { QString(), QString(120, u'а'), QStringLiteral("стол\u0000а") })
        EXPECT_TRUE(agree(probe)) << probe.toStdString();
    EXPECT_GT(compared, 300000);
    // The sampled words themselves account for 84,926 hits, which equals compared / 4, so some of
    // the altered probes must be found too.
    EXPECT_GT(found, compared / 4); // the sample reaches real forms, not only misses
}

// A damaged package: the converter says why, exits non-zero and leaves the
// previous output as it was.
TEST(MakeFormsDb, RefusesADamagedPackage)
{
    if (kDicts.isEmpty() || !QFile::exists(kDicts + "/words.dawg"))
        GTEST_SKIP() << "the az 0.2.3 package is not on this machine";
    struct Damage {
        const char* file;
        qint64 keepBytes; // -1: remove the file
    };
    // keepBytes is the size left after the cut. words.dawg appears three times: cut at two lengths
    // and removed.
    const Damage damages[] = {
        { "words.dawg", 3'000'000 },
        { "words.dawg", 5'434'000 },
        { "paradigms.array", 1000 },
        { "suffixes.json", 5000 },
        { "meta.json", 100 },
        { "words.dawg", -1 },
        { "p_t_given_w.intdawg", 1000 },
        { "gramtab-opencorpora-int.json", 100 },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(testing::Message() << damage.file << " " << damage.keepBytes);
        QTemporaryDir dir;
        const QString dicts = dir.filePath("dicts");
        ASSERT_TRUE(QDir().mkpath(dicts));
        // The damage is done to a copy, so the package itself stays whole for the next case.
        for (const char* name : { "words.dawg", "paradigms.array", "suffixes.json", "meta.json",
                 "gramtab-opencorpora-int.json", "p_t_given_w.intdawg" })
            ASSERT_TRUE(QFile::copy(kDicts + "/" + name, dicts + "/" + name));
        QFile damaged(dicts + "/" + damage.file);
        ASSERT_TRUE(damage.keepBytes < 0 ? damaged.remove() : damaged.resize(damage.keepBytes));
        const QString output = dir.filePath("forms.db");
        // A valid database with a table of its own plays the earlier output; selecting from that
        // table afterwards succeeds only if the converter left it in place.
        ASSERT_TRUE(ExecSql(output, "create table previous (x)"));

        QProcess converter;
        converter.start(STROFALIN_MAKE_FORMS_DB, { dicts, output });
        ASSERT_TRUE(converter.waitForFinished(600'000));
        // exitCode means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(converter.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(converter.exitCode(), 1);
        EXPECT_TRUE(converter.readAllStandardError().contains(damage.file));
        EXPECT_TRUE(ExecSql(output, "select x from previous")) << "the previous forms.db was replaced";
        // entryList with Files leaves out the dicts folder, so forms.db must be the only file: the
        // converter may not leave a half-written one beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "forms.db" });
    }
}

TEST(MakeFormsDb, RefusesAMissingFolder)
{
    QTemporaryDir dir;
    QProcess converter;
    converter.start(STROFALIN_MAKE_FORMS_DB, { dir.filePath("no-such-dicts"), dir.filePath("forms.db") });
    ASSERT_TRUE(converter.waitForFinished(60'000));
    EXPECT_EQ(converter.exitCode(), 1);
    EXPECT_FALSE(converter.readAllStandardError().isEmpty());
    // There was no earlier output here, so a failed run must not create one.
    EXPECT_FALSE(QFile::exists(dir.filePath("forms.db")));
}

} // namespace
