// Two indexing runs at once through one program folder: two real strofalin-cli
// processes, into one database and into two. Each import must wait for the
// other, so that neither overwrites the other's import files, takes the same
// ids, or undoes the other's rows; a run killed while it held the lock must
// not block the next; a stop asked while waiting must end the run at once.
#include "FaultFixtures.h"
#include "common/TestDictionary.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kPolls = 600; // polls of 0.1 s: a fault fails the test instead of hanging it

class ConcurrentRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(STROFALIN_CLI_PATH, folder.path(QStringLiteral("strofalin-cli"))));
        ASSERT_TRUE(WriteFormsDb(folder.path(QStringLiteral("forms.db")),
            { { 10, "кот", 10 }, { 1, "мама", 1 }, { 3, "мыла", 3 }, { 4, "раму", 5 } }));
        for (int i = 0; i < 4; ++i) {
            first << TextFile(QStringLiteral("a%1.txt").arg(i), i);
            second << TextFile(QStringLiteral("b%1.txt").arg(i), i + 10);
        }
    }

    // A text of a few sentences, some words of them in forms.db.
    QString TextFile(const QString& name, int number)
    {
        QString text;
        for (int s = 0; s <= number % 3 + 1; ++s)
            text += QStringLiteral("Мама мыла раму %1 раз %2. Кот спит, а мама нет!\r\n").arg(number).arg(s);
        return folder.WriteFile(QStringLiteral("texts/") + name, "\xEF\xBB\xBF" + text.toUtf8());
    }

    // Starts strofalin-cli index; standard error goes to errorFile in the program folder.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& errorFile)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(folder.path(QStringLiteral("strofalin-cli")));
        process->setArguments(QStringList { QStringLiteral("index") } + arguments);
        process->setWorkingDirectory(folder.dir());
        process->setStandardErrorFile(folder.path(errorFile));
        process->start();
        EXPECT_TRUE(process->waitForStarted(-1));
        return process;
    }

    int Finish(QProcess& process)
    {
        if (!process.waitForFinished(kPolls * 100)) {
            process.kill();
            process.waitForFinished(-1);
            ADD_FAILURE() << "strofalin-cli did not end";
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    int Run(const QStringList& arguments)
    {
        auto process = Start(arguments, QStringLiteral("run.err"));
        return Finish(*process);
    }

    QString Errors(const QString& errorFile) const { return QString::fromUtf8(folder.ReadFile(errorFile)); }

    // True once the file exists (or the text appears in it), false after kPolls polls.
    bool WaitFor(const QString& file, const QString& text = {}) const
    {
        for (int i = 0; i < kPolls; ++i) {
            if (QFile::exists(folder.path(file)) && Errors(file).contains(text))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Every table with each file's rows numbered from the file's first row, so
    // that two orders of importing the same files compare equal.
    static QStringList Tables(const QString& database)
    {
        QStringList rows;
        rows << QueryRows(database, QStringLiteral("select filename, title, filesize from books order by 1"));
        rows << QueryRows(database,
            QStringLiteral(
                "select b.filename, s.id - (select min(id) from sequences where book_id=s.book_id), "
                "s.sequence from sequences s left join books b on b.id=s.book_id order by 1, 2"));
        rows << QueryRows(database,
            QStringLiteral(
                "select b.filename, s.id - (select min(id) from sequences where book_id=s.book_id), "
                "w.id - (select min(x.id) from words x join sequences y on y.id=x.sequence_id "
                "where y.book_id=s.book_id), "
                // A word outside the dictionary by its text: its id depends on
                // which run stored it first.
                "coalesce((select word from unknown_words u where u.id=w.form_id), w.form_id), "
                "coalesce((select word from unknown_words u where u.id=w.initform_id), w.initform_id) "
                "from words w "
                "left join sequences s on s.id=w.sequence_id left join books b on b.id=s.book_id "
                "order by 1, 2, 3"));
        rows << QueryRows(database, QStringLiteral("select word from unknown_words order by 1"));
        rows << QueryRows(database,
            QStringLiteral("select count(distinct word), count(*), max(id) < 0 from unknown_words"));
        // Ids stay one gapless run in each table.
        for (const char* table : { "books", "sequences", "words" })
            rows << QueryRows(database,
                QStringLiteral("select '%1', count(*), min(id), max(id) from %1").arg(QLatin1String(table)));
        return rows;
    }

    ProgramFolder folder;
    QStringList first;
    QStringList second;
};

// Each import sleeps a little first, so that the two runs overlap.
bool SlowShell(const ProgramFolder& folder)
{
    return folder.ReplaceShell(QStringLiteral("sleep 0.2\nexec \"$REAL\" \"$@\""));
}

TEST_F(ConcurrentRuns, TwoRunsIntoOneDatabaseKeepEachOthersRows)
{
    const QString reference = folder.path(QStringLiteral("reference.db"));
    ASSERT_EQ(Run(QStringList { QStringLiteral("--new"), reference } + first), 0);
    ASSERT_EQ(Run(QStringList { reference } + second), 0);

    ASSERT_TRUE(SlowShell(folder));
    const QString database = folder.NewDatabase(QStringLiteral("shared.db"));
    auto a = Start(QStringList { database } + first, QStringLiteral("a.err"));
    auto b = Start(QStringList { database } + second, QStringLiteral("b.err"));
    EXPECT_EQ(Finish(*a), 0) << Errors(QStringLiteral("a.err")).toStdString();
    EXPECT_EQ(Finish(*b), 0) << Errors(QStringLiteral("b.err")).toStdString();

    EXPECT_EQ(Tables(database), Tables(reference));
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

TEST_F(ConcurrentRuns, TwoRunsIntoTwoDatabasesKeepTheirOwnImportFiles)
{
    const QString referenceA = folder.path(QStringLiteral("reference-a.db"));
    const QString referenceB = folder.path(QStringLiteral("reference-b.db"));
    ASSERT_EQ(Run(QStringList { QStringLiteral("--new"), referenceA } + first), 0);
    ASSERT_EQ(Run(QStringList { QStringLiteral("--new"), referenceB } + second), 0);

    ASSERT_TRUE(SlowShell(folder));
    const QString databaseA = folder.path(QStringLiteral("a.db"));
    const QString databaseB = folder.path(QStringLiteral("b.db"));
    auto a = Start(QStringList { QStringLiteral("--new"), databaseA } + first, QStringLiteral("a.err"));
    auto b = Start(QStringList { QStringLiteral("--new"), databaseB } + second, QStringLiteral("b.err"));
    EXPECT_EQ(Finish(*a), 0) << Errors(QStringLiteral("a.err")).toStdString();
    EXPECT_EQ(Finish(*b), 0) << Errors(QStringLiteral("b.err")).toStdString();

    // Each database alone saw one run, so even the ids are the same.
    for (const char* table : { "books", "sequences", "words", "unknown_words" }) {
        const QString sql = QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table));
        EXPECT_EQ(QueryRows(databaseA, sql), QueryRows(referenceA, sql)) << table;
        EXPECT_EQ(QueryRows(databaseB, sql), QueryRows(referenceB, sql)) << table;
    }
    EXPECT_EQ(DatabaseProblems(databaseA), QStringList());
    EXPECT_EQ(DatabaseProblems(databaseB), QStringList());
}

// The shell stands still until the test releases it, after it says that it runs.
bool HeldShell(const ProgramFolder& folder)
{
    return folder.ReplaceShell(QStringLiteral("echo $$ > shell.pid\n"
                                              "i=0\n"
                                              "while [ ! -e release ] && [ $i -lt %1 ]; do\n"
                                              "  sleep 0.1; i=$((i + 1))\n"
                                              "done\n"
                                              "exec \"$REAL\" \"$@\"")
                                   .arg(kPolls));
}

// A run killed in the middle of an import leaves its lock file behind; the
// next run must take it over and index the killed run's file as well.
TEST_F(ConcurrentRuns, LockOfAKilledRunDoesNotBlockTheNext)
{
    const QString database = folder.NewDatabase(QStringLiteral("killed.db"));
    ASSERT_TRUE(HeldShell(folder));
    auto killed = Start({ database, first[0] }, QStringLiteral("killed.err"));
    ASSERT_TRUE(WaitFor(QStringLiteral("shell.pid")));
    killed->kill();
    killed->waitForFinished(-1);
    ::kill(pid_t(folder.ReadFile(QStringLiteral("shell.pid")).trimmed().toLongLong()), SIGKILL);
    ASSERT_TRUE(QFile::exists(folder.path(QStringLiteral("import.lock"))));

    QFile::remove(folder.path(QStringLiteral("sqlite3")));
    ASSERT_TRUE(QFile::copy(RealShell(), folder.path(QStringLiteral("sqlite3"))));
    EXPECT_EQ(Run({ database, first[0], first[1] }), 0) << Errors(QStringLiteral("run.err")).toStdString();
    EXPECT_EQ(StoredSentences(database, first[0]), ExpectedSentences(first[0]));
    EXPECT_EQ(StoredSentences(database, first[1]), ExpectedSentences(first[1]));
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("import.lock"))));
}

