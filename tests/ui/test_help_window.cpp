// The help window and Qt's Russian texts, offscreen.
#include "common/TestSupport.h"
#include "common/Translations.h"
#include "ui/HelpLinks.h"
#include "ui/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs the help window against a copy of the help page in a temporary folder, and checks that Qt's
// standard buttons come out in Russian. The fixture clears the open handler, so a help target
// given to HelpLinks ends up in the shared HelpWindow, whose browser, contents list, history
// buttons and search box the tests then read. That window is one instance reached through
// Instance(), so it has to be deleted after each test.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        helpFile = dir.filePath("Strofalin.html");
        ASSERT_TRUE(QFile::copy(QStringLiteral(STROFALIN_SOURCE_DIR "/data/Strofalin.html"), helpFile));
        HelpLinks::SetOpenHandler({});
    }
    // Runs before dir is destroyed, so the window goes before the page it shows. It also gives the
    // next test an empty history, which the disabled back button in the section link test depends
    // on.
    void TearDown() override { delete HelpWindow::Instance(); }

    // A null anchor gives a URL with no fragment, which means the page itself; "search" gives one
    // ending in "#search".
    QUrl Section(const QString& anchor) const
    {
        QUrl url = QUrl::fromLocalFile(helpFile);
        url.setFragment(anchor);
        return url;
    }

    QTemporaryDir dir;
    QString helpFile;
};

TEST_F(HelpWindowTest, HelpTargetsOpenInTheProgramsOwnWindowWithItsContents)
{
    HelpLinks::Open(Section("search").toString());
    HelpWindow* help = HelpWindow::Instance();
    ASSERT_TRUE(help->isVisible());
    // toLocalFile() leaves the fragment out, so the path matches although "#search" was opened.
    EXPECT_EQ(help->browser()->source().toLocalFile(), helpFile);
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Как искать")));

    QStringList titles;
    for (int i = 0; i < help->contents()->count(); ++i)
        titles.append(help->contents()->item(i)->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("Как построить базу данных предложений")))
        << titles.join('|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Кодировки текстов")));
}

TEST_F(HelpWindowTest, LinksBetweenSectionsGoBackAndForward)
{
    HelpWindow* help = HelpWindow::Instance();
    help->ShowPage(Section(QString()));
    EXPECT_FALSE(help->backButton()->isEnabled());
    // Emitting the signal stands in for a mouse click on a link. "#options" names no file, so the
    // window has to resolve it against the page shown.
    emit help->browser()->anchorClicked(QUrl("#options"));
    EXPECT_EQ(help->browser()->source().fragment(), "options");
    ASSERT_TRUE(help->backButton()->isEnabled());
    help->backButton()->click();
    EXPECT_TRUE(help->browser()->source().fragment().isEmpty());
    EXPECT_TRUE(help->forwardButton()->isEnabled());
}

TEST_F(HelpWindowTest, SearchWithinThePageFindsWrapsAndSaysWhenNothingIsThere)
{
    HelpWindow* help = HelpWindow::Instance();
    help->ShowPage(Section(QString()));
    help->searchBox()->setText(QStringLiteral("sqlite"));
    help->FindNext();
    EXPECT_EQ(help->browser()->textCursor().selectedText().toLower(), "sqlite");
    const int first = help->browser()->textCursor().position();
    // Searching on and on comes round to the first match again.
    int position = -1;
    // Starting at -1, which no cursor position equals, forces at least one more search. The cap of
    // 200 ends the loop if the search never returns to the first match.
    for (int i = 0; i < 200 && position != first; ++i) {
        help->FindNext();
        position = help->browser()->textCursor().position();
    }
    EXPECT_EQ(position, first);
    EXPECT_TRUE(help->searchStatus()->text().isEmpty());

    help->searchBox()->setText(QStringLiteral("щщщнетнигде"));
    help->FindNext();
    EXPECT_EQ(help->searchStatus()->text(), QStringLiteral("Не найдено"));
}

TEST(QtTranslations, MessageBoxButtonsSpeakRussian)
{
    // Installed before the box is built, so its buttons can take their labels from the
    // translation.
    ASSERT_TRUE(InstallQtRussianTranslations(*qApp))
        << "Debian's qt6-translations-l10n is installed by setup.sh";
    QMessageBox box(
        QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The "&" that marks a keyboard shortcut is removed first, so "&Да" compares equal to "Да".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Отмена"));
}

} // namespace
