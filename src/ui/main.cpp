#include "common/Translations.h"
#include "database/SqliteDatabase.h"
#include "ui/AppState.h"
#include "ui/BuildWindows.h"
#include "ui/MessageBoxes.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

namespace {

// The named look of the program: a style sheet among the resources. When it
// cannot be applied the program says so and goes on with the default look.
void ApplyVisualStyle(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QFile sheet(QStringLiteral(":/style/quartz.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowError(nullptr,
            QStringLiteral("Не удалось применить оформление \"Quartz\": %1").arg(sheet.errorString()));
        return;
    }
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace

int main(int argc, char* argv[])
{
    // The resources live in the static UI library; keep the linker from dropping them.
    Q_INIT_RESOURCE(strofalin);
    // Before the dictionary loader, or anything else, opens a database.
    ConfigureSqliteForProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Строфалин"));
    // The desktop entry strofalin.desktop names this program to the window manager.
    QGuiApplication::setDesktopFileName(QStringLiteral("strofalin"));
    QIcon icon;
    for (const int size : { 16, 32, 48, 64, 128 })
        icon.addFile(QStringLiteral(":/icons/strofalin-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QApplication::setFont(ProgramFont());
    // Without them Qt's own buttons and dialogs stay English; nothing else changes.
    InstallQtRussianTranslations(app);
    ApplyVisualStyle(app);
    app.installEventFilter(new FileDialogFit(&app));

    // Lives until the program ends; the windows reach it through the main window.
    static AppState state;
    auto* mainWindow = new TForm1(state);
    CreateBuildWindows(state, mainWindow);
    state.aboutBox = new TAboutBox(state, mainWindow);

    CentreOnScreen(*mainWindow);
    mainWindow->show();
    const int code = app.exec();

    // The dictionary loader is not waited for: it ends with the process. A
    // running search is stopped by the window's destructor.
    if (mainWindow->LoaderRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    delete mainWindow;
    return code;
}
