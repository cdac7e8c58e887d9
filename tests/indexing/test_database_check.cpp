// The check of a stored database against the dictionary: real databases
// filled by the indexing job, a small dictionary with a known version.
#include "IndexingFixtures.h"
#include "common/TestDictionary.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/DatabaseCheck.h"

#include <gtest/gtest.h>

namespace {

// The i-th of forty distinct made-up dictionary words: "ааа", "ааб", …
QString NumberedWord(int i)
{
    const QChar letters[] = { QChar(0x0430), QChar(0x0430 + i / 32), QChar(0x0430 + i % 32) };
    return QString(letters, 3);
}

class DatabaseCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        std::vector<FormRow> words = { { 10, "мама", 10 }, { 20, "мыла", 21 }, { 30, "раму", 31 },
            { 70, "кот", 70 }, { 80, "спал", 81 } };
        for (int i = 0; i < 40; ++i)
            words.emplace_back(1000 + i, NumberedWord(i), 2000 + i);
        ASSERT_TRUE(BuildDictionary(dictionary, words));
        dictionary.version = { "az", "0.2.3", "2" };
        database = program.NewDatabase("checked.db");
    }

    Status Index(const QStringList& texts, bool wholeSentences = false)
    {
        QList<IndexingFile> files;
        for (const QString& text : texts)
            files << Listed(
                program.WriteFile(QStringLiteral("texts/%1.txt").arg(++written), Utf8WithBom(text)));
        RecordingSteps steps;
        IndexingSetup setup;
        setup.programDir = program.dir();
        setup.targetDatabasePath = database;
        setup.dictionary = &dictionary;
        setup.files = files;
        setup.wholeSentences = wholeSentences;
        IndexingShared shared;
        TEXT_PROCESS job(setup, steps, shared);
        job.start();
        job.wait();
        return job.status();
    }

    // Forty dictionary words: indexing looks up the first 30 unless whole sentences are asked for.
    static QString LongSentence()
    {
        QStringList words;
        for (int i = 0; i < 40; ++i)
            words << NumberedWord(i);
        return words.join(u' ') + u'.';
    }

    ProgramFolder program;
    WORDS_CHECKER dictionary;
    QString database;
    int written = 0;
};

// A database of the first version records no dictionary: indexing refused it
// for ever ("построена со словарём другой версии (неизвестной…)"), with no way
// to prove that it matches. A check that finds no difference stamps it.
TEST_F(DatabaseCheck, FirstVersionDatabaseIsRefusedForever)
{
    ASSERT_TRUE(Index({ "Мама мыла раму. Кот спал.", LongSentence() }).ok());
    ASSERT_TRUE(Index({ LongSentence() + " Кот." }, true).ok()); // indexed whole: all 40 words
    ASSERT_TRUE(ExecSql(database, "drop table strofalin_meta"));
    const Status refused = Index({ "Кот спал." });
    ASSERT_TRUE(refused.failed());
    ASSERT_TRUE(refused.message().contains(QStringLiteral("другой версии (неизвестной")))
        << refused.message().toStdString();

    DatabaseCheckReport report;
    ASSERT_TRUE(CheckDatabase(database, dictionary, report).ok());
    EXPECT_TRUE(report.matches()) << report.examples.join(u'\n').toStdString();
    EXPECT_TRUE(report.stamped);
    EXPECT_EQ(report.sentences, 5);
    EXPECT_EQ(report.occurrences, QueryNumber(database, "select count(*) from words"));
    EXPECT_EQ(report.occurrences, 5 + 30 + 40 + 1);
    const QString text = DatabaseCheckText(database, dictionary, report);
    EXPECT_TRUE(text.contains(QStringLiteral("Расхождений со словарём (az 0.2.3, состав 2) нет")))
        << text.toStdString();
    EXPECT_EQ(QueryRows(database, "select key, value from strofalin_meta order by key"),
        (QStringList { "forms_content_version|2", "forms_source|az", "forms_source_version|0.2.3" }));

    EXPECT_TRUE(Index({ "Кот спал." }).ok());
    EXPECT_EQ(QueryNumber(database, "select count(*) from sequences"), 6);
}

// What differs is counted and shown, and the database is not stamped.
TEST_F(DatabaseCheck, DifferencesAreReportedAndNothingIsStamped)
{
    ASSERT_TRUE(Index({ "Мама мыла раму. Кот спал. Мама спала." }).ok());
    ASSERT_TRUE(ExecSql(database,
        "drop table strofalin_meta;"
        "update words set form_id = 11 where id = 2;" // "мыла" in sentence 1
        "delete from words where sequence_id = 2 and form_id = 80;" // "спал"
        "insert into words values (100, 10, 10, 77);")); // of no sentence
    DatabaseCheckReport report;
    ASSERT_TRUE(CheckDatabase(database, dictionary, report).ok());
    EXPECT_FALSE(report.matches());
    EXPECT_FALSE(report.stamped);
    EXPECT_EQ(report.sentences, 3);
    EXPECT_EQ(report.differingSentences, 2);
    EXPECT_EQ(report.strayOccurrences, 1);
    ASSERT_EQ(report.examples.size(), 3);
    EXPECT_TRUE(report.examples[0].startsWith(
        QStringLiteral("предложение 1 «Мама мыла раму.»: по словарю "
                       "словоупотреблений 3, в базе 3, первое расхождение — 2-е")))
        << report.examples[0].toStdString();
    EXPECT_TRUE(report.examples[1].startsWith(QStringLiteral("предложение 2 «Кот спал.»")))
        << report.examples[1].toStdString();
    EXPECT_TRUE(report.examples[2].contains(QStringLiteral("предложения 77")))
        << report.examples[2].toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from sqlite_master where name = 'strofalin_meta'"), 0);
    EXPECT_TRUE(DatabaseCheckText(database, dictionary, report)
                    .contains(QStringLiteral("Версия словаря в базу не записана")));

    // A file that is no sentence database fails with the reason explained.
    const QString notADatabase = program.WriteFile("plain.db", "just text, no database");
    const Status failed = CheckDatabase(notADatabase, dictionary, report);
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.message().contains(QStringLiteral("не является базой предложений")))
        << failed.message().toStdString();
}

} // namespace
