#include "database/Maintenance.h"

#include "database/SqliteDatabase.h"
#include "database/SqliteReason.h"
#include "database/WordPostings.h"

#include <QFileInfo>

namespace {

QStringList StatementsOf(MaintenanceCommand command)
{
    switch (command) {
    case MaintenanceCommand::CreateIndexes:
        return { QStringLiteral("drop index if exists words_form_id;"),
            QStringLiteral("drop index if exists words_initform_id;"),
            // Covering: the search's grouped query on a word reads the index alone,
            // already in sentence order, without touching the table or sorting.
            QStringLiteral("CREATE INDEX words_form_id ON words (form_id ASC, sequence_id ASC);"),
            QStringLiteral("CREATE INDEX words_initform_id ON words (initform_id ASC, sequence_id ASC);") };
    case MaintenanceCommand::DropIndexes:
        return QStringList { QStringLiteral("drop index if exists words_form_id;"),
                   QStringLiteral("drop index if exists words_initform_id;") }
            + DropWordPostingsStatements();
    case MaintenanceCommand::Compact:
        return { QStringLiteral("vacuum;") };
    }
    return {};
}

// Runs the statements in order on a connection of its own; stops at the first failure.
Status RunStatements(const QString& path, const QStringList& statements)
{
    SqliteDatabase db;
    if (const Status opened = db.Open(path); !opened.ok())
        return opened;
    // A search or the indexing shell may hold the file for a moment.
    db.SetBusyTimeout(5000);
    for (const QString& sql : statements) {
        if (const Status done = db.Exec(sql); !done.ok())
            return done;
    }
    return Status::Ok();
}

Status RunCommand(const QString& path, MaintenanceCommand command)
{
    if (command != MaintenanceCommand::CreateIndexes)
        return RunStatements(path, StatementsOf(command));
    SqliteDatabase db;
    if (const Status opened = db.Open(path); !opened.ok())
        return opened;
    db.SetBusyTimeout(5000);
    return CreateSearchIndexes(db);
}

} // namespace

// Both indexes' columns in one statement: the search asks this of every
// database it opens.
Status HasSearchIndexes(SqliteDatabase& db, bool& present)
{
    present = false;
    SqliteStatement columns(db,
        QStringLiteral("select (select group_concat(name, ',') from (select name from "
                       "pragma_index_info('words_form_id') order by seqno)), "
                       "(select group_concat(name, ',') from (select name from "
                       "pragma_index_info('words_initform_id') order by seqno))"));
    if (!columns.Step())
        return columns.ok() ? Status::Ok() : Status::Failed(columns.error());
    present = columns.ColumnText(0) == QLatin1String("form_id,sequence_id")
        && columns.ColumnText(1) == QLatin1String("initform_id,sequence_id");
    return Status::Ok();
}

Status CreateSearchIndexes(SqliteDatabase& db, bool withPostings)
{
    for (const QString& sql : StatementsOf(MaintenanceCommand::CreateIndexes)) {
        if (const Status done = db.Exec(sql); !done.ok())
            return done;
    }
    return withPostings ? BuildWordPostings(db) : Status::Ok();
}

Status RunMaintenanceOn(MaintenanceCommand command, const QString& path)
{
    const Status done = RunCommand(path, command);
    if (done.ok())
        return done;
    return Status::Failed(QString::fromUtf8(kMaintenanceConnectError) + u'\n' + path + u'\n'
        + ExplainSqliteReason(done.message()));
}

MaintenanceReport RunMaintenance(MaintenanceCommand command, const QStringList& databases)
{
    MaintenanceReport report;
    for (const QString& path : databases) {
        if (!QFileInfo(path).isFile()) {
            report.missing.append(path);
            continue;
        }
        const Status done = RunMaintenanceOn(command, path);
        if (done.ok()) {
            report.processed.append(path);
            continue;
        }
        report.failed.append(path);
        report.failures.append(done);
    }
    return report;
}
