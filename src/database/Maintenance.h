#pragma once

#include <QString>
#include <QStringList>

// The index and compaction commands of the "Базы данных" menu. Each runs on
// a connection of its own, one database after the other.
enum class MaintenanceCommand { CreateIndexes, DropIndexes, Compact };

struct MaintenanceReport {
    QStringList processed;  // databases on which every statement succeeded
    QStringList failed;     // databases that could not be opened or where a statement failed
    QStringList missing;    // listed paths with no file (skipped silently)
};

MaintenanceReport RunMaintenance(MaintenanceCommand command, const QStringList& databases);
