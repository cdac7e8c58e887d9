// The sqlite3 shell missing, broken or killed, the command script missing, and
// a run of the program killed after it registered a file.
#include "FaultFixtures.h"
#include "common/TestDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct ShellFault {
    const char* name;
    std::function<bool(const ProgramFolder&)> apply;
    const char* reasonPart; // what the message must say about the cause
};

void PrintTo(const ShellFault& fault, std::ostream* os)
{
    *os << fault.name;
}

class ShellFaults : public ::testing::TestWithParam<ShellFault> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        FillFixtureDictionary(dictionary);
        database = folder.NewDatabase(QStringLiteral("shell.db"));
        kept = folder.WriteFile(QStringLiteral("kept.txt"), SampleText(QStringLiteral("раньше")));
        RecordingSteps first;
        RunIndexing(folder, database, { Listed(kept) }, first, dictionary);
        ASSERT_TRUE(first.status.ok() && first.messages.isEmpty())
            << first.messages.join(u'\n').toStdString();
        text = folder.WriteFile(QStringLiteral("text.txt"), SampleText(QStringLiteral("сейчас")));
    }

    ProgramFolder folder;
    WORDS_CHECKER dictionary;
    QString database;
    QString kept;
    QString text;
};

// After a failed import the file is reported, nothing of it stays, what was
// stored before is intact, and the next run with a working shell indexes it.
TEST_P(ShellFaults, FailedImportIsReportedUndoneAndRetried)
{
    ASSERT_TRUE(GetParam().apply(folder));
    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary);

    ASSERT_TRUE(steps.ended);
    ASSERT_EQ(steps.messages.size(), 1) << steps.messages.join(u'\n').toStdString();
    EXPECT_TRUE(steps.messages.first().contains(text)) << steps.messages.first().toStdString();
    EXPECT_TRUE(steps.messages.first().contains(QString::fromUtf8(GetParam().reasonPart)))
        << steps.messages.first().toStdString();
    EXPECT_EQ(StoredSentences(database, text), -1) << "nothing of a failed file may stay";
    EXPECT_EQ(StoredSentences(database, kept), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 1);

    // Repair the program folder and run again.
    QFile::remove(folder.path(QStringLiteral("sqlite3")));
    ASSERT_TRUE(QFile::copy(RealShell(), folder.path(QStringLiteral("sqlite3"))));
    QFile::remove(folder.path(QStringLiteral("sqlite-commands.dat")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sqlite-commands.dat"),
        folder.path(QStringLiteral("sqlite-commands.dat"))));
    RecordingSteps retry;
    RunIndexing(folder, database, { Listed(text) }, retry, dictionary);
    EXPECT_EQ(retry.skipped, QStringList()) << "a failed file must not count as indexed";
    EXPECT_EQ(retry.messages, QStringList());
    EXPECT_EQ(StoredSentences(database, text), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 2);
}

bool RemoveShell(const ProgramFolder& folder)
{
    return QFile::remove(folder.path(QStringLiteral("sqlite3")));
}

