#pragma once

// Test support shared by the test binaries that run the indexing job against
// a real program folder and read the resulting databases.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable failure output for Qt strings.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& list, std::ostream* os);

// The path of the shell the build copied beside the executable.
QString RealShell();

// A program folder of its own in a temporary directory: copies of sample.db,
// the sqlite3 shell and sqlite-commands.dat, as the build puts them beside the
// executable.
class ProgramFolder {
public:
    ProgramFolder();
    bool isValid() const { return valid_; }
    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A fresh copy of sample.db at path(name); sub-folders are made as needed.
    QString NewDatabase(const QString& name) const;
    // Writes bytes to path(name), or to name itself when it is absolute, making
    // sub-folders; returns the path written.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    // The bytes of path(name); empty when it cannot be read.
    QByteArray ReadFile(const QString& name) const;
    // Replaces the shell by a /bin/sh script; "$REAL" in body names the real shell.
    bool ReplaceShell(const QString& body) const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// A copy of the build's sample.db at path, filled by sql and left with its
// search indexes as every database that indexing fills ends; an empty string
// when done, else what failed.
QString MakeIndexedDatabase(const QString& path, const QString& sql);

// Every row of a read-only query, each row's columns joined with "|". A
// failure to open, prepare or step comes back as an "ERROR: ..." row, after
// the rows read so far.
QStringList QueryRows(const QString& databasePath, const QString& sql);
// The first column of the first row as a number (-1 on error or no row).
qint64 QueryNumber(const QString& databasePath, const QString& sql);
