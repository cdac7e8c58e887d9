#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <charconv>
#include <climits>
#include <cstdint>

struct IndexingSetup;

// Writes one import file (UTF-8 with a byte-order mark, CR LF) in pieces, so
// that a large text never needs the whole file in memory at once.
class ImportFileWriter {
public:
    explicit ImportFileWriter(const QString& path);

    // The line at hand is appended here; EndLine ends it.
    QByteArray& buffer() { return buffer_; }
    void EndLine()
    {
        buffer_.append("\r\n", 2);
        if (buffer_.size() >= kChunk)
            Flush();
    }
    // Writes what is left and closes the file; fails with the file named.
    Status Finish();

    static void AppendNumber(QByteArray& out, int64_t value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr - digits);
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void Flush();
    void Fail();

    QFile file_;
    QByteArray buffer_;
    QString error_;
};

// The files through which the sqlite3 shell imports one file's rows, and the
// shell run over them: sequences.in and words.in are written in the run folder,
// where the shell runs sqlite-commands.dat from the program folder and leaves
// its error output in temp.out. Another run uses the same files, so all of
// this happens under the import lock.
class ImportFiles {
public:
    explicit ImportFiles(const IndexingSetup& setup);

    // The import files, their lock and the shell's working folder.
    const QString& runDir() const { return runDir_; }
    QString RunFile(const QString& name) const;

    // sequences.in: a line "id|text|book id" for each sentence, the ids from firstId on.
    Status WriteSentences(const QStringList& sentences, int64_t firstId, int32_t bookId) const;
    // Runs the shell over the import files into the target database; fails
    // with what the shell said, or how it ended.
    Status RunShell() const;

private:
    QString programDir_;
    QString runDir_;
    QString shellPath_;
    QString databasePath_;
};

// words.in: a line "id|form id|initial-form id|sentence id" for each occurrence,
// written sentence by sentence.
class OccurrenceLines {
public:
    OccurrenceLines(const ImportFiles& files, int64_t firstId, int64_t firstSentenceId);

    // An occurrence in the sentence at hand. Fails when its id would pass the
    // largest 32-bit one: the file is refused, and what was written is never imported.
    Status Add(int32_t formId, int32_t initformId)
    {
        if (nextId_ > INT32_MAX)
            return RunOut();
        QByteArray& line = out_.buffer();
        ImportFileWriter::AppendNumber(line, nextId_++);
        line.append('|');
        ImportFileWriter::AppendNumber(line, formId);
        line.append('|');
        ImportFileWriter::AppendNumber(line, initformId);
        line.append('|');
        ImportFileWriter::AppendNumber(line, sentenceId_);
        out_.EndLine();
        return Status::Ok();
    }
    void EndSentence() { ++sentenceId_; }
    int32_t count() const { return int32_t(nextId_ - firstId_); }
    Status Finish() { return out_.Finish(); }

private:
    static Status RunOut();

    ImportFileWriter out_;
    const int64_t firstId_;
    int64_t nextId_;
    int64_t sentenceId_;
};
