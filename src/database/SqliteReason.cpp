/*
 * Turns an English SQLite error text into a Russian explanation by walking a small table for the
 * first entry the text starts with, and keeps the original text in parentheses after it.
 */
#include "database/SqliteReason.h"

namespace {

struct Explanation {
    const char* reasonStart; // SQLite's text, or its start where a name follows
    const char* russian;
};

// The texts sqlite3_errmsg gives for these failures.
const Explanation kExplanations[] = {
    { "file is not a database", "файл не является базой предложений" },
    { "unable to open database file", "файл базы не найден или недоступен" },
    { "no such table: ", "в файле нет таблицы базы предложений" },
    { "database is locked", "база занята другой программой или построением базы" },
    { "database table is locked", "база занята другой программой или построением базы" },
    { "disk I/O error", "ошибка чтения или записи на диске" },
    { "database disk image is malformed", "файл базы повреждён" },
    { "database or disk is full", "на диске не хватает места" },
    { "attempt to write a readonly database", "файл базы открыт только для чтения" },
};

} // namespace

QString ExplainSqliteReason(const QString& reason)
{
    // The comparison is by start and minds case, so "no such table: words" meets the entry that
    // ends in a colon and a space, whatever name follows.
    for (const Explanation& e : kExplanations) {
        if (reason.startsWith(QLatin1String(e.reasonStart)))
            return QString::fromUtf8(e.russian) + QStringLiteral(" (") + reason + u')';
    }
    return reason;
}
