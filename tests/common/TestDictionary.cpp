/*
 * Builds test dictionaries either in a WORDS_CHECKER or as an SQLite file with a forms table. In
 * memory, the rows are measured first, because Allocate needs the totals before Add runs, and
 * SetReady follows only once the rows are in. On disk, one connection creates the table, stamps
 * the format version and inserts the rows in a single transaction. Failures come back as false.
 */
#include "TestDictionary.h"

#include "dictionary/FormsFormat.h"

#include <algorithm>
#include <sqlite3.h>
#include <string>

FormRow::FormRow(int32_t id, QStringView word, int32_t initformId)
    : id(id)
    , word(word.toString())
    , initformId(initformId)
{
}

FormRow::FormRow(int32_t id, const char* utf8Word, int32_t initformId)
    : FormRow(id, QString::fromUtf8(utf8Word), initformId)
{
}

bool FillDictionary(WORDS_CHECKER& dictionary, const std::vector<FormRow>& rows)
{
    // Each word needs its UTF-16 length plus one unit: words of 2 and 3 letters give 3 + 4 = 7.
    int32_t units = 0;
    for (const FormRow& row : rows)
        units += int32_t(row.word.size()) + 1;
    dictionary.Allocate(int32_t(rows.size()), units);
    bool added = true;
    // Add stands left of &&, so rows after a refused one are still tried, while the result stays
    // false.
    for (const FormRow& row : rows)
        added = dictionary.Add(row.id, row.word, row.initformId) && added;
    return added;
}

bool BuildDictionary(WORDS_CHECKER& dictionary, std::vector<FormRow> rows)
{
    // QString's operator< compares UTF-16 code units: the ordinal order.
    std::stable_sort(
        rows.begin(), rows.end(), [](const FormRow& a, const FormRow& b) { return a.word < b.word; });
    if (!FillDictionary(dictionary, rows))
        return false;
    dictionary.SetReady();
    return true;
}

bool WriteFormsDb(const QString& path, const char* createTable, const std::vector<FormRow>& rows)
{
    sqlite3* db = nullptr;
    const std::string stamp = "pragma user_version = " + std::to_string(kFormsFormatVersion);
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, createTable, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(
               db, "insert into forms (id, word, initform_id) values (?, ?, ?)", -1, &insert, nullptr)
            == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const QByteArray word = rows[i].word.toUtf8();
        sqlite3_bind_int(insert, 1, rows[i].id);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since word dies at the end of each pass.
        sqlite3_bind_text(insert, 2, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, rows[i].initformId);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // After a failed insert there is no commit, and closing rolls the rows back; the table and
    // stamp, made before "begin", stay.
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool ExecSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