// Ctrl+C while another run imports: the waiting run ends at once, stored
// nothing, and says it was interrupted; the other run completes.
TEST_F(ConcurrentRuns, CtrlCWhileWaitingForAnotherRunEndsTheRun)
{
    const QString database = folder.NewDatabase(QStringLiteral("waiting.db"));
    ASSERT_TRUE(HeldShell(folder));
    auto holder = Start({ database, first[0] }, QStringLiteral("holder.err"));
    ASSERT_TRUE(WaitFor(QStringLiteral("shell.pid")));
    auto waiter = Start({ database, second[0] }, QStringLiteral("waiter.err"));
    ASSERT_TRUE(WaitFor(QStringLiteral("waiter.err"), QString::fromUtf8(kWaitingForImport)))
        << Errors(QStringLiteral("waiter.err")).toStdString();

    ::kill(pid_t(waiter->processId()), SIGINT);
    const int waiterStatus = Finish(*waiter);
    const bool holderStillImports = holder->state() == QProcess::Running;
    folder.WriteFile(QStringLiteral("release"), {});
    EXPECT_EQ(Finish(*holder), 0) << Errors(QStringLiteral("holder.err")).toStdString();

    EXPECT_TRUE(holderStillImports) << "the stop had to wait for the other run";
    EXPECT_EQ(waiterStatus, 130) << Errors(QStringLiteral("waiter.err")).toStdString();
    EXPECT_TRUE(Errors(QStringLiteral("waiter.err")).contains(QStringLiteral("обработано файлов 0 из 1")))
        << Errors(QStringLiteral("waiter.err")).toStdString();
    EXPECT_EQ(StoredSentences(database, second[0]), -1);
    EXPECT_EQ(StoredSentences(database, first[0]), ExpectedSentences(first[0]));
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

} // namespace

namespace {

// A lock file that names no process (half written when the machine went down)
// must not make every later run wait for ever.
TEST(ImportLockFile, OldUnreadableLockFileIsTakenOver)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("garbage.db"));
    const QString text = folder.WriteFile(QStringLiteral("text.txt"), SampleText(QStringLiteral("замок")));
    const QString lock = folder.WriteFile(QStringLiteral("import.lock"), {});
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    IndexingSetup setup;
    setup.programDir = folder.dir();
    setup.targetDatabasePath = database;
    setup.dictionary = &dictionary;
    setup.files = { Listed(text) };
    RecordingSteps steps;
    IndexingShared shared;
    TEXT_PROCESS job(setup, steps, shared);
    job.start();
    // A fault must fail the test, not hang it: after a bound the job is asked to stop.
    if (!job.wait(QDeadlineTimer(kPolls * 100)))
        job.requestInterruption();
    job.wait();
    EXPECT_TRUE(steps.status.ok()) << steps.status.message().toStdString();
    EXPECT_EQ(StoredSentences(database, text), 2);
    EXPECT_FALSE(QFile::exists(lock));
}

} // namespace
