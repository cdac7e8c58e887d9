// The main of every widget test binary: one application for all its tests.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own dialogs keep their state in the user's settings: tests keep theirs
    // apart (~/.qttest), so a run never changes how the user's dialogs look.
    QStandardPaths::setTestModeEnabled(true);
    // On the stack: it must go before the program's other statics do.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
