// The command script on the real shell, with import files written by hand in
// the format the indexing job writes.
#include "IndexingFixtures.h"
#include "indexing/RunRedirected.h"

#include <gtest/gtest.h>

namespace {

class ImportScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        database = program.NewDatabase("target.db");
    }

    RunOutcome Import(const QByteArray& sequences, const QByteArray& words)
    {
        program.WriteFile("sequences.in", sequences);
        program.WriteFile("words.in", words);
        return RunRedirected(program.path("sqlite3"), { database }, program.dir(),
            program.path("sqlite-commands.dat"), program.path("temp.out"), program.path("temp.err"));
    }

    ProgramFolder program;
    QString database;
};

TEST_F(ImportScript, EverySentenceArrivesIntactWithIntegerColumns)
{
    // Each is a sentence the shell's CSV reader would mangle or that ends or
    // starts like a field of its own.
    const QStringList sentences = {
        QStringLiteral("\"Цитата в начале\" — сказал он."),
        QStringLiteral("Он сказал: \"да\", а потом \"нет\"."),
        QStringLiteral("\""),
        QStringLiteral("Черта | посередине и ещё | одна."),
        QStringLiteral("|Черта в начале и в конце|"),
        QStringLiteral("Кончается цифрами 1999"),
        QStringLiteral("-5"),
        QStringLiteral("Запятые, ;точки с запятой; и\x01управляющий знак."),
        QString(QChar(0xFEFF)) + QStringLiteral("Знак порядка байтов в начале предложения."),
    };
    QByteArray sequencesIn("\xEF\xBB\xBF");
    for (int i = 0; i < sentences.size(); ++i)
        sequencesIn
            += QStringLiteral("%1|%2|%3\r\n").arg(i + 1).arg(sentences[i]).arg(i == 0 ? -1 : 7).toUtf8();
    const QByteArray wordsIn("\xEF\xBB\xBF"
                             "1|100|200|1\r\n2|-3|2147483647|9\r\n");

    const RunOutcome outcome = Import(sequencesIn, wordsIn);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(program.ReadFile("temp.out"), QByteArray());

    QStringList expected;
    for (int i = 0; i < sentences.size(); ++i)
        expected
            << QStringLiteral("%1|integer|[%2]|%3|integer").arg(i + 1).arg(sentences[i]).arg(i == 0 ? -1 : 7);
    EXPECT_EQ(QueryRows(database,
                  "select id, typeof(id), '[' || sequence || ']', book_id, typeof(book_id) "
                  "from sequences order by id"),
        expected);
    EXPECT_EQ(QueryRows(database,
                  "select id, form_id, initform_id, sequence_id, typeof(id), typeof(form_id), "
                  "typeof(initform_id), typeof(sequence_id) from words order by id"),
        (QStringList { "1|100|200|1|integer|integer|integer|integer",
            "2|-3|2147483647|9|integer|integer|integer|integer" }));
}

TEST_F(ImportScript, FilesHoldingOnlyTheByteOrderMarkAddNothing)
{
    const RunOutcome outcome = Import("\xEF\xBB\xBF", "\xEF\xBB\xBF");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(program.ReadFile("temp.out"), QByteArray());
    EXPECT_EQ(QueryNumber(database, "select count(*) from sequences"), 0);
    EXPECT_EQ(QueryNumber(database, "select count(*) from words"), 0);
}

// A failure must be visible to the job: a non-zero status or error output,
// and for a rejected statement nothing of the file kept.
TEST_F(ImportScript, FailuresAreLoud)
{
    ASSERT_EQ(Import("\xEF\xBB\xBF"
                     "1|Первое.|1\r\n",
                  "\xEF\xBB\xBF"
                  "1|1|1|1\r\n")
                  .exitCode,
        0);

    // A sentence id used twice: the whole file is rolled back.
    RunOutcome outcome = Import("\xEF\xBB\xBF"
                                "2|Второе.|1\r\n1|Снова первое.|1\r\n",
        "\xEF\xBB\xBF"
        "2|2|2|2\r\n");
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_FALSE(program.ReadFile("temp.out").isEmpty());
    EXPECT_EQ(QueryRows(database, "select id from sequences"), QStringList { "1" });
    EXPECT_EQ(QueryRows(database, "select id from words"), QStringList { "1" });

    // A short occurrence line is only a warning to the shell, but it shows.
    outcome = Import("\xEF\xBB\xBF",
        "\xEF\xBB\xBF"
        "5|5\r\n");
    EXPECT_FALSE(program.ReadFile("temp.out").isEmpty());

    // A missing import file.
    QFile::remove(program.path("words.in"));
    outcome = RunRedirected(program.path("sqlite3"), { database }, program.dir(),
        program.path("sqlite-commands.dat"), program.path("temp.out"), program.path("temp.err"));
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_FALSE(program.ReadFile("temp.out").isEmpty());
}

} // namespace