// Execution needs an x bit even for root.
bool MakeShellNotExecutable(const ProgramFolder& folder)
{
    return QFile::setPermissions(
        folder.path(QStringLiteral("sqlite3")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool RemoveCommandScript(const ProgramFolder& folder)
{
    return QFile::remove(folder.path(QStringLiteral("sqlite-commands.dat")));
}

// The real shell runs the script up to just before COMMIT, then kills itself
// with SIGKILL: its transaction is left open with a hot journal behind it.
bool KillShellBeforeCommit(const ProgramFolder& folder)
{
    return folder.ReplaceShell(
        QStringLiteral("sed 's/^COMMIT;/.shell kill -9 $PPID\\nCOMMIT;/' | \"$REAL\" \"$@\"\nexit $?"));
}

// The real shell does all its work; then the process dies by a signal.
bool KillAfterImport(const ProgramFolder& folder)
{
    return folder.ReplaceShell(QStringLiteral("\"$REAL\" \"$@\"\nkill -9 $$"));
}

// The real shell does all its work, but the process reports failure.
bool ExitNonZeroAfterImport(const ProgramFolder& folder)
{
    return folder.ReplaceShell(QStringLiteral("\"$REAL\" \"$@\"\nexit 3"));
}

// Half of the script: sentences imported, the words never, the shell ends without COMMIT.
bool StopHalfway(const ProgramFolder& folder)
{
    return folder.ReplaceShell(QStringLiteral("sed '/^\\.mode csv/,$d' | \"$REAL\" \"$@\""));
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellFaults,
    ::testing::Values(ShellFault { "ShellMissing", RemoveShell, "не удалось запустить" },
        ShellFault { "ShellNotExecutable", MakeShellNotExecutable, "не удалось запустить" },
        ShellFault { "CommandScriptMissing", RemoveCommandScript, "в базу попало предложений 0 из 2" },
        ShellFault { "ShellKilledBeforeCommit", KillShellBeforeCommit, "sqlite3" },
        ShellFault { "ShellKilledAfterImport", KillAfterImport, "аварийно" },
        ShellFault { "ShellExitsNonZero", ExitNonZeroAfterImport, "с кодом 3" },
        ShellFault { "ShellStopsHalfway", StopHalfway, "в базу попало" }),
    [](const auto& info) { return std::string(info.param.name); });

// A run of the program killed after it registered a file in books leaves the
// row without the file's sentences (the shell imports them in one transaction,
// so a kill leaves all or none). The next run must index that file again
// instead of skipping it as done.
TEST(KilledRun, NextRunReindexesTheInterruptedFile)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("killed.db"));
    const QString text = folder.WriteFile(QStringLiteral("interrupted.txt"),
        QStringLiteral("Первое. Второе. Третье. Мама мыла раму. Кот спит.\r\n").toUtf8());

    // What the killed run left: the books row alone.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
    const QString sql
        = QStringLiteral("insert into books (filename,title,filesize) values('%1','interrupted',%2);")
              .arg(text)
              .arg(QFileInfo(text).size());
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary);

    ASSERT_TRUE(steps.status.ok()) << steps.status.message().toStdString();
    EXPECT_EQ(steps.skipped, QStringList()) << "the interrupted file was skipped as already indexed";
    EXPECT_EQ(StoredSentences(database, text), 5);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 1);
}

// A file whose text holds no sentence is said to be skipped and is not
// registered. One registered by an earlier version of the program is
// complete, not interrupted: a run skips it like any indexed file.
TEST(KilledRun, FileWithoutSentencesIsSkippedRegisteredOrNot)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("empty.db"));
    const QString text = folder.WriteFile(QStringLiteral("blank.txt"), QByteArray("  ...  \r\n"));

    RecordingSteps first;
    RunIndexing(folder, database, { Listed(text) }, first, dictionary);
    ASSERT_TRUE(first.status.ok()) << first.status.message().toStdString();
    EXPECT_EQ(first.messages, QStringList { "Файл пропущен: " + text + " (в файле нет предложений)" });
    EXPECT_EQ(QueryNumber(database, QStringLiteral("select count(*) from books")), 0);

    ASSERT_TRUE(ExecSql(database,
        QStringLiteral("insert into books(filename, title, filesize) values ('%1', 'blank', %2)")
            .arg(text)
            .arg(QFileInfo(text).size())
            .toUtf8()
            .constData()));
    RecordingSteps second;
    RunIndexing(folder, database, { Listed(text) }, second, dictionary);
    ASSERT_TRUE(second.status.ok()) << second.status.message().toStdString();
    EXPECT_EQ(second.skipped, QStringList { text });
    EXPECT_EQ(second.messages, QStringList());
    EXPECT_EQ(QueryNumber(database, QStringLiteral("select count(*) from books")), 1)
        << "the file was registered twice";
}

} // namespace

