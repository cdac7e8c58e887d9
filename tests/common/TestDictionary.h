#pragma once

// The one way tests make word-form dictionaries: in memory, as the loader
// fills WORDS_CHECKER, and on disk, as make-forms-db writes forms.db.

#include "dictionary/WORDS_CHECKER.h"

#include <QString>
#include <cstdint>
#include <vector>

// One entry: form id, word, initial-form id (the order of WORDS_CHECKER::Add).
struct FormRow {
    FormRow(int32_t id, QStringView word, int32_t initformId);
    FormRow(int32_t id, const char* utf8Word, int32_t initformId);
    int32_t id;
    QString word;
    int32_t initformId;
};

// Adds the rows in the given order, as the loader adds what the database
// delivers, into a dictionary sized exactly for them; ready stays as it was.
// False when an Add is refused.
bool FillDictionary(WORDS_CHECKER& dictionary, const std::vector<FormRow>& rows);

// A ready dictionary of the rows in ascending ordinal order, as Find needs;
// rows with equal words keep their given order.
bool BuildDictionary(WORDS_CHECKER& dictionary, std::vector<FormRow> rows);

// The forms table without constraints, as older or hand-made files have it.
inline constexpr char kPlainFormsTable[] = "create table forms (id integer, word text, initform_id integer)";

// Writes a forms.db stamped with the format the loader reads: createTable,
// then the rows inserted in the given order. False on any error.
bool WriteFormsDb(const QString& path, const char* createTable, const std::vector<FormRow>& rows);
inline bool WriteFormsDb(const QString& path, const std::vector<FormRow>& rows)
{
    return WriteFormsDb(path, kPlainFormsTable, rows);
}

// Runs statements on a new or existing database file.
bool ExecSql(const QString& path, const char* sql);
