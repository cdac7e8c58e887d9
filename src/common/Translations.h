#pragma once

class QCoreApplication;

// Installs Qt's own Russian texts (message-box buttons, file dialogs, the
// context menus of text boxes) from the translations Qt was installed with.
// False when they are not there; the program then goes on with Qt's English.
bool InstallQtRussianTranslations(QCoreApplication& app);
