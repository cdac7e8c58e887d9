// strofalin-cli index as a script runs it: its own program folder with a tiny
// forms.db, output on standard error, the exit status.
#include "IndexingFixtures.h"
#include "common/TestDictionary.h"
#include "indexing/TEXT_PROCESS.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

bool MakeFormsDb(const QString& path)
{
    return WriteFormsDb(path, "create table forms (id integer primary key, word text, initform_id integer)",
        { { 10, "мама", 10 }, { 20, "мыла", 21 }, { 30, "раму", 31 } });
}

class IndexCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QFile::copy(STROFALIN_CLI_PATH, program.path("strofalin-cli")));
        ASSERT_TRUE(MakeFormsDb(program.path("forms.db")));
        text = program.WriteFile("texts/a.txt", Utf8WithBom("Мама мыла раму. Кот спал."));
    }

    // Runs the command; its standard error lands in errors. With a file name,
    // standard error goes to that file in the program folder instead, and the
    // command runs in a process group of its own, as a terminal starts it.
    int Run(const QStringList& arguments, const QString& errorFile = {})
    {
        return RunCli(QStringList { "index" } + arguments, errorFile);
    }

    // Any command; its standard output lands in output.
    int RunCli(const QStringList& arguments, const QString& errorFile = {})
    {
        QProcess process;
        process.setProgram(program.path("strofalin-cli"));
        process.setArguments(arguments);
        process.setWorkingDirectory(program.dir());
        if (!errorFile.isEmpty()) {
            process.setStandardErrorFile(program.path(errorFile));
            process.setChildProcessModifier([] { ::setpgid(0, 0); });
        }
        process.start();
        process.waitForFinished(-1);
        errors = errorFile.isEmpty() ? QString::fromUtf8(process.readAllStandardError())
                                     : QString::fromUtf8(program.ReadFile(errorFile));
        output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    ProgramFolder program;
    QString text;
    QString errors;
    QString output;
};

TEST_F(IndexCommand, IndexesReportsFailuresAndSkipsWhatIsDone)
{
    const QString database = program.path("new.db");
    const QString missing = program.path("texts/missing.txt");
    EXPECT_EQ(Run({ "--new", database, text, missing }), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("[1/2] " + text)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(missing)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Предложений: 2, Слов: 5")) << errors.toStdString();
    EXPECT_TRUE(errors.trimmed().endsWith(
        "Задание выполнено, но не проиндексировано файлов: 1 из 2 (причины — в сообщениях)"))
        << errors.toStdString();
    EXPECT_EQ(QueryRows(database, "select id, sequence, book_id from sequences"),
        (QStringList { "1|Мама мыла раму.|1", "2|Кот спал.|1" }));
    EXPECT_EQ(QueryRows(database, "select id, form_id, initform_id, sequence_id from words"),
        (QStringList { "1|10|10|1", "2|20|21|1", "3|30|31|1", "4|-1|-1|2", "5|-2|-2|2" }));

    // A relative path is registered as the same absolute path, so it is skipped.
    EXPECT_EQ(Run({ database, "texts/a.txt" }), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Файл уже проиндексирован: " + text)) << errors.toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from books"), 1);
}

TEST_F(IndexCommand, RefusesWhatItCannotDoWithoutTouchingFiles)
{
    const QString existing = program.NewDatabase("existing.db");
    const QByteArray before = program.ReadFile("existing.db");
    EXPECT_EQ(Run({ "--new", existing, text }), 2);
    EXPECT_EQ(program.ReadFile("existing.db"), before);

    EXPECT_EQ(Run({ program.path("absent.db"), text }), 2);
    EXPECT_FALSE(QFile::exists(program.path("absent.db")));
    EXPECT_EQ(Run({ "--bogus" }), 2);
    EXPECT_EQ(Run({}), 2);

    QFile::remove(program.path("forms.db"));
    EXPECT_EQ(Run({ existing, text }), 1);
    EXPECT_EQ(QueryNumber(existing, "select count(*) from books"), 0);
}

