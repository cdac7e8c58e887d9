/*
 * Hands rows to the sqlite3 shell through text files and turns the shell's outcome into a Status.
 * Both writers append lines to an ImportFileWriter, which remembers its first error and reports it
 * only from Finish, so that result must be checked before RunShell. The occurrence lines refer to
 * sentences by id, so both files must be numbered from the same first sentence id.
 */
#include "indexing/ImportFiles.h"

#include "indexing/BookRows.h"
#include "indexing/RunRedirected.h"
#include "indexing/TEXT_PROCESS.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kShownErrorLength = 300;

#ifdef Q_OS_WIN
const QString kShellName = QStringLiteral("sqlite3.exe");
#else
const QString kShellName = QStringLiteral("sqlite3");
#endif

} // namespace

ImportFileWriter::ImportFileWriter(const QString& path)
    : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail();
    // EndLine flushes only after a line takes the buffer to kChunk or past it; the spare 1024
    // bytes let a short last line fit without reallocating.
    buffer_.reserve(kChunk + 1024);
    buffer_.append("\xEF\xBB\xBF");
}

Status ImportFileWriter::Finish()
{
    Flush();
    // QFile has a buffer of its own, so a full disk may show only at this flush or at the close
    // below.
    if (error_.isEmpty() && !file_.flush())
        Fail();
    file_.close();
    if (error_.isEmpty() && file_.error() != QFileDevice::NoError)
        Fail();
    return error_.isEmpty() ? Status::Ok() : Status::Failed(error_);
}

void ImportFileWriter::Flush()
{
    // A short write counts as a failure. The buffer is emptied even then, so memory stays bounded
    // while the caller goes on appending lines.
    if (error_.isEmpty() && file_.write(buffer_) != buffer_.size())
        Fail();
    buffer_.clear();
}

void ImportFileWriter::Fail()
{
    if (error_.isEmpty())
        error_ = QStringLiteral("не удалось записать %1: %2").arg(file_.fileName(), file_.errorString());
}

// The folders empty in the setup are the program folder, as in a build folder
// or a portable copy.
ImportFiles::ImportFiles(const IndexingSetup& setup)
    : programDir_(setup.programDir)
    , runDir_(setup.runDir.isEmpty() ? setup.programDir : setup.runDir)
    , shellPath_(setup.shellPath.isEmpty() ? QDir(setup.programDir).filePath(kShellName) : setup.shellPath)
    , databasePath_(setup.targetDatabasePath)
{
}

QString ImportFiles::RunFile(const QString& name) const
{
    return QDir(runDir_).filePath(name);
}

Status ImportFiles::WriteSentences(const QStringList& sentences, int64_t firstId, int32_t bookId) const
{
    ImportFileWriter out(RunFile(QStringLiteral("sequences.in")));
    // Ids follow list order without gaps: three sentences from firstId 101 get 101, 102 and 103.
    int64_t id = firstId;
    for (const QString& sentence : sentences) {
        QByteArray& line = out.buffer();
        ImportFileWriter::AppendNumber(line, id++);
        line.append('|');
        line.append(sentence.toUtf8());
        line.append('|');
        ImportFileWriter::AppendNumber(line, bookId);
        out.EndLine();
    }
    return out.Finish();
}

Status ImportFiles::RunShell() const
{
    // An absolute path never starts with "-", so the shell cannot take it for an option.
    const QString database = QFileInfo(databasePath_).absoluteFilePath();
    // Despite the names, temp.out receives the shell's standard error and temp.err its standard
    // output.
    const QString errorFile = RunFile(QStringLiteral("temp.out"));
    const RunOutcome outcome = RunRedirected(shellPath_, { database }, runDir_,
        QDir(programDir_).filePath(QStringLiteral("sqlite-commands.dat")), errorFile,
        RunFile(QStringLiteral("temp.err")));
    if (!outcome.started)
        return Status::Failed(QStringLiteral("не удалось запустить %1: %2").arg(shellPath_, outcome.error));
    if (outcome.crashed)
        return Status::Failed(QStringLiteral("%1 завершилась аварийно: %2").arg(shellPath_, outcome.error));
    QFile errors(errorFile);
    QString errorText;
    if (errors.open(QIODevice::ReadOnly))
        errorText = QString::fromUtf8(errors.read(kShownErrorLength)).trimmed();
    // Any error text fails the import, even with exit code 0, and is reported in preference to the
    // code because it says more.
    if (!errorText.isEmpty())
        return Status::Failed(
            QStringLiteral("ошибка sqlite3: %1").arg(errorText.replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (outcome.exitCode != 0)
        return Status::Failed(QStringLiteral("sqlite3 завершилась с кодом %1").arg(outcome.exitCode));
    return Status::Ok();
}

OccurrenceLines::OccurrenceLines(const ImportFiles& files, int64_t firstId, int64_t firstSentenceId)
    : out_(files.RunFile(QStringLiteral("words.in")))
    , firstId_(firstId)
    , nextId_(firstId)
    , sentenceId_(firstSentenceId)
{
}

// Called by Add once nextId_ exceeds INT32_MAX: id 2147483647 is still written, the next
// occurrence is refused.
Status OccurrenceLines::RunOut()
{
    return Status::Failed(IdsRunOutText(QStringLiteral("словоупотреблений")));
}
