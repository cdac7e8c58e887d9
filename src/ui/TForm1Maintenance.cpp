// The main window's "Базы данных" menu: the index and compaction commands over
// the listed databases.
#include "database/Maintenance.h"
#include "ui/MessageBoxes.h"
#include "ui/OffUiThread.h"
#include "ui/TForm1.h"

#include <QListWidget>

namespace {

const QString kNoDatabasesForMaintenance
    = QStringLiteral("Перед выполнением этой операции\n сначала добавьте базы данных в список");
const QString kOperationDone = QStringLiteral("Операция завершена!");

} // namespace

void TForm1::N26Click()
{
    RunMaintenanceCommand(MaintenanceCommand::CreateIndexes);
}

void TForm1::N27Click()
{
    RunMaintenanceCommand(MaintenanceCommand::DropIndexes);
}

void TForm1::N28Click()
{
    RunMaintenanceCommand(MaintenanceCommand::Compact);
}

// One database at a time, each on a worker while the window stays painted, so
// that a failure is reported before the next one starts.
void TForm1::RunMaintenanceCommand(MaintenanceCommand command)
{
    if (ListBox1->count() == 0) {
        ShowInformation(this, kNoDatabasesForMaintenance);
        return;
    }
    maintenanceRunning_ = true;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QString path = ListBox1->item(i)->text();
        const Status done = RunOffUiThread(this, [command, path] {
            const MaintenanceReport report = RunMaintenance(command, { path });
            return report.failures.isEmpty() ? Status::Ok() : report.failures.first();
        });
        if (!done.ok())
            ShowError(this, done.message());
    }
    maintenanceRunning_ = false;
    ShowInformation(this, kOperationDone);
}