// Ctrl+C at the terminal while the first of two files is imported: the whole
// process group gets SIGINT. The import in hand must go through untouched, the
// second file must be left for later, and the run must say it was interrupted.
TEST_F(IndexCommand, CtrlCFinishesTheFileInHandAndReportsTheStop)
{
    const QString second = program.WriteFile("texts/b.txt", Utf8WithBom("Мама спала."));
    // The shell stands in for the terminal once: it signals the command's group
    // and goes on with the import when the command has taken the stop request
    // (or after a minute, so that a fault fails the test instead of hanging it).
    ASSERT_TRUE(program.ReplaceShell(
        "if [ ! -e signalled ]; then\n"
        "  touch signalled\n"
        "  kill -INT -$PPID\n"
        "  i=0\n"
        "  while [ $i -lt 600 ] && ! grep -q 'остановка после текущего файла' cli.err; do\n"
        "    sleep 0.1; i=$((i + 1))\n"
        "  done\n"
        "fi\n"
        "exec \"$REAL\" \"$@\""));
    const QString database = program.path("new.db");

    EXPECT_EQ(Run({ "--new", database, text, second }, "cli.err"), 130) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Файлов: 1 из 2")) << errors.toStdString();
    EXPECT_TRUE(errors.trimmed().endsWith("Задание прервано: обработано файлов 1 из 2"))
        << errors.toStdString();
    EXPECT_EQ(QueryRows(database, "select filename from books"), QStringList { text });
    EXPECT_EQ(QueryRows(database, "select id, sequence, book_id from sequences"),
        (QStringList { "1|Мама мыла раму.|1", "2|Кот спал.|1" }));
    EXPECT_EQ(QueryNumber(database, "select count(*) from words"), 5);
}

// --capped with --dictionary-words-only gives the tables of older databases:
// no row for a word outside the dictionary, nothing in unknown_words, and no
// claim that every word is stored; --whole-sentences is still taken.
TEST_F(IndexCommand, CappedDictionaryWordsOnlyKeepsTheOldTables)
{
    const QString old = program.path("old.db");
    EXPECT_EQ(Run({ "--new", "--capped", "--dictionary-words-only", old, text }), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("не сохранено предложений длиннее 300 символов: 0")) << errors.toStdString();
    EXPECT_EQ(QueryRows(old, "select id, form_id, initform_id, sequence_id from words"),
        (QStringList { "1|10|10|1", "2|20|21|1", "3|30|31|1" }));
    EXPECT_EQ(QueryNumber(old, "select count(*) from unknown_words"), 0);
    EXPECT_EQ(QueryNumber(old, "select count(*) from strofalin_meta where value='every'"), 0);

    const QString whole = program.path("whole.db");
    EXPECT_EQ(Run({ "--new", "--whole-sentences", whole, text }), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("не сохранено")) << errors.toStdString();
    EXPECT_EQ(QueryNumber(whole, "select count(*) from words"), 5);
}

// The guard lived in the build window: the console wrote a text into the
// program's template, and every later new database started with it.
TEST_F(IndexCommand, ConsoleIndexesIntoTheProgramsTemplate)
{
    const QByteArray before = program.ReadFile("sample.db");
    EXPECT_EQ(Run({ program.path("sample.db"), text }), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("шаблон новых баз данных программы, а не база предложений")))
        << errors.toStdString();
    EXPECT_EQ(program.ReadFile("sample.db"), before);
}

