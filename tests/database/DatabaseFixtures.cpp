/*
 * Provides the fixtures for testing the indexing job: a temporary program folder, database
 * queries, encoded text, a sorted dictionary and a recorder of the job's steps. RecordingSteps
 * feeds the job from its entries list, writing file names and sizes into the IndexingShared it is
 * handed, and logs each callback as a line in events. A test fills entries before the run and
 * compares events, messages and the end fields after it. The query helpers open their own
 * read-only connection for each call.
 */
#include "DatabaseFixtures.h"

#include "dictionary/WORDS_CHECKER.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{";
    for (const QString& text : list) {
        *os << "\n    ";
        PrintTo(text, os);
    }
    *os << " }";
}

ProgramFolder::ProgramFolder()
{
    const QString output = QStringLiteral(STROFALIN_OUTPUT_DIR);
    const QString data = QStringLiteral(STROFALIN_SOURCE_DIR "/data");
    // Copying stops at the first failure, leaving valid_ false; the command script comes from the
    // source tree, the other two files from the build output.
    valid_ = dir_.isValid() && QFile::copy(output + "/sample.db", path("sample.db"))
        && QFile::copy(output + "/sqlite3", path("sqlite3"))
        && QFile::copy(data + "/sqlite-commands.dat", path("sqlite-commands.dat"));
}

QString ProgramFolder::NewDatabase(const QString& name) const
{
    const QString target = path(name);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(path("sample.db"), target);
    // A copy inherits the permissions of its source, so owner write is added to let tests change
    // the database.
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    return target;
}

QString ProgramFolder::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString target = path(name);
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return target;
}

QByteArray ProgramFolder::ReadFile(const QString& name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList QueryRows(const QString& databasePath, const QString& sql)
{
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return { QStringLiteral("ERROR: cannot open") };
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            // NULL columns come out as empty strings, so the number of "|" separators stays the
            // same for every row.
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            rows << columns.join(QLatin1Char('|'));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

qint64 QueryNumber(const QString& databasePath, const QString& sql)
{
    const QStringList rows = QueryRows(databasePath, sql);
    bool ok = false;
    // The joined row is parsed as one number, so the query should select one column; error text
    // does not parse and gives -1.
    const qint64 value = rows.isEmpty() ? -1 : rows.first().toLongLong(&ok);
    return ok ? value : -1;
}

QByteArray Utf8WithBom(const QString& text)
{
    // Existing CR LF pairs are first reduced to LF. Without that step "a\r\nb" would become
    // "a\r\r\nb"; with it, mixed input such as "a\r\nb\nc" ends up with CR LF throughout.
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
}

void BuildDictionary(WORDS_CHECKER& dictionary, std::vector<std::tuple<QString, int, int>> entries)
{
    // The comparison goes by UTF-16 code units, not by locale: "Z" (0x5A) sorts before "a" (0x61),
    // and "ё" (0x451) after "я" (0x44F). Entries with equal words may land in either order, as
    // std::sort is not stable.
    std::sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return QStringView(std::get<0>(a)).compare(std::get<0>(b)) < 0; });
    qsizetype textUnits = 0;
    for (const auto& entry : entries)
        textUnits += std::get<0>(entry).size() + 1; // each word is stored with a terminating zero
    // Allocate gets the exact totals, so it has to follow the counting loop and precede the first
    // Add.
    dictionary.Allocate(int32_t(entries.size()), int32_t(textUnits));
    for (const auto& [word, id, initformId] : entries)
        dictionary.Add(id, word, initformId);
    dictionary.SetReady();
}

void RecordingSteps::Start(IndexingShared& shared)
{
    shared.FileCount = int(entries.size());
    shared.SentenceTotal = 0;
    shared.WordTotal = 0;
    events << QStringLiteral("Start %1").arg(shared.FileCount);
}

void RecordingSteps::File(IndexingShared& shared)
{
    // value() returns a blank Entry for an index outside the list, so the name is then empty
    // instead of the access failing.
    shared.CurrentFileName = entries.value(shared.FileIndex).path;
    shared.CurrentFileSize = FileSizeFromText(entries.value(shared.FileIndex).sizeText);
    events << QStringLiteral("File %1").arg(shared.FileIndex);
    // The hook runs last, when the shared fields already describe this file, so it sees them and
    // can change the shared state in mid-run.
    if (onFile)
        onFile(shared);
}

void RecordingSteps::Text(IndexingShared& shared)
{
    events << QStringLiteral("Text %1").arg(shared.FileIndex);
}

void RecordingSteps::Skip(IndexingShared& shared)
{
    events << QStringLiteral("Skip %1 %2").arg(shared.FileIndex).arg(shared.CurrentFileName);
}

void RecordingSteps::Message(IndexingShared& shared, const QString& text)
{
    // Only the file index goes into events; the text is kept in messages, whose order matches that
    // of the "Message" lines.
    events << QStringLiteral("Message %1").arg(shared.FileIndex);
    messages << text;
}

void RecordingSteps::Progress(IndexingShared& shared)
{
    ++progressCount;
    // The file number is shown counting from one: FileIndex 0 with 5 sentences and 40 words gives
    // "Progress 1 5 40".
    events << QStringLiteral("Progress %1 %2 %3")
                  .arg(shared.FileIndex + 1)
                  .arg(shared.SentenceTotal)
                  .arg(shared.WordTotal);
}

void RecordingSteps::End(IndexingShared&, bool completed, const QString& finalMessage)
{
    // endCompleted starts as false, so endRan is what tells a run that ended incomplete from one
    // that never reached End.
    endRan = true;
    endCompleted = completed;
    endMessage = finalMessage;
    events << QStringLiteral("End %1").arg(completed ? 1 : 0);
}
