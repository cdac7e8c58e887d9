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

Status RunCommand(const QString& path, MaintenanceCommand command, const DictionaryForms* forms)
{
    if (command != MaintenanceCommand::CreateIndexes)
        return RunStatements(path, StatementsOf(command));
    SqliteDatabase db;
    if (const Status opened = db.Open(path); !opened.ok())
        return opened;
    db.SetBusyTimeout(5000);
    return CreateSearchIndexes(db, true, forms);
}

Status ColumnsOf(SqliteDatabase& db, const QString& index, QStringList& columns)
{
    columns.clear();
    // The pragma itself, not its table-valued form, which prepares it a
    // second time inside. Names come from the program's own list, never from the user.
    SqliteStatement info(db, QStringLiteral("pragma index_info('%1')").arg(index));
    while (info.Step())
        columns.append(info.ColumnText(2)); // seqno, cid, name
    return info.ok() ? Status::Ok() : Status::Failed(info.error());
}

} // namespace

Status HasSearchIndexes(SqliteDatabase& db, bool& present)
{
    present = false;
    const struct {
        const char* name;
        const char* column;
    } indexes[] = { { "words_form_id", "form_id" }, { "words_initform_id", "initform_id" } };
    for (const auto& index : indexes) {
        QStringList columns;
        if (Status read = ColumnsOf(db, QString::fromLatin1(index.name), columns); !read.ok())
            return read;
        if (columns != QStringList { QString::fromLatin1(index.column), QStringLiteral("sequence_id") })
            return Status::Ok();
    }
    present = true;
    return Status::Ok();
}

Status CreateSearchIndexes(SqliteDatabase& db, bool withPostings, const DictionaryForms* forms)
{
    for (const QString& sql : StatementsOf(MaintenanceCommand::CreateIndexes)) {
        if (const Status done = db.Exec(sql); !done.ok())
            return done;
    }
    return withPostings ? BuildWordPostings(db, forms) : Status::Ok();
}

Status RunMaintenanceOn(MaintenanceCommand command, const QString& path, const DictionaryForms* forms)
{
    const Status done = RunCommand(path, command, forms);
    if (done.ok())
        return done;
    return Status::Failed(QString::fromUtf8(kMaintenanceConnectError) + u'\n' + path + u'\n'
        + ExplainSqliteReason(done.message()));
}

MaintenanceReport RunMaintenance(
    MaintenanceCommand command, const QStringList& databases, const DictionaryForms* forms)
{
    MaintenanceReport report;
    for (const QString& path : databases) {
        if (!QFileInfo(path).isFile()) {
            report.missing.append(path);
            continue;
        }
        const Status done = RunMaintenanceOn(command, path, forms);
        if (done.ok()) {
            report.processed.append(path);
            continue;
        }
        report.failed.append(path);
        report.failures.append(done);
    }
    return report;
}
