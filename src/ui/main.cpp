#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Строфалин"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Строфалин"));
    window.show();
    return app.exec();
}
