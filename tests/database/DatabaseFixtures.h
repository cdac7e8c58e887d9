#pragma once

#include "database/TEXT_PROCESS.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

class WORDS_CHECKER;

// Readable failure output for Qt strings.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& list, std::ostream* os);

// A program folder of its own in a temporary directory: copies of sample.db,
// the sqlite3 shell and the command script, as the build puts them beside the
// executable.
class ProgramFolder {
public:
    ProgramFolder();
    bool isValid() const { return valid_; }
    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A fresh copy of sample.db at path(name); sub-folders are made as needed.
    QString NewDatabase(const QString& name) const;
    // Writes bytes to path(name), making sub-folders; returns the path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// Every row of a query, each row's columns joined with "|"; an SQL error
// comes back as the single row "ERROR: ...".
QStringList QueryRows(const QString& databasePath, const QString& sql);
// The first column of the first row as a number (-1 on error or no row).
qint64 QueryNumber(const QString& databasePath, const QString& sql);

// Text as UTF-8 with a byte-order mark and CR LF line ends.
QByteArray Utf8WithBom(const QString& text);

// A dictionary of (word, form id, initial-form id) entries, sorted as Find expects.
void BuildDictionary(WORDS_CHECKER& dictionary, std::vector<std::tuple<QString, int, int>> entries);

// The steps of the job, recorded as lines; the file list is given up front.
class RecordingSteps : public IndexingSteps {
public:
    struct Entry {
        QString path;
        QString sizeText;
    };
    QList<Entry> entries;
    QStringList events;
    QStringList messages;
    bool endRan = false;
    bool endCompleted = false;
    QString endMessage;
    int progressCount = 0;
    std::function<void(IndexingShared&)> onFile; // runs inside the file step

    void Start(IndexingShared& shared) override;
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, bool completed, const QString& finalMessage) override;
};
