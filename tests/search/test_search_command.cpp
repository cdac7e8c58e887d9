// strofalin-cli search --format csv|json, as a script reads it back: its own
// program folder with a tiny forms.db and a database it indexed itself.
#include "common/StrictCsv.h"
#include "common/TestSupport.h"
#include "common/XlsxReading.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Builds the small dictionary table for the copied program. кот and кота share initform_id 1, so a
// search for кота also finds Кот unless --exact is given; пёс and дом each stand alone. Returns
// false if the open or the SQL fails.
bool MakeFormsDb(const QString& path)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db,
               "create table forms (id integer primary key, word text, initform_id integer);"
               "insert into forms values (1, 'кот', 1), (2, 'кота', 1), (3, 'пёс', 3), (4, 'дом', 4);",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    // Reached on failure too: sqlite3_open normally hands back a handle even when it fails, and
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

// Gives each test a fresh program folder with the program, its forms.db and a one-book database
// that the program itself has indexed. Run() overwrites output and errors, so a test must read or
// copy them before its next call.
class SearchCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        // The copy runs from the folder where forms.db is put, so both must be in place before the
        // index run below.
        ASSERT_TRUE(QFile::copy(STROFALIN_CLI_PATH, program.path("strofalin-cli")));
        ASSERT_TRUE(MakeFormsDb(program.path("forms.db")));
        // The comma in the file name, which also ends up in the book title, and the quotes inside
        // sentence 2 have to survive CSV and JSON quoting. The text splits into three sentences.
        const QString text = program.WriteFile("texts/книга, первая.txt",
            QStringLiteral("Пёс спал. Кот сказал: \"Кота нет, дом | пуст\". Конец.").toUtf8());
        database = program.path("lit.db");
        ASSERT_EQ(Run({ "index", "--new", database, text }), 0) << errors.toStdString();
        file = text;
    }

    // Runs the copied program to its end, with no time limit. A crash returns -1, so it cannot
    // pass for one of the expected codes 0, 2 and 4.
    int Run(const QStringList& arguments)
    {
        QProcess process;
        process.setProgram(program.path("strofalin-cli"));
        process.setArguments(arguments);
        process.start();
        process.waitForFinished(-1);
        output = process.readAllStandardOutput();
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    ProgramFolder program;
    QString database;
    QString file;
    QByteArray output;
    QString errors;
};

const char* const kHit = "Кот сказал: \"Кота нет, дом | пуст\".";

// With one sentence of context, the hit in sentence 2 has text on both sides, while the hit in
// sentence 1 has an empty context before it. The three rows are a header and one row per query, in
// the order of the -q options.
TEST_F(SearchCommand, CsvReadsBackAsOneRecordPerFragment)
{
    ASSERT_EQ(Run({ "search", "--format", "csv", "--before", "1", "--after", "1", "-q", "кота дом", "-q",
                  "пёс", database }),
        0)
        << errors.toStdString();
    // Checked on the raw bytes, before decoding can drop a byte order mark.
    EXPECT_FALSE(output.startsWith("\xEF\xBB\xBF"));
    const CsvTable table = ReadStrictCsv(QString::fromUtf8(output));
    ASSERT_EQ(table.error, QString()) << output.toStdString();
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows.at(0).size(), 9);
    EXPECT_EQ(table.rows.at(1),
        QStringList({ "кота дом", database, "книга, первая", file, "2", "Пёс спал.", QString::fromUtf8(kHit),
            "Конец.", "Кот Кота дом" }));
    EXPECT_EQ(table.rows.at(2),
        QStringList({ "пёс", database, "книга, первая", file, "1", "", "Пёс спал.", QString::fromUtf8(kHit),
            "Пёс" }));
}

