// Text files that are gone, unreadable, not files, not text, or very large.
#include "FaultFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the indexing job over lists in which an entry is gone, unreadable, no regular file, not
// text or very large, and checks that the job still ends and the good files are stored whole. The
// fixture makes a fresh database and two good texts; a test then prepares its bad entry, sets
// steps.onFile if the fault must strike mid-run, and calls IndexAround. That call fills the
// database and steps, which the later checks read, so it has to come before them. The pipe and
// large-file tests start their own runs, because one needs a bounded wait and the other measures
// memory.
class FileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(folder.isValid());
        FillFixtureDictionary(dictionary);
        database = folder.NewDatabase(QStringLiteral("texts.db"));
        before = folder.WriteFile(QStringLiteral("texts/before.txt"), SampleText(QStringLiteral("до")));
        after = folder.WriteFile(QStringLiteral("texts/after.txt"), SampleText(QStringLiteral("после")));
    }

    // Indexes before, the faulty entry and after; the good files must be
    // stored whole whatever happens to the one in the middle.
    void IndexAround(const QString& faulty, qint64 size)
    {
        // The good file behind the faulty one shows that the job went on after the fault; the one
        // in front shows that earlier work was kept.
        files << Listed(before) << IndexingFile { faulty, size } << Listed(after);
        RunIndexing(folder, database, files, steps, dictionary);
        // A fatal assertion leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(steps.ended) << "the job must always reach its end step";
        EXPECT_EQ(StoredSentences(database, before), 2);
        EXPECT_EQ(StoredSentences(database, after), 2);
        EXPECT_EQ(DatabaseProblems(database), QStringList());
        const SearchOutcome found = SearchDatabase(database, QStringLiteral("мама"), dictionary);
        EXPECT_EQ(found.failures, QStringList());
        // Both matches must come from the good files, so neither the faulty entry nor files listed
        // ahead of them may add one.
        EXPECT_EQ(found.fragments, 2);
    }

    // The one message names the file; nothing of it is stored.
    void ExpectReportedAndAbsent(const QString& faulty, const QString& reasonPart)
    {
        // Fatal, because first() below must not be called on an empty list.
        ASSERT_EQ(steps.messages.size(), 1) << steps.messages.join(u'\n').toStdString();
        const QString& message = steps.messages.first();
        EXPECT_TRUE(message.contains(faulty)) << message.toStdString();
        EXPECT_TRUE(message.contains(reasonPart)) << message.toStdString();
        EXPECT_EQ(QueryNumber(
                      database, QStringLiteral("select count(*) from books where filename='%1'").arg(faulty)),
            0);
    }

    ProgramFolder folder;
    WORDS_CHECKER dictionary;
    QString database;
    QString before;
    QString after;
    QList<IndexingFile> files; // IndexAround adds its three after any listed here
    RecordingSteps steps;
};

TEST_F(FileFaults, FileDeletedBetweenListingAndIndexing)
{
    const QString victim
        = folder.WriteFile(QStringLiteral("texts/victim.txt"), SampleText(QStringLiteral("x")));
    // Removes the file only when its own turn comes, after it was listed with its real size.
    steps.onFile = [&](IndexingShared& shared) {
        if (shared.CurrentFileName == victim)
            QFile::remove(victim);
    };
    IndexAround(victim, QFileInfo(victim).size());
    ExpectReportedAndAbsent(victim, QStringLiteral("No such file"));
    // A lost file costs one message, not the run: the job's status stays ok.
    EXPECT_TRUE(steps.status.ok()) << steps.status.message().toStdString();
}

TEST_F(FileFaults, FileMadeUnreadableBetweenListingAndIndexing)
{
    // The permission bits are tried on a separate file, since the victim must stay readable until
    // its turn.
    const QString probe = folder.WriteFile(QStringLiteral("probe.txt"), "x");
    QFile::setPermissions(probe, QFileDevice::WriteOwner);
    if (!PermissionsApply(probe))
        GTEST_SKIP() << "permission bits do not stop this process (running as root); "
                        "the deleted-file case covers the same read failure";
    const QString victim
        = folder.WriteFile(QStringLiteral("texts/locked.txt"), SampleText(QStringLiteral("x")));
    steps.onFile = [&](IndexingShared& shared) {
        if (shared.CurrentFileName == victim)
            QFile::setPermissions(victim, QFileDevice::WriteOwner);
    };
    IndexAround(victim, QFileInfo(victim).size());
    ExpectReportedAndAbsent(victim, QStringLiteral("Permission denied"));
}

TEST_F(FileFaults, EmptyPath)
{
    IndexAround(QString(), 0);
    // ExpectReportedAndAbsent would prove little here: every string contains the empty path. The
    // reason and the total of books are checked instead.
    ASSERT_EQ(steps.messages.size(), 1);
    EXPECT_TRUE(steps.messages.first().contains(QStringLiteral("путь к файлу пуст")))
        << steps.messages.first().toStdString();
    EXPECT_EQ(QueryNumber(database, QStringLiteral("select count(*) from books")), 2);
}

TEST_F(FileFaults, DirectoryGivenAsFile)
{
    const QString directory = folder.path(QStringLiteral("texts/folder.txt"));
    ASSERT_TRUE(QDir().mkpath(directory));
    IndexAround(directory, 4096);
    ExpectReportedAndAbsent(directory, QStringLiteral("directory"));
}

