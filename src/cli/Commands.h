#pragma once

#include <QStringList>

// Sub-commands of strofalin-cli; each returns the process exit status.
int RunIndexCommand(const QStringList& arguments);
int RunSearchCommand(const QStringList& arguments);
int RunCountCommand(const QStringList& arguments);
int RunCheckCommand(const QStringList& arguments);
