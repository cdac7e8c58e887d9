// Re-listing files that are already indexed: the job must recognise each one
// without reading the whole sentence table. A database of BOOKS books with
// SENTENCES sentences in all is made directly; then one job lists every book's
// file again. The peer is one full scan of the sentence table in the same run.
// Usage: bench_skip [BOOKS] [SENTENCES]   (defaults 1000 and 1000000)
// sample.db is taken from this executable's folder.
#include "database/SqliteDatabase.h"
#include "indexing/TEXT_PROCESS.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

QTextStream out(stdout);

// Receives the job's callbacks and keeps just what the final check needs. The fields have no lock,
// so main reads them only after job.wait() has returned.
class CountingSteps : public IndexingSteps {
public:
    int skipped = 0;
    QStringList messages;
    // Stays false both when End reports a failed status and when End is not called at all.
    bool completed = false;

    void File(IndexingShared&) override { }
    void Text(IndexingShared&) override { }
    void Skip(IndexingShared&) override { ++skipped; }
    void Message(IndexingShared&, const QString& text) override { messages << text; }
    void Progress(IndexingShared&) override { }
    void End(IndexingShared&, const Status& status) override { completed = status.ok(); }
};

// Writes the books and sentences in one transaction, which spares a commit per row; a failed
// insert returns before the commit. The file list must not be empty, since its size is a divisor
// below.
bool Fill(SqliteDatabase& db, const QStringList& files, int sentences)
{
    if (!db.Exec(QStringLiteral("begin")).ok())
        return false;
    SqliteStatement book(
        db, QStringLiteral("insert into books (filename,title,filesize) values( :FN , 'книга', :FS )"));
    for (const QString& file : files) {
        // The same path and size go into the job's setup later, so each listed file agrees with
        // its row here.
        book.BindText(":FN", file).BindInt(":FS", int32_t(QFileInfo(file).size()));
        if (!book.Run())
            return false;
        // SQLite needs a statement reset before new values can be bound for the next row.
        book.Reset();
    }
    SqliteStatement sentence(
        db, QStringLiteral("insert into sequences (id, sequence, book_id) values( :ID , :S , :B )"));
    // Sentences go to books in equal consecutive blocks, and the last book takes the remainder.
    // With 10 sentences and 3 books perBook is 3: ids 1 to 3 go to book 1, and id 10 works out as
    // book 4, which std::min brings back to 3.
    const int perBook = std::max(1, sentences / int(files.size()));
    for (int id = 1; id <= sentences; ++id) {
        sentence.BindInt(":ID", id)
            .BindText(":S", QStringLiteral("Мама мыла раму номер %1.").arg(id))
            .BindInt(":B", std::min(int(files.size()), (id - 1) / perBook + 1));
        if (!sentence.Run())
            return false;
        sentence.Reset();
    }
    return db.Exec(QStringLiteral("commit")).ok();
}

double FullScanSeconds(SqliteDatabase& db)
{
    QElapsedTimer timer;
    timer.start();
    // Fill numbers books from 1, so none of its sentences match -1 and the time goes into
    // searching, not into counting hits.
    SqliteStatement scan(db, QStringLiteral("select count(*) from sequences where book_id= -1"));
    scan.Step();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    ConfigureSqliteForProcess(); // as the program runs
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int bookCount = std::max(1, args.value(1, "1000").toInt());
    // At least one sentence per book: asking for 1000 books and 10 sentences gives 1000 sentences.
    // Text that is no number becomes 0 and is raised the same way.
    const int sentenceCount = std::max(bookCount, args.value(2, "1000000").toInt());

    QTemporaryDir dir;
    const QString database = dir.filePath("skip.db");
    if (!QFile::copy(QDir(app.applicationDirPath()).filePath("sample.db"), database)) {
        out << "need sample.db beside " << app.applicationDirPath() << "\n";
        return 1;
    }
    QStringList files;
    for (int i = 0; i < bookCount; ++i) {
        // Leaving the loop body closes the file, so its bytes are on disk before Fill asks for the
        // size. File i repeats the text i + 1 times, so no two sizes are equal.
        QFile file(dir.filePath(QStringLiteral("book%1.txt").arg(i)));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QByteArray("Мама мыла раму. ").repeated(i + 1)) < 0)
            return 1;
        files << file.fileName();
    }
    double scan = 0;
    {
        // The block ends this connection before the job starts on the same database.
        SqliteDatabase db;
        if (!db.Open(database).ok() || !Fill(db, files, sentenceCount)) {
            out << "cannot fill " << database << ": " << db.lastError() << "\n";
            return 1;
        }
        FullScanSeconds(db); // the first scan brings the file into the cache
        scan = FullScanSeconds(db);
    }
    out << "database: " << bookCount << " books, " << sentenceCount << " sentences; one full scan "
        << QString::number(scan * 1000, 'f', 1) << " ms\n";

    IndexingSetup setup;
    setup.programDir = app.applicationDirPath(); // nothing is imported
    setup.targetDatabasePath = database;
    for (const QString& file : files)
        setup.files.append({ file, QFileInfo(file).size() });
    CountingSteps steps;
    IndexingShared shared;
    TEXT_PROCESS job(setup, steps, shared);
    QElapsedTimer timer;
    timer.start();
    job.start();
    job.wait();
    const double run = timer.nsecsElapsed() / 1e9;
    // Printed ahead of the check, so that a failed run still shows what the job reported.
    for (const QString& message : steps.messages)
        out << "  message: " << message << "\n";
    if (!steps.completed || steps.skipped != bookCount) {
        out << "the run skipped " << steps.skipped << " of " << bookCount << " files\n";
        return 1;
    }
    // A run of 0.5 s against a scan of 0.05 s prints 10.0, far below the book count of 1000 that
    // one scan per file would give.
    out << "re-listing " << bookCount << " indexed files: " << QString::number(run, 'f', 2)
        << " s; ratio to one full scan " << QString::number(run / scan, 'f', 1)
        << " (a scan per file would be about " << bookCount << ")\n";
    return 0;
}