// --exact leaves only Кот as a matched word though Кота is in the same sentence, and without
// --before and --after both contexts are empty.
TEST_F(SearchCommand, JsonReadsBackAsAnArrayOfFragments)
{
    ASSERT_EQ(Run({ "search", "--format", "json", "--exact", "-q", "кот", database }), 0)
        << errors.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << output.toStdString();
    ASSERT_TRUE(document.isArray());
    ASSERT_EQ(document.array().size(), 1);
    const QJsonObject record = document.array().at(0).toObject();
    EXPECT_EQ(record.value("query").toString(), "кот");
    EXPECT_EQ(record.value("database").toString(), database);
    EXPECT_EQ(record.value("book_title").toString(), "книга, первая");
    EXPECT_EQ(record.value("file_name").toString(), file);
    EXPECT_EQ(record.value("hit_sentence_id").toInt(), 2);
    EXPECT_EQ(record.value("context_before").toString(), "");
    EXPECT_EQ(record.value("hit_sentence").toString(), QString::fromUtf8(kHit));
    EXPECT_EQ(record.value("context_after").toString(), "");
    EXPECT_EQ(record.value("matched_words").toVariant().toStringList(), QStringList({ "Кот" }));

    // Nothing found is still an array; the text output stays the default.
    ASSERT_EQ(Run({ "search", "--format", "json", "-q", "xyz", database }), 0);
    EXPECT_EQ(QJsonDocument::fromJson(output).array().size(), 0) << output.toStdString();
    ASSERT_EQ(Run({ "search", "--exact", "-q", "кот", database }), 0);
    EXPECT_EQ(QString::fromUtf8(output), QString::fromUtf8(kHit) + u'\n' + QString(90, u'-') + u'\n');
    EXPECT_EQ(Run({ "search", "--format", "xml", "-q", "кот", database }), 2);
}

// --output writes what standard output would get; xlsx needs it and gives the
// csv's rows as a workbook that a real reader opens.
TEST_F(SearchCommand, OutputFileAndWorkbook)
{
    const QStringList query = { "-q", "кота дом", "-q", "пёс", database };
    ASSERT_EQ(Run(QStringList({ "search", "--format", "csv" }) + query), 0) << errors.toStdString();
    // Kept as the reference, because each later Run() replaces output.
    const QByteArray csv = output;
    const QString csvPath = program.path("found.csv");
    ASSERT_EQ(Run(QStringList({ "search", "--format", "csv", "--output", csvPath }) + query), 0)
        << errors.toStdString();
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(program.ReadFile("found.csv"), csv);

    // A workbook without --output is refused with status 2, and the message names the option.
    EXPECT_EQ(Run(QStringList({ "search", "--format", "xlsx" }) + query), 2);
    EXPECT_TRUE(errors.contains("--output")) << errors.toStdString();
    const QString xlsxPath = program.path("found.xlsx");
    ASSERT_EQ(Run(QStringList({ "search", "--format", "xlsx", "--output", xlsxPath }) + query), 0)
        << errors.toStdString();
    EXPECT_TRUE(output.isEmpty());
    const ReadWorkbook workbook = ReadXlsx(xlsxPath);
    ASSERT_EQ(workbook.error, QString());
    ASSERT_EQ(workbook.sheets.size(), 2);
    const CsvTable table = ReadStrictCsv(QString::fromUtf8(csv));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(SheetMismatches(workbook.sheets.at(0), table.rows), QStringList());
    // The totals: per line, sentences and matched word occurrences (Кот, Кота, дом; Пёс).
    const ReadSheet& totals = workbook.sheets.at(1);
    EXPECT_EQ(totals.name, QStringLiteral("Итоги"));
    // Guards the fixed row indexes of the loop below, which reads only the first three rows and
    // four columns.
    ASSERT_GE(totals.rows.size(), 3);
    QList<QStringList> lines;
    for (qsizetype r = 0; r < 3; ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < 4; ++c)
            cells.append(totals.rows.at(r).value(c).value);
        lines.append(cells);
    }
    EXPECT_EQ(lines,
        QList<QStringList>({ { "Запрос", "База данных", "Предложений", "Вхождений" },
            { "кота дом", database, "1", "3" }, { "пёс", database, "1", "1" } }));

    // An output file that cannot be written is told, with its own exit status.
    EXPECT_EQ(
        Run(QStringList({ "search", "--format", "xlsx", "--output", program.path("нет/f.xlsx") }) + query),
        4);
    EXPECT_TRUE(errors.contains(QStringLiteral("Не удалось записать файл"))) << errors.toStdString();
}

} // namespace
