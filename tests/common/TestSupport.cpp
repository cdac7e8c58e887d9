/*
 * Sets up folders and databases for tests and reads results back through the SQLite C API.
 * ProgramFolder copies the build's files into a temporary directory once, and its other methods
 * work on paths below it, so a test should check isValid first. QueryRows opens a separate
 * read-only connection for each call, and QueryNumber is built on it, so neither keeps a database
 * open between calls.
 */
#include "TestSupport.h"

#include "database/Maintenance.h"
#include "database/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString RealShell()
{
    return QStringLiteral(STROFALIN_OUTPUT_DIR "/sqlite3");
}

QString MakeIndexedDatabase(const QString& path, const QString& sql)
{
    // QFile::copy does not overwrite, so a file already at path ends the call here.
    if (!QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sample.db"), path))
        return QStringLiteral("cannot copy sample.db");
    // The copy takes over the source's permissions; a read-only sample.db would otherwise give a
    // database that sql cannot change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SqliteDatabase db;
    if (!db.Open(path).ok())
        return db.lastError();
    if (!db.Exec(sql).ok())
        return db.lastError();
    return CreateSearchIndexes(db).ok() ? QString() : db.lastError();
}

ProgramFolder::ProgramFolder()
{
    const QString output = QStringLiteral(STROFALIN_OUTPUT_DIR);
    // The chain stops at the first failed copy, so valid_ is true only when the directory and all
    // three files exist.
    valid_ = dir_.isValid() && QFile::copy(output + "/sample.db", path("sample.db"))
        && QFile::copy(RealShell(), path("sqlite3"))
        && QFile::copy(output + "/sqlite-commands.dat", path("sqlite-commands.dat"));
}

QString ProgramFolder::NewDatabase(const QString& name) const
{
    const QString target = path(name);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(path("sample.db"), target);
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    return target;
}

QString ProgramFolder::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString target = QFileInfo(name).isAbsolute() ? name : path(name);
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

bool ProgramFolder::ReplaceShell(const QString& body) const
{
    const QString shell = path("sqlite3");
    // Removing the copied shell first makes the script a new file, free of the permissions the
    // copy brought along.
    QFile::remove(shell);
    QFile file(shell);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The two-argument arg() fills both places in one pass, so a "%1" inside body stays as
    // written.
    const QString script = QStringLiteral("#!/bin/sh\nREAL='%1'\n%2\n").arg(RealShell(), body);
    file.write(script.toUtf8());
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList QueryRows(const QString& databasePath, const QString& sql)
{
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is read before the close; a handle from a
        // failed open still has to be closed.
        rows << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList columns;
            // A NULL column yields a null pointer, which becomes an empty string: (1, NULL, 'a')
            // reads as "1||a".
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            rows << columns.join(QLatin1Char('|'));
        }
        // A step that fails part-way must not pass for a short result.
        if (rc != SQLITE_DONE)
            rows << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The whole first row is parsed, so sql should select a single column: "3|4" is not a number and
// gives -1, as an "ERROR: ..." row does. A stored -1 looks the same as a failure.
qint64 QueryNumber(const QString& databasePath, const QString& sql)
{
    const QStringList rows = QueryRows(databasePath, sql);
    bool ok = false;
    const qint64 value = rows.isEmpty() ? -1 : rows.first().toLongLong(&ok);
    return ok ? value : -1;
}
