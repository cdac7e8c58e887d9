#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// The process's SQLite settings, made first thing in main, before any
// connection (SQLite takes them only before its first use): the library's
// count of the memory it holds is switched off, which no part of the program
// reads and which costs every allocation a global mutex, a tenth of a short
// search. False when SQLite was already in use and kept its defaults.
bool ConfigureSqliteForProcess();

// A thin RAII wrapper over one SQLite connection. A connection never creates a
// missing file: Open uses SQLITE_OPEN_READWRITE (or READONLY) without CREATE.
// A connection may be used by one thread at a time; it may change threads
// between uses (the library is built serialized).
class SqliteDatabase {
public:
    enum class Mode { ReadWrite, ReadOnly };
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens an existing database file and reads its schema, so that a file that
    // is not a database fails here. A failure carries SQLite's reason, which is
    // also kept in lastError().
    Status Open(const QString& path, Mode mode = Mode::ReadWrite);
    // Opens an existing file read-only without reading it yet: the first
    // statement reads the schema, and fails there for a file that is not a
    // database. A reader that begins with a read transaction so takes the
    // file's lock once instead of twice. The connection is one thread's
    // alone (the search job's): it takes no mutex around each call.
    Status OpenReadOnlyUnread(const QString& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    // Runs one or more statements without results. A failure carries SQLite's
    // reason, also kept in lastError().
    Status Exec(const QString& sql);

    const QString& lastError() const { return lastError_; }
    sqlite3* handle() const { return db_; }

    // Milliseconds a statement waits for a lock held by another connection or process.
    void SetBusyTimeout(int milliseconds);

    // Whether the schema holds the table (with `column`, when given): read
    // from the parsed schema, with no statement to prepare. A failure (a
    // file that is not a database, one that cannot be read) carries SQLite's reason.
    Status HasTable(const char* table, bool& present, const char* column = nullptr);

private:
    friend class SqliteStatement;
    friend class SqliteReadTransaction;
    Status OpenFile(const QString& path, Mode mode, bool oneThread = false);
    void SetError(const QString& text) { lastError_ = text; }

    sqlite3* db_ = nullptr;
    QString path_;
    QString lastError_;
};

// One read transaction, from construction to End() or destruction. Statements
// run meanwhile take and check the file's shared lock once between them, rather
// than once each (a lock, an unlock and a look at the file and its journal per
// statement), and all see one state of the file. A writer, such as the import
// shell, waits until it ends, so it should span a short piece of work.
class SqliteReadTransaction {
public:
    enum class Lock {
        AtFirstRead, // taken by the first statement that reads
        Now, // taken at once, so that even reading the schema (on a connection
             // opened unread) falls within this transaction
    };
    explicit SqliteReadTransaction(SqliteDatabase& db, Lock lock = Lock::AtFirstRead);
    ~SqliteReadTransaction() { End(); }
    SqliteReadTransaction(const SqliteReadTransaction&) = delete;
    SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

    // Ends the transaction and releases the lock; statements must be reset first.
    void End();

private:
    SqliteDatabase& db_;
    bool open_ = false;
};

// One prepared statement with parameters bound by name (":FN").
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr && error_.isEmpty(); }
    const QString& error() const { return error_; }

    // Binding an unknown name is an error (kept in error()).
    SqliteStatement& BindInt(const char* name, int32_t value);
    SqliteStatement& BindInt64(const char* name, int64_t value);
    SqliteStatement& BindText(const char* name, const QString& value);
    SqliteStatement& BindBlob(const char* name, const QByteArray& value);
    SqliteStatement& BindNull(const char* name);

    // Advances to the next row. True while a row is available; false at the end
    // or on failure (then ok() is false and error() tells why).
    bool Step();
    // Runs a statement without results to its end.
    bool Run();
    // Finishes the statement so that it holds no lock; it can be stepped again.
    void Reset();

    int32_t ColumnInt(int column) const;
    int64_t ColumnInt64(int column) const;
    QString ColumnText(int column) const;
    // The text as UTF-16 code units without a copy; valid until the next Step.
    const char16_t* ColumnText16(int column, int* length) const;
    bool ColumnIsNull(int column) const;
    // The bytes of a blob without a copy; valid until the next Step.
    const unsigned char* ColumnBlob(int column, int* size) const;
    // The number of columns of the statement's rows.
    int ColumnCount() const;

private:
    void Fail(const QString& what);

    SqliteDatabase& db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString error_;
};
