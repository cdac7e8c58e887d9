#include "dictionary/FormsDbLookup.h"

#include "dictionary/FormsFormat.h"

#include <QFileInfo>
#include <cstring>
#include <sqlite3.h>

namespace {

// Find's longest key; a longer word is never found.
constexpr qsizetype kMaxKeyLength = 99;

// The smallest id first, as the loader's "order by word" over the key (word, id)
// delivers equal words; a forms.db of one row per form has no equal words.
const char kFindStatement[] = "select id, initform_id from forms where word = ? order by id limit 1";
// Every row in key order (word, id); VisitPrefix keeps the first of each word,
// the one Find gives (the lowest id). Grouping in SQL costs several times more.
const char kPrefixStatement[]
    = "select id, initform_id, word from forms where word >= ?1 and word < ?2 order by word, id";
const char kMetaStatement[] = "select key, value from meta";
// The ids come as one JSON array: forms.db has no index on id, so the table is
// read once for all of them.
const char kFormTextsStatement[]
    = "select id, min(word) from forms where id in (select value from json_each(?1)) group by id";

QString ColumnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

} // namespace

FormsDbLookup::~FormsDbLookup()
{
    sqlite3_finalize(prefixStmt_);
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
}

Status FormsDbLookup::Fail(const QString& reason)
{
    sqlite3_finalize(stmt_);
    sqlite3_finalize(prefixStmt_);
    stmt_ = nullptr;
    prefixStmt_ = nullptr;
    return Status::Failed(QStringLiteral("Словарь не загружен: ") + reason);
}

// A lookup serves one console search and forms.db is only ever read, so one
// read transaction spans the lookup's life: each Find then skips the lock, the
// unlock and the look at the file and its journal that a statement of its own
// takes. The converter writes a new file and renames it over the old one, so
// the lock never holds it up. The pages are 64 KB: read through a memory map,
// a Find touches the few parts of each page it needs, where reading copies
// every page it visits whole into fresh memory.
void FormsDbLookup::ReadInOneGo()
{
    sqlite3_exec(db_, "pragma mmap_size=2147418112", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr);
}

Status FormsDbLookup::Open(const QString& formsDbPath)
{
    if (!QFileInfo(formsDbPath).isFile())
        return Fail(QStringLiteral("нет файла ") + formsDbPath);
    if (sqlite3_open_v2(formsDbPath.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail(QStringLiteral("не удалось открыть %1: %2")
                        .arg(formsDbPath, QString::fromUtf8(sqlite3_errmsg(db_))));
    ReadInOneGo();
    sqlite3_stmt* stmt = nullptr;
    int64_t format = -1;
    if (sqlite3_prepare_v2(db_, "pragma user_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        format = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (format != 0 && format != kFormsFormatVersion)
        return Fail(format < 0
                ? QStringLiteral("не удалось открыть %1: %2")
                      .arg(formsDbPath, QString::fromUtf8(sqlite3_errmsg(db_)))
                : QStringLiteral("файл %1 имеет неизвестный формат %2").arg(formsDbPath).arg(format));
    // A forms.db without meta says nothing of its version.
    if (sqlite3_prepare_v2(db_, kMetaStatement, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString key = ColumnText(stmt, 0);
            QString* field = key == QLatin1String("source") ? &version_.source
                : key == QLatin1String("source_version")    ? &version_.sourceVersion
                : key == QLatin1String("content_version")   ? &version_.contentVersion
                                                            : nullptr;
            if (field)
                *field = ColumnText(stmt, 1);
        }
    }
    sqlite3_finalize(stmt);
    if (sqlite3_prepare_v2(db_, kFindStatement, -1, &stmt_, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db_, kPrefixStatement, -1, &prefixStmt_, nullptr) != SQLITE_OK)
        return Fail(QStringLiteral("ошибка чтения таблицы forms: ") + QString::fromUtf8(sqlite3_errmsg(db_)));
    return Status::Ok();
}

bool FormsDbLookup::Find(QStringView word, int32_t& id, int32_t& initformId) const
{
    if (!stmt_)
        return false;
    // Find compares up to the first zero unit, and refuses keys it cannot hold.
    const qsizetype zero = word.indexOf(QChar(0));
    if (zero >= 0)
        word = word.left(zero);
    if (word.isEmpty() || word.size() > kMaxKeyLength)
        return false;
    sqlite3_bind_text16(stmt_, 1, word.utf16(), int(word.size() * 2), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt_) == SQLITE_ROW;
    if (found) {
        id = sqlite3_column_int(stmt_, 0);
        initformId = sqlite3_column_int(stmt_, 1);
    }
    sqlite3_reset(stmt_);
    return found;
}

void FormsDbLookup::VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const
{
    if (!prefixStmt_ || prefix.isEmpty() || prefix.size() > kMaxKeyLength)
        return;
    // Texts compare by their UTF-8 bytes: U+FFFF sorts after every letter.
    const QString end = prefix.toString() + QChar(0xFFFF);
    sqlite3_bind_text16(prefixStmt_, 1, prefix.utf16(), int(prefix.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_text16(prefixStmt_, 2, end.utf16(), int(end.size() * 2), SQLITE_TRANSIENT);
    QByteArray previous;
    bool first = true;
    while (sqlite3_step(prefixStmt_) == SQLITE_ROW) {
        const auto* word = static_cast<const char*>(sqlite3_column_blob(prefixStmt_, 2));
        const int size = sqlite3_column_bytes(prefixStmt_, 2);
        if (!first && previous.size() == size && std::memcmp(previous.constData(), word, size_t(size)) == 0)
            continue;
        first = false;
        previous = QByteArray(word, size);
        if (!visit(sqlite3_column_int(prefixStmt_, 0), sqlite3_column_int(prefixStmt_, 1)))
            break;
    }
    sqlite3_reset(prefixStmt_);
}

void FormsDbLookup::FindFormTexts(QHash<int32_t, QString>& texts) const
{
    if (!db_ || !stmt_ || texts.isEmpty())
        return;
    QByteArray ids = "[";
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        ids += (ids.size() > 1 ? "," : "") + QByteArray::number(it.key());
    ids += ']';
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, kFormTextsStatement, -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, ids.constData(), int(ids.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            texts[sqlite3_column_int(stmt, 0)] = ColumnText(stmt, 1);
    }
    sqlite3_finalize(stmt);
}