// A named pipe listed as a text file: nothing ever writes to it, so a reader
// that opens it blocks for ever. The job must report it and go on.
TEST_F(FileFaults, NamedPipeGivenAsFileDoesNotHang)
{
    const QString pipe = folder.path(QStringLiteral("texts/pipe.txt"));
    QDir().mkpath(folder.path(QStringLiteral("texts")));
    // mkfifo creates no parent folders, so texts has to exist by now.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    IndexingShared shared;
    IndexingSetup setup;
    setup.programDir = folder.dir();
    setup.targetDatabasePath = database;
    setup.dictionary = &dictionary;
    setup.files = { Listed(before), { pipe, 0 }, Listed(after) };
    TEXT_PROCESS job(setup, steps, shared);
    job.start();
    // Gives false when 15 s pass with the thread still running.
    const bool finished = job.wait(15000);
    if (!finished) {
        // Let the blocked reader go: a writer that closes at once gives it end-of-file.
        const int fd = ::open(pipe.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails at once if no reader holds the pipe, so this thread
        // cannot block in its turn.
        if (fd >= 0)
            ::close(fd);
        // The job and the objects it was given are locals, so the thread must be over before they
        // are destroyed.
        job.wait();
    }
    EXPECT_TRUE(finished) << "the job hung on a named pipe for 15 s";
    ASSERT_TRUE(steps.ended);
    EXPECT_EQ(StoredSentences(database, before), 2);
    EXPECT_EQ(StoredSentences(database, after), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

// Binary files are text to the reader; whatever sentences they yield must arrive whole.
TEST_F(FileFaults, BinaryFilesAreStoredWhole)
{
    // The length is given because the literal holds zero bytes; without it the array would stop
    // after 8 of the 16.
    QByteArray image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Gives the same bytes in every run: for i = 8, 63352 >> 3 is 7919, xor 8 is 7911, and char
    // keeps the low byte, 0xE7.
    for (int i = 0; i < 20000; ++i)
        image.append(char((i * 7919) >> 3 ^ i));
    const QString png = folder.WriteFile(QStringLiteral("texts/picture.png"), image);
    QFile shell(RealShell());
    ASSERT_TRUE(shell.open(QIODevice::ReadOnly));
    const QString executable = folder.WriteFile(QStringLiteral("texts/program.exe"), shell.readAll());

    files << Listed(png) << Listed(executable);
    IndexAround(folder.path(QStringLiteral("texts/missing-too.txt")), 1);
    EXPECT_EQ(steps.messages.size(), 1) << steps.messages.join(u'\n').toStdString(); // only the missing one
    EXPECT_EQ(StoredSentences(database, png), ExpectedSentences(png));
    EXPECT_EQ(StoredSentences(database, executable), ExpectedSentences(executable));
    // Keeps the comparison above from passing as 0 equal to 0.
    EXPECT_GT(ExpectedSentences(executable), 0);
    EXPECT_EQ(QueryNumber(database,
                  QStringLiteral("select count(*) from sequences where length(sequence) > 301 or "
                                 "instr(sequence, char(9)) or instr(sequence, char(10)) or "
                                 "instr(sequence, char(13)) or instr(sequence, '  ')")),
        0);
}

// STROFALIN_FAULT_LARGE_FILE_MB sets the size; 1024 gives the 1 GB case.
TEST_F(FileFaults, LargeFileIsIndexedWithinASmallMultipleOfItsSize)
{
    // Unset, non-numeric, zero or negative values all fall back to 16.
    const qint64 megabytes = qEnvironmentVariableIntValue("STROFALIN_FAULT_LARGE_FILE_MB") > 0
        ? qEnvironmentVariableIntValue("STROFALIN_FAULT_LARGE_FILE_MB")
        : 16;
    const QString large = folder.path(QStringLiteral("texts/large.txt"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QStringLiteral("Мама мыла раму, а кот спал на окне весь день.\r\n").toUtf8();
        QByteArray block;
        // Whole lines only, so no sentence is cut between blocks: 12946 lines of 81 bytes make
        // 1048626, just over 1 MiB.
        while (block.size() < (1 << 20))
            block += line;
        for (qint64 written = 0; written < megabytes << 20; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }
    const qint64 fileKiB = QFileInfo(large).size() >> 10;
    // Taken before the run, so the growth leaves out what the process already held.
    const qint64 baseKiB = CurrentMemoryKiB();
    const bool peakReset = ResetPeakMemory();

    RunIndexing(folder, database, { Listed(large) }, steps, dictionary);

    const qint64 growthKiB = PeakMemoryKiB() - baseKiB;
    std::printf("large file: %lld MiB, peak memory growth %lld MiB (%.1f times the file)%s\n",
        (long long)(fileKiB >> 10), (long long)(growthKiB >> 10), double(growthKiB) / double(fileKiB),
        peakReset ? "" : " (peak not reset; figure is an upper bound)");
    ASSERT_TRUE(steps.status.ok()) << steps.status.message().toStdString();
    EXPECT_EQ(steps.messages, QStringList());
    const qint64 lines = QueryNumber(database, QStringLiteral("select count(*) from sequences"));
    EXPECT_EQ(lines, StoredSentences(database, large));
    // At 16 MiB the file has 16 blocks of 12946 lines, 207136 in all, against a floor of 160000.
    EXPECT_GT(lines, megabytes * 10000);
    if (peakReset) {
        // For 16 MiB the limit is 12 * 16384 + 65536 = 262144 KiB, or 256 MiB; the fixed 64 MiB
        // covers costs that do not grow with the file.
        EXPECT_LT(growthKiB, 12 * fileKiB + 64 * 1024)
            << "memory must stay within a small multiple of the file";
    }
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("кот"), dictionary).failures, QStringList());
}

} // namespace