// --new left an empty database behind when forms.db failed to load or the
// database could not take rows; the next --new then refused the name.
TEST_F(IndexCommand, NewDatabaseIsLeftBehindWhenNothingCanBeStored)
{
    const QString withoutDictionary = program.path("no-dictionary.db");
    QFile::rename(program.path("forms.db"), program.path("forms.db.away"));
    EXPECT_EQ(Run({ "--new", withoutDictionary, text }), 1);
    EXPECT_FALSE(QFile::exists(withoutDictionary));
    EXPECT_TRUE(errors.contains(QStringLiteral("удалена: в неё ничего не записано"))) << errors.toStdString();
    QFile::rename(program.path("forms.db.away"), program.path("forms.db"));

    ASSERT_TRUE(ExecSql(program.path("sample.db"), "drop table books"));
    const QString brokenTemplate = program.path("broken.db");
    EXPECT_EQ(Run({ "--new", brokenTemplate, text }), 1);
    EXPECT_FALSE(QFile::exists(brokenTemplate));
    EXPECT_TRUE(errors.contains(QStringLiteral("Файлов: 0 из 1"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Задание завершено с ошибками: ошибка базы данных")))
        << errors.toStdString();
}

// The console's own messages were English ("does not exist; use --new").
TEST_F(IndexCommand, ConsoleSpeaksEnglish)
{
    const QString existing = program.NewDatabase("existing.db");
    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        { { "index", "--bogus" }, "неизвестный параметр --bogus" },
        { { "index" }, "не указана база данных" },
        { { "index", program.path("absent.db"), text }, "нет файла " },
        { { "index", "--new", existing, text }, "уже существует" },
        { { "index", "--new", program.path("no-folder/new.db"), text }, "не удалось создать базу данных" },
        { { "search", "--limit", "many", existing }, "принимает целое число" },
        { { "check" }, "укажите одну базу данных" },
        { { "frobnicate" }, "Неизвестная команда: frobnicate" },
    };
    for (const auto& c : cases) {
        EXPECT_NE(RunCli(c.arguments), 0);
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.said))) << errors.toStdString();
    }
}

// strofalin-cli check stamps a database that matches the dictionary, so that
// a database of the first version can be extended again; one that differs is
// reported with exit status 3 and left unstamped.
TEST_F(IndexCommand, CheckCommandStampsOnlyAMatchingDatabase)
{
    const QString database = program.path("checked.db");
    ASSERT_EQ(Run({ "--new", database, text }), 0) << errors.toStdString();
    ASSERT_TRUE(ExecSql(database, "drop table strofalin_meta"));
    EXPECT_EQ(RunCli({ "check", database }), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("проверено предложений 2, словоупотреблений 5")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Время проверки: "))) << output.toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from strofalin_meta"), 3);

    ASSERT_TRUE(ExecSql(database, "drop table strofalin_meta; update words set form_id = 99 where id = 1"));
    EXPECT_EQ(RunCli({ "check", database }), 3) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Расхождения со словарём"))) << output.toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from sqlite_master where name = 'strofalin_meta'"), 0);
}

} // namespace

// Books go in with their own titles; a damaged one is named with what is wrong
// and leaves no row; a UTF-8 file with a stray byte is told of and stored.
TEST_F(IndexCommand, BooksKeepTheirTitlesAndDamagedOnesLeaveNothing)
{
    const QByteArray fb2
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><description><title-info>"
          "<author><first-name>Лев</first-name><last-name>Толстой</last-name></author>"
          "<book-title>Проба</book-title></title-info></description>"
          "<body><section><p>Мама мыла раму.</p><p>Кот спал.</p></section></body></FictionBook>";
    const QString book = program.WriteFile("texts/book.fb2", fb2);
    const QString cut = program.WriteFile("texts/cut.fb2", fb2.left(fb2.size() - 40));
    // "Мама " and a stray byte before "мыла", among enough good letters to stay UTF-8.
    const QString stray = program.WriteFile(
        "texts/stray.txt", QStringLiteral("Мама мыла раму. ").repeated(5).toUtf8().insert(9, '\xFF'));
    const QString database = program.path("books.db");
    EXPECT_EQ(Run({ "--new", database, book, cut, stray }), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Книга не прочитана: «%1»: XML").arg(cut)))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(ReplacedText(stray, 1))) << errors.toStdString();
    EXPECT_EQ(QueryRows(database, "select id, title from books order by id"),
        (QStringList { "1|Лев Толстой. Проба", "2|stray" }));
    EXPECT_EQ(QueryRows(database, "select sequence, book_id from sequences where id<=4 order by id"),
        (QStringList { "Мама мыла раму.|1", "Кот спал.|1", "Мама \uFFFDмыла раму.|2", "Мама мыла раму.|2" }));
}
