#include "database/Maintenance.h"

#include "database/SqliteDatabase.h"

#include <QFileInfo>

namespace {

QStringList StatementsOf(MaintenanceCommand command)
{
    switch (command) {
    case MaintenanceCommand::CreateIndexes:
        return { QStringLiteral("drop index if exists words_form_id;"),
            QStringLiteral("drop index if exists words_initform_id;"),
            QStringLiteral("CREATE INDEX words_form_id ON words (form_id ASC);"),
            QStringLiteral("CREATE INDEX words_initform_id ON words (initform_id ASC);") };
    case MaintenanceCommand::DropIndexes:
        return { QStringLiteral("drop index if exists words_form_id;"),
            QStringLiteral("drop index if exists words_initform_id;") };
    case MaintenanceCommand::Compact:
        return { QStringLiteral("vacuum;") };
    }
    return {};
}

// Runs the statements in order on a connection of its own; stops at the first failure.
bool RunOn(const QString& path, const QStringList& statements)
{
    SqliteDatabase db;
    if (!db.Open(path).ok())
        return false;
    // A search or the indexing shell may hold the file for a moment.
    db.SetBusyTimeout(5000);
    for (const QString& sql : statements) {
        if (!db.Exec(sql).ok())
            return false;
    }
    return true;
}

} // namespace

MaintenanceReport RunMaintenance(MaintenanceCommand command, const QStringList& databases)
{
    const QStringList statements = StatementsOf(command);
    MaintenanceReport report;
    for (const QString& path : databases) {
        if (!QFileInfo(path).isFile()) {
            report.missing.append(path);
            continue;
        }
        (RunOn(path, statements) ? report.processed : report.failed).append(path);
    }
    return report;
}
