// The main window's "Базы данных" menu: the index and compaction commands over
// the listed databases, and their check against the dictionary.
#include "database/Maintenance.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "indexing/DatabaseCheck.h"
#include "ui/AppState.h"
#include "ui/MessageBoxes.h"
#include "ui/OffUiThread.h"
#include "ui/TForm1.h"

#include <QFileInfo>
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
        // The prefix lists need the dictionary; without it the indexes come without them.
        const DictionaryForms forms = state_.dictionary.Forms();
        const Status done = RunOffUiThread(this, [command, path, &forms] {
            const MaintenanceReport report = RunMaintenance(command, { path }, &forms);
            return report.failures.isEmpty() ? Status::Ok() : report.failures.first();
        });
        if (!done.ok())
            ShowError(this, done.message());
    }
    maintenanceRunning_ = false;
    ShowInformation(this, kOperationDone);
}

// Each listed database is read whole against the dictionary on a worker; its
// report follows before the next one starts. One that matches is stamped with
// the dictionary's version, so that texts can be added to it again.
void TForm1::N29Click()
{
    if (ListBox1->count() == 0) {
        ShowInformation(this, kNoDatabasesForMaintenance);
        return;
    }
    if (!state_.dictionary.IsReady()) {
        ShowInformation(this, DictionaryNotReadyMessage(state_.loader));
        return;
    }
    maintenanceRunning_ = true;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QString path = ListBox1->item(i)->text();
        if (!QFileInfo(path).isFile())
            continue; // as the other commands: a listed file that is gone is passed over
        DatabaseCheckReport report;
        const WORDS_CHECKER& dictionary = state_.dictionary;
        const Status done = RunOffUiThread(this, [&] { return CheckDatabase(path, dictionary, report); });
        if (!done.ok())
            ShowError(this, done.message());
        else if (report.matches())
            ShowInformation(this, DatabaseCheckText(path, dictionary, report));
        else
            ShowError(this, DatabaseCheckText(path, dictionary, report));
    }
    maintenanceRunning_ = false;
    ShowInformation(this, kOperationDone);
}
