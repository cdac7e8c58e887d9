#pragma once

#include "common/DictionaryForms.h"
#include "common/Status.h"

#include <QString>
#include <QStringList>

// The index and compaction commands of the "Базы данных" menu. Each runs on
// a connection of its own, one database after the other. They may take minutes
// on a large database, so the window runs them off its thread.
enum class MaintenanceCommand { CreateIndexes, DropIndexes, Compact };

// Runs the command's statements on one existing database, stopping at the
// first that fails. A failure names the database and keeps SQLite's reason
// after its Russian explanation (ExplainSqliteReason):
// "Ошибка подключения к базе данных предложений!\n<path>\n<explained reason>".
// Creating the indexes makes the prefix lists too when the dictionary's forms are given.
Status RunMaintenanceOn(MaintenanceCommand command, const QString& path, const DictionaryForms* forms = nullptr);

struct MaintenanceReport {
    QStringList processed; // databases on which every statement succeeded
    QStringList failed; // databases that could not be opened or where a statement failed
    QList<Status> failures; // why, one for each of failed, in the same order
    QStringList missing; // listed paths with no file (skipped silently)
};

class SqliteDatabase;

// The two covering search indexes on an open database. Present only when both
// exist with their (id column, sequence_id) definitions; indexes of the older
// one-column form count as missing, so that creating them brings them up to date.
Status HasSearchIndexes(SqliteDatabase& db, bool& present);
// Drops and creates both, and the words' sentence lists (WordPostings.h) that
// the counts read, as the create command does; the drop command drops all three.
// Without `withPostings` the lists are left as they are; with `forms`, the
// prefix lists are made with them (PrefixLists.h).
Status CreateSearchIndexes(SqliteDatabase& db, bool withPostings = true, const DictionaryForms* forms = nullptr);

MaintenanceReport RunMaintenance(
    MaintenanceCommand command, const QStringList& databases, const DictionaryForms* forms = nullptr);

// The menu command that builds the search indexes, as messages name it.
inline const char* const kCreateIndexesCommand
    = "«Базы данных» → «Создание индексов для ускорения поисковых запросов»";

// The first line of every failure message of the commands.
inline const char* const kMaintenanceConnectError = "Ошибка подключения к базе данных предложений!";