namespace {

// Another process takes the database for twelve seconds just as the shell starts:
// the shell gives up after its own wait, and the job cannot undo the file's
// registration either (its wait is shorter). However that run ends, the next
// run after the lock is gone must index the file, not skip it as done.
TEST(LockedDuringImport, NextRunIndexesTheFile)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("busy.db"));
    const QString text = folder.WriteFile(QStringLiteral("busy.txt"), SampleText(QStringLiteral("занято")));
    ASSERT_TRUE(folder.ReplaceShell(QStringLiteral(
        "\"$REAL\" \"$@\" 'BEGIN EXCLUSIVE;' 'DELETE FROM unknown_words;' '.shell sleep 12' </dev/null &\n"
        "sleep 1\n\"$REAL\" \"$@\"")));

    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary, 2000);
    ASSERT_TRUE(steps.ended);
    QStringList shown = steps.messages;
    shown << steps.status.message();
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("locked"))) << shown.join(u'\n').toStdString();

    // Wait for the other process to let go.
    sqlite3* waiter = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &waiter), SQLITE_OK);
    sqlite3_busy_timeout(waiter, 30000);
    EXPECT_EQ(sqlite3_exec(waiter, "begin immediate; commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(waiter);

    QFile::remove(folder.path(QStringLiteral("sqlite3")));
    ASSERT_TRUE(QFile::copy(RealShell(), folder.path(QStringLiteral("sqlite3"))));
    RecordingSteps retry;
    RunIndexing(folder, database, { Listed(text) }, retry, dictionary);
    EXPECT_TRUE(retry.status.ok()) << retry.status.message().toStdString();
    EXPECT_EQ(retry.skipped, QStringList()) << "the file whose import failed was skipped as already indexed";
    EXPECT_EQ(StoredSentences(database, text), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

} // namespace

namespace {

// Another program's run (another installation, an older version) took the
// same ids just before this run's shell started: the import fails on them and
// is undone, and the undo must take this file's rows only, never the other
// book's sentence and occurrence that carry the same ids.
TEST(ForeignRowsOnTheSameIds, FailedImportUndoesOnlyItsOwnBook)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("foreign.db"));
    const QString kept = folder.WriteFile(QStringLiteral("kept.txt"), SampleText(QStringLiteral("раньше")));
    RecordingSteps first;
    RunIndexing(folder, database, { Listed(kept) }, first, dictionary);
    ASSERT_TRUE(first.status.ok());
    ASSERT_EQ(QueryRows(database,
                  QStringLiteral("select max(id) from sequences union all select max(id) from words")),
        (QStringList { "2", "6" })); // every word: «раньше» and «спит» are outside the dictionary

    ASSERT_TRUE(folder.ReplaceShell(
        QStringLiteral("\"$REAL\" \"$@\" \"insert into books (id,filename,title,filesize) "
                       "values(999,'/elsewhere/other.txt','other',1); "
                       "insert into sequences values(3,'Чужое предложение.',999); "
                       "insert into words values(7,1,1,3);\" </dev/null\n"
                       "exec \"$REAL\" \"$@\"")));
    const QString text = folder.WriteFile(QStringLiteral("text.txt"), SampleText(QStringLiteral("сейчас")));
    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary);

    ASSERT_EQ(steps.messages.size(), 1) << steps.messages.join(u'\n').toStdString();
    EXPECT_TRUE(steps.messages.first().contains(QStringLiteral("UNIQUE")))
        << steps.messages.first().toStdString();
    EXPECT_EQ(StoredSentences(database, text), -1);
    EXPECT_EQ(
        QueryRows(database, QStringLiteral("select id, sequence, book_id from sequences where id >= 3")),
        QStringList { QStringLiteral("3|Чужое предложение.|999") });
    EXPECT_EQ(QueryRows(database, QStringLiteral("select id, sequence_id from words where id >= 7")),
        QStringList { QStringLiteral("7|3") });
    EXPECT_EQ(StoredSentences(database, kept), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

} // namespace
