/*
 * Builds small dictionaries and SQLite files for the tests from rows of id, word and initial form
 * id. The same FormRow list can fill a WORDS_CHECKER in memory through FillDictionary or a forms
 * table on disk through WriteFormsDb, while ExecSql runs ready statements on a file. The two file
 * helpers open a connection of their own and close it before returning, so the file can be opened
 * again at once.
 */
#pragma once

#include "dictionary/WORDS_CHECKER.h"

#include <QString>
#include <sqlite3.h>
#include <vector>

struct FormRow {
    FormRow(int32_t id, QStringView word, int32_t initformId)
        : id(id)
        , word(word.toString())
        , initformId(initformId)
    {
    }
    int32_t id;
    QString word;
    int32_t initformId;
};

// A dictionary filled in the given order, as the loader would.
inline void FillDictionary(WORDS_CHECKER& dictionary, const std::vector<FormRow>& rows)
{
    // Each word takes its length plus one unit, so стол and мыло together need 10.
    int32_t units = 0;
    for (const FormRow& row : rows)
        units += int32_t(row.word.size()) + 1;
    dictionary.Allocate(int32_t(rows.size()), units);
    for (const FormRow& row : rows)
        dictionary.Add(row.id, row.word, row.initformId);
}

// Writes a forms.db with the given table definition and rows; false on any error.
inline bool WriteFormsDb(const QString& path, const char* createTable, const std::vector<FormRow>& rows)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, createTable, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(
               db, "insert into forms (id, word, initform_id) values (?, ?, ?)", -1, &insert, nullptr)
            == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const QByteArray word = rows[i].word.toUtf8();
        sqlite3_bind_int(insert, 1, rows[i].id);
        sqlite3_bind_text(insert, 2, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, rows[i].initformId);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    // The statement must be finalized before sqlite3_close, which refuses to close a connection
    // that still has one; a null statement is fine here.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

// Runs statements on a new or existing database file.
inline bool ExecSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

inline constexpr char kPlainFormsTable[] = "create table forms (id integer, word text, initform_id integer)";
