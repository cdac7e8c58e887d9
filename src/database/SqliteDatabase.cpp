#include "database/SqliteDatabase.h"

#include <sqlite3.h>

bool ConfigureSqliteForProcess()
{
    // Once made, the settings hold for the process; asked again, SQLite (by
    // then initialised) would refuse them.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    return configured;
}

SqliteDatabase::~SqliteDatabase()
{
    Close();
}

Status SqliteDatabase::Open(const QString& path, Mode mode)
{
    if (Status opened = OpenFile(path, mode); !opened.ok())
        return opened;
    // A file that is not a database opens fine; the first read tells.
    if (sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        Close();
        return Status::Failed(lastError_);
    }
    return Status::Ok();
}

Status SqliteDatabase::OpenReadOnlyUnread(const QString& path)
{
    return OpenFile(path, Mode::ReadOnly, true);
}

Status SqliteDatabase::OpenFile(const QString& path, Mode mode, bool oneThread)
{
    Close();
    lastError_.clear();
    path_ = path;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | (oneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
    const QByteArray utf8 = path.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return Status::Failed(lastError_);
    }
    db_ = db;
    // Wait for a lock held by another process (the import shell, a second
    // program) instead of failing at once; callers may change it.
    sqlite3_busy_timeout(db_, kDefaultBusyTimeoutMs);
    return Status::Ok();
}

void SqliteDatabase::Close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Status SqliteDatabase::Exec(const QString& sql)
{
    if (!db_) {
        lastError_ = QStringLiteral("database is not open");
        return Status::Failed(lastError_);
    }
    char* message = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        return Status::Failed(lastError_);
    }
    return Status::Ok();
}

void SqliteDatabase::SetBusyTimeout(int milliseconds)
{
    if (db_)
        sqlite3_busy_timeout(db_, milliseconds);
}

Status SqliteDatabase::HasTable(const char* table, bool& present, const char* column)
{
    present = false;
    if (!db_)
        return Status::Failed(QStringLiteral("database is not open"));
    const int rc
        = sqlite3_table_column_metadata(db_, "main", table, column, nullptr, nullptr, nullptr, nullptr, nullptr);
    present = rc == SQLITE_OK;
    // SQLITE_ERROR is its answer for a table or column the schema lacks; any
    // other code is a schema it could not read.
    if (rc == SQLITE_OK || rc == SQLITE_ERROR)
        return Status::Ok();
    lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    return Status::Failed(lastError_);
}

SqliteReadTransaction::SqliteReadTransaction(SqliteDatabase& db, Lock lock)
    : db_(db)
{
    // Should "begin" fail, each statement simply locks for itself as without it.
    open_ = db_.db_ && sqlite3_exec(db_.db_, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Reading a header field needs no schema; it starts the read, and the
    // lock stays until the end. A failure here (a file that is not a
    // database) is met again, and reported, by the first real statement.
    if (open_ && lock == Lock::Now)
        sqlite3_exec(db_.db_, "pragma schema_version", nullptr, nullptr, nullptr);
}

void SqliteReadTransaction::End()
{
    if (!open_)
        return;
    open_ = false;
    // A transaction that only read has nothing to write back, so its commit
    // cannot fail for a busy file; rollback is the fallback all the same.
    if (sqlite3_exec(db_.db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_.db_, "rollback", nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const QString& sql)
    : db_(db)
{
    if (!db.db_) {
        error_ = QStringLiteral("database is not open");
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("prepare"));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Fail(const QString& what)
{
    if (!error_.isEmpty())
        return;
    error_ = db_.db_ ? QString::fromUtf8(sqlite3_errmsg(db_.db_)) : what;
    db_.SetError(error_);
}

static int ParameterIndex(sqlite3_stmt* stmt, const char* name)
{
    return stmt ? sqlite3_bind_parameter_index(stmt, name) : 0;
}

SqliteStatement& SqliteStatement::BindInt(const char* name, int32_t value)
{
    return BindInt64(name, value);
}

SqliteStatement& SqliteStatement::BindInt64(const char* name, int64_t value)
{
    const int index = ParameterIndex(stmt_, name);
    if (index == 0) {
        error_ = QStringLiteral("unknown parameter %1").arg(QLatin1String(name));
        return *this;
    }
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        Fail(QStringLiteral("bind"));
    return *this;
}

SqliteStatement& SqliteStatement::BindText(const char* name, const QString& value)
{
    const int index = ParameterIndex(stmt_, name);
    if (index == 0) {
        error_ = QStringLiteral("unknown parameter %1").arg(QLatin1String(name));
        return *this;
    }
    if (sqlite3_bind_text16(stmt_, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT)
        != SQLITE_OK)
        Fail(QStringLiteral("bind"));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(const char* name, const QByteArray& value)
{
    const int index = ParameterIndex(stmt_, name);
    if (index == 0) {
        error_ = QStringLiteral("unknown parameter %1").arg(QLatin1String(name));
        return *this;
    }
    if (sqlite3_bind_blob(stmt_, index, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(QStringLiteral("bind"));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(const char* name)
{
    const int index = ParameterIndex(stmt_, name);
    if (index == 0) {
        error_ = QStringLiteral("unknown parameter %1").arg(QLatin1String(name));
        return *this;
    }
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        Fail(QStringLiteral("bind"));
    return *this;
}

bool SqliteStatement::Step()
{
    if (!ok())
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("step"));
    return false;
}

bool SqliteStatement::Run()
{
    while (Step()) { }
    const bool success = ok();
    Reset();
    return success;
}

void SqliteStatement::Reset()
{
    if (stmt_)
        sqlite3_reset(stmt_);
}

int32_t SqliteStatement::ColumnInt(int column) const
{
    return int32_t(sqlite3_column_int64(stmt_, column));
}

int64_t SqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString SqliteStatement::ColumnText(int column) const
{
    // The text as stored (UTF-8, as the program writes it): Qt's decoder is
    // quicker than SQLite's translation into a UTF-16 copy of its own.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // NULL reads as an empty text, never a null QString.
    return QString::fromUtf8(text ? text : "", text ? sqlite3_column_bytes(stmt_, column) : 0);
}

const char16_t* SqliteStatement::ColumnText16(int column, int* length) const
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    *length = text ? sqlite3_column_bytes16(stmt_, column) / 2 : 0;
    return text ? text : u"";
}

const unsigned char* SqliteStatement::ColumnBlob(int column, int* size) const
{
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    *size = bytes ? sqlite3_column_bytes(stmt_, column) : 0;
    return bytes;
}

bool SqliteStatement::ColumnIsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int SqliteStatement::ColumnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}
