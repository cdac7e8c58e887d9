// Widget tests of the main window, its settings and saved lists, the
// maintenance commands, the about box and the help targets. They run offscreen;
// message boxes are answered through the seam, file dialogs through the
// window's hooks, and every file lives in a temporary program folder.
#include "common/StrictCsv.h"
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "common/XlsxReading.h"
#include "database/Maintenance.h"
#include "database/SqliteDatabase.h"
#include "dictionary/WORDS_CHECKER.h"
#include "search/ResultExport.h"
#include "settings/Settings.h"
#include "ui/AppState.h"
#include "ui/BuildWindows.h"
#include "ui/ConcordanceView.h"
#include "ui/HelpLinks.h"
#include "ui/MessageBoxes.h"
#include "ui/ResultHighlighting.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kNoDatabases
    = QStringLiteral("Сначала выберите одну или несколько баз данных с проиндексированным текстом!");
const QString kWaitForDictionary
    = QStringLiteral("Подождите несколько секунд, пока загрузятся все словоформы");
const QString kNoDatabasesForMaintenance
    = QStringLiteral("Перед выполнением этой операции\n сначала добавьте базы данных в список");
const QString kConnectError = QStringLiteral("Ошибка подключения к базе данных предложений!");
const QString kOperationDone = QStringLiteral("Операция завершена!");
const QString kSeparator = QString(90, u'-');

struct Box {
    QString kind;
    QString text;
};

class RecordingBoxes final : public MessageBoxHandler {
public:
    QList<Box> boxes;
    bool answer = false; // to every question

    void Information(QWidget*, const QString& text, const QString&) override
    {
        boxes.append({ QStringLiteral("information"), text });
    }
    void Error(QWidget*, const QString& text, const QString&) override
    {
        boxes.append({ QStringLiteral("error"), text });
    }
    bool Question(QWidget*, const QString& text, const QString&, bool) override
    {
        boxes.append({ QStringLiteral("question"), text });
        return answer;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts.append(box.kind + u':' + box.text);
        return texts;
    }
};

// Serves the event loop (the workers' steps need it) until done() or a generous cap.
bool WaitUntil(const std::function<bool()>& done, int capMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > capMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList Entries(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetMessageBoxHandler(&boxes);
    }
    void TearDown() override
    {
        Close();
        SetMessageBoxHandler(nullptr);
        HelpLinks::SetOpenHandler({});
    }

    TForm1& Open(bool startLoader = false)
    {
        state = std::make_unique<AppState>();
        form = std::make_unique<TForm1>(*state, TForm1Options { dir.path(), startLoader });
        form->show();
        return *form;
    }
    TForm1& Reopen()
    {
        Close();
        return Open();
    }
    void Close()
    {
        form.reset();
        state.reset();
    }
    QString File(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    RecordingBoxes boxes;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TForm1> form;
};

// ---- Start, size, settings -----------------------------------------------------

// The windows' sizes are designed for the narrow DejaVu face (fonts-dejavu-extra,
// which setup.sh installs); with only DejaVu Sans every window comes out wider.
TEST(ProgramFontTest, WindowsFontMissingOnAFreshMachine)
{
    const QString family = QFontInfo(ProgramFont()).family();
    EXPECT_TRUE(family == QStringLiteral("Tahoma") || family == QStringLiteral("DejaVu Sans Condensed"))
        << "the windows' font resolves to " << family.toStdString()
        << "; install fonts-dejavu-extra (setup.sh does)";
}

TEST_F(MainWindowTest, FirstStartWithoutFilesShowsDefaults)
{
    TForm1& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Строфалин"));
    EXPECT_EQ(w.ComboBox1->currentText(), "0");
    EXPECT_EQ(w.ComboBox2->currentText(), "0");
    EXPECT_EQ(w.ComboBox3->currentText(), "20");
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(w.ListBox1->count(), 0);
    EXPECT_EQ(state->sizes.WordFormCount, 0);
    EXPECT_EQ(state->sizes.WordFormTextSize, 0);
    EXPECT_EQ(state->ProgramDir, dir.path());
    EXPECT_EQ(state->SettingsDir, dir.path());
    EXPECT_EQ(state->RunDir, dir.path());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // The client area below the menu is 1008 by 673 at first; the window may grow.
    EXPECT_EQ(w.width(), 1008);
    EXPECT_EQ(w.height() - w.menuBar()->height(), 673);
    EXPECT_NE(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.ComboBox1->count(), 10);
    EXPECT_EQ(w.ComboBox3->count(), 19);
    EXPECT_EQ(w.ComboBox3->itemText(10), "20");
}

TEST_F(MainWindowTest, SettingsAndListsSurviveARestart)
{
    TForm1& w = Open();
    w.ComboBox1->setCurrentIndex(9);
    w.ComboBox2->setCurrentIndex(3);
    w.ComboBox3->setCurrentIndex(0);
    w.CheckBox1->setChecked(true);
    w.Memo1->setPlainText(QStringLiteral("война мир\nдом"));
    w.ListBox1->addItems({ QStringLiteral("/книги/первая.db"), QString(), QStringLiteral("/вторая.db") });
    ASSERT_TRUE(w.close());

    EXPECT_EQ(ReadBytes(File("Strofalin.ini")),
        "[Result]\r\nBefore=9\r\nAfter=3\r\nLimit=0\r\nExactForms=1\r\nLimitValue=1\r\nSample=0\r\n\r\n["
        "WordForms]\r\nItems=0\r\nSize="
        "0\r\n");
    EXPECT_EQ(ReadBytes(File("Query.txt")), QStringLiteral("война мир\r\nдом").toUtf8());
    EXPECT_EQ(
        ReadBytes(File("DataBases.txt")), QStringLiteral("/книги/первая.db\r\n\r\n/вторая.db\r\n").toUtf8());

    TForm1& again = Reopen();
    EXPECT_EQ(again.ComboBox1->currentText(), "10");
    EXPECT_EQ(again.ComboBox2->currentText(), "3");
    EXPECT_EQ(again.ComboBox3->currentText(), "1");
    EXPECT_TRUE(again.CheckBox1->isChecked());
    EXPECT_EQ(again.Memo1->toPlainText(), QStringLiteral("война мир\nдом"));
    EXPECT_EQ(Entries(again.ListBox1),
        QStringList({ QStringLiteral("/книги/первая.db"), QString(), QStringLiteral("/вторая.db") }));

    // An empty box and list leave empty files, and the next start shows them empty.
    again.Memo1->clear();
    again.ListBox1->clear();
    ASSERT_TRUE(again.close());
    EXPECT_EQ(ReadBytes(File("Query.txt")), QByteArray());
    EXPECT_EQ(ReadBytes(File("DataBases.txt")), QByteArray());
    TForm1& third = Reopen();
    EXPECT_TRUE(third.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(third.ListBox1->count(), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// An installed program takes a portable copy's settings over only when asked:
// the menu item is there for an installed program only, and what it takes shows at once.
TEST_F(MainWindowTest, TakingOverAPortableCopysSettingsAsksAndShowsThem)
{
    TForm1& w = Open();
    EXPECT_FALSE(w.TakeOverSettingsItem->isVisible()); // this window runs as a portable copy
    w.Memo1->setPlainText(QStringLiteral("мой запрос"));
    QTemporaryDir portable;
    WriteBytes(portable.filePath(QStringLiteral("Strofalin.ini")), "[Result]\r\nBefore=9\r\nExactForms=1\r\n");
    WriteBytes(portable.filePath(QStringLiteral("Query.txt")), QStringLiteral("ищу\r\nдом").toUtf8());
    w.choosePortableFolder = [&] { return portable.path(); };

    w.TakeOverSettingsClick(); // the user says no
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].kind, "question");
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("мой запрос"));
    boxes.boxes.clear();

    boxes.answer = true;
    w.TakeOverSettingsClick();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("ищу\nдом"));
    EXPECT_EQ(w.ComboBox1->currentText(), "10");
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(ReadBytes(File("Query.txt")), QStringLiteral("ищу\r\nдом").toUtf8());
    boxes.boxes.clear();

    // A folder without settings is refused before anything is asked.
    QTemporaryDir empty;
    w.choosePortableFolder = [&] { return empty.path(); };
    w.TakeOverSettingsClick();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].kind, "error");
}

struct IniCase {
    const char* name;
    const char* ini;
    const char* before;
    const char* after;
    const char* limit;
    bool exact;
    int32_t items;
    int32_t size;
};

TEST_F(MainWindowTest, SettingsFileIsReadAsTheProfileServiceReadsIt)
{
    const IniCase cases[] = {
        { "no Limit key: position 0, not the built-in 20", "[Result]\r\nBefore=2\r\nAfter=1\r\n", "2", "1",
            "1", false, 0, 0 },
        { "position 9 is the value 10", "[Result]\r\nBefore=9\r\n", "10", "0", "1", false, 0, 0 },
        { "hexadecimal, any case, blanks", "[result]\r\nbefore = 0x3 \r\nLIMIT=0X0A\r\nExactForms=5\r\n", "3",
            "0", "20", true, 0, 0 },
        { "invalid text and out-of-range positions, LF lines",
            "[Result]\nBefore=abc\nAfter=-1\nLimit=18\nExactForms=0\n", "0", "", "100", false, 0, 0 },
        { "too large and a broken flag", "[Result]\r\nBefore=50\r\nExactForms=x\r\n", "", "0", "1", false, 0,
            0 },
        { "keys in another section do not count", "[Other]\r\nBefore=5\r\n", "0", "0", "1", false, 0, 0 },
        { "sizes with sign, hex and blanks", "[WordForms]\r\nItems=0x10\r\nSize=  +20\r\n", "0", "0", "1",
            false, 16, 20 },
        { "sizes beyond 32 bits read as default", "[WordForms]\r\nItems=99999999999\r\nSize=12ab\r\n", "0",
            "0", "1", false, 0, 0 },
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File("Strofalin.ini"), c.ini);
        TForm1& w = Reopen();
        EXPECT_EQ(w.ComboBox1->currentText(), QString::fromUtf8(c.before));
        EXPECT_EQ(w.ComboBox2->currentText(), QString::fromUtf8(c.after));
        EXPECT_EQ(w.ComboBox3->currentText(), QString::fromUtf8(c.limit));
        EXPECT_EQ(w.CheckBox1->isChecked(), c.exact);
        EXPECT_EQ(state->sizes.WordFormCount, c.items);
        EXPECT_EQ(state->sizes.WordFormTextSize, c.size);
    }
}

TEST_F(MainWindowTest, SavingKeepsOtherContentOfTheSettingsFileInPlace)
{
    WriteBytes(File("Strofalin.ini"),
        "; made by hand\r\n[WordForms]\r\nSize=5\r\n\r\n[Result]\r\nFoo=bar\r\n"
        "after = 7\r\n\r\n[Other]\r\nBefore=1");
    TForm1& w = Open();
    EXPECT_EQ(w.ComboBox2->currentText(), "7");
    w.ComboBox1->setCurrentIndex(2);
    w.ComboBox2->setCurrentIndex(4);
    w.ComboBox3->setCurrentIndex(18);
    ASSERT_TRUE(w.close());
    // Existing keys are replaced where they stand, new ones join the end of their section,
    // and the sizes the loader never confirmed are written back as they were read.
    EXPECT_EQ(ReadBytes(File("Strofalin.ini")),
        "; made by hand\r\n[WordForms]\r\nSize=5\r\nItems=0\r\n\r\n[Result]\r\nFoo=bar\r\nAfter=4\r\n"
        "Before=2\r\nLimit=18\r\nExactForms=0\r\nLimitValue=100\r\nSample=0\r\n\r\n[Other]\r\nBefore=1");
}

struct ListFileCase {
    const char* name;
    const char* fileName;
    QByteArray input;
    QString expectedBox; // Memo1 text or the entries joined by '|'
    QByteArray expectedWritten; // after a save without changes
};

TEST_F(MainWindowTest, SavedListsKeepTheirByteOrderMarkAndNormaliseLineBreaks)
{
    const QByteArray utf16le = QByteArray("\xFF\xFE", 2);
    const QByteArray utf16be = QByteArray("\xFE\xFF", 2);
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF");
    const ListFileCase cases[] = {
        { "query, UTF-16 LE, CR and LF breaks", "Query.txt",
            utf16le + Utf16(QStringLiteral("один\rдва\nтри"), QStringConverter::Utf16LE),
            QStringLiteral("один\nдва\nтри"),
            utf16le + Utf16(QStringLiteral("один\r\nдва\r\nтри"), QStringConverter::Utf16LE) },
        { "query, UTF-16 BE, final break kept", "Query.txt",
            utf16be + Utf16(QStringLiteral("мир\r\n"), QStringConverter::Utf16BE), QStringLiteral("мир\n"),
            utf16be + Utf16(QStringLiteral("мир\r\n"), QStringConverter::Utf16BE) },
        { "query without a mark: system encoding", "Query.txt", QStringLiteral("война\r\n\r\nмир").toUtf8(),
            QStringLiteral("война\n\nмир"), QStringLiteral("война\r\n\r\nмир").toUtf8() },
        { "databases, UTF-8 mark, mixed breaks, empty entry", "DataBases.txt",
            utf8 + QStringLiteral("/x.db\n\r\n/у.db\r").toUtf8(), QStringLiteral("/x.db||/у.db"),
            utf8 + QStringLiteral("/x.db\r\n\r\n/у.db\r\n").toUtf8() },
        { "databases without a final break", "DataBases.txt", QByteArray("/a.db\r\n/b.db"),
            QStringLiteral("/a.db|/b.db"), QByteArray("/a.db\r\n/b.db\r\n") },
    };
    for (const ListFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(File("Query.txt"));
        QFile::remove(File("DataBases.txt"));
        WriteBytes(File(c.fileName), c.input);
        TForm1& w = Reopen();
        const bool query = QString::fromLatin1(c.fileName) == "Query.txt";
        EXPECT_EQ(query ? TForm1::BoxText(w.Memo1) : Entries(w.ListBox1).join(u'|'), c.expectedBox);
        ASSERT_TRUE(w.close());
        EXPECT_EQ(ReadBytes(File(c.fileName)), c.expectedWritten);
    }
}

TEST_F(MainWindowTest, FailedSaveShowsTheErrorAndKeepsTheWindowOpen)
{
    // A folder where the settings file should be: the operating system refuses the write.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Strofalin.ini"));
    TForm1& w = Open();
    w.Memo1->setPlainText(QStringLiteral("запрос"));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].kind, "error");
    EXPECT_TRUE(boxes.boxes[0].text.contains("Strofalin.ini")) << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(File("Query.txt"))) << "the remaining steps are not done";

    // The same for the query file: the list file after it is not written either.
    ASSERT_TRUE(QDir(dir.path()).rmdir("Strofalin.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Query.txt"));
    boxes.boxes.clear();
    EXPECT_FALSE(w.close());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("Query.txt"));
    EXPECT_FALSE(QFile::exists(File("DataBases.txt")));
}

// A saved list that cannot be read at start-up is reported, and left alone at
// close while its box stays empty, instead of being replaced by nothing (or,
// as here, blocking every close).
TEST_F(MainWindowTest, UnreadableSavedListIsLeftAloneAtClose)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("DataBases.txt"));
    TForm1& w = Open();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("DataBases.txt")) << boxes.boxes[0].text.toStdString();
    boxes.boxes.clear();
    w.Memo1->setPlainText(QStringLiteral("запрос"));
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(QFileInfo(File("DataBases.txt")).isDir());
    EXPECT_TRUE(QFile::exists(File("Query.txt"))) << "the other files are still saved";
}

// "Выход" used to end the program without saving what closing the window
// saves: the options, the query lines and the database list were lost.
TEST_F(MainWindowTest, ExitEndedWithoutSavingAndNowSavesAsClosingDoes)
{
    WriteBytes(File("Strofalin.ini"), "[Result]\r\nBefore=2\r\n");
    TForm1& w = Open();
    w.ComboBox1->setCurrentIndex(5);
    w.Memo1->setPlainText(QStringLiteral("сохранится"));
    w.ListBox1->addItem(QStringLiteral("/data/one.db"));
    // "Выход" leaves the program's message loop (run here for it; a guard ends
    // it should the item not).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QTimer::singleShot(0, w.ExitItem, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    guard.stop();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(w.close()) << "after \"Выход\" nothing may hold the window";
    Close();
    TForm1& again = Open();
    EXPECT_EQ(again.ComboBox1->currentText(), "5");
    EXPECT_EQ(TForm1::BoxText(again.Memo1), QStringLiteral("сохранится"));
    EXPECT_EQ(Entries(again.ListBox1), QStringList({ "/data/one.db" }));

    // A save that fails says why and keeps the program open, as closing does.
    ASSERT_TRUE(QFile::remove(File("Query.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Query.txt"));
    again.ExitItem->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("Query.txt")) << boxes.boxes[0].text.toStdString();
    boxes.boxes.clear();
    EXPECT_FALSE(again.close()) << "the failed exit did not give up saving";
    ASSERT_TRUE(QDir(dir.path()).rmdir("Query.txt"));
}

// ---- Captions, lists, boxes ------------------------------------------------------

TEST_F(MainWindowTest, TimerShowsCountsInTheCaptions)
{
    TForm1& w = Open();
    w.Timer2Timer();
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral("Базы данных"));
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Поисковый запрос"));

    w.ListBox1->addItems({ "a.db", "b.db", "c.db" });
    w.Memo1->setPlainText("a\nb");
    w.ListBox2->addItem(QStringLiteral("мир"));
    // The timer itself rewrites the captions within a second.
    ASSERT_TRUE(WaitUntil([&] { return w.GroupBox1->title() == QStringLiteral("Базы данных (3)"); }, 10000));
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Поисковый запрос (2)"));
    EXPECT_EQ(w.GroupBox4->title(), QStringLiteral("Найденные слова (1)"));
    EXPECT_EQ(w.GroupBox5->title(), QStringLiteral("Не найденные слова"));
    EXPECT_EQ(w.GroupBox3->title(), QStringLiteral("Найденные предложения"));

    w.Memo1->setPlainText("a\n\nb\n"); // an empty last line does not count, an inner one does
    w.Timer2Timer();
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Поисковый запрос (3)"));

    // A line wrapped onto several rows counts once per row.
    w.Memo1->setPlainText(QStringLiteral("слово ").repeated(200));
    w.Timer2Timer();
    const QTextBlock block = w.Memo1->document()->firstBlock();
    w.Memo1->document()->documentLayout()->blockBoundingRect(block);
    const int rows = block.layout()->lineCount();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Поисковый запрос (%1)").arg(rows));

    w.ListBox1->clear();
    w.Memo1->clear();
    w.Timer2Timer();
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral("Базы данных"));
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Поисковый запрос"));
}

TEST_F(MainWindowTest, AddAndRemoveDatabases)
{
    TForm1& w = Open();
    w.BitBtn10Click(); // empty list: nothing happens
    QStringList chosen = { "/data/one.db", "/data/one.db" };
    w.chooseDatabaseFiles = [&] { return chosen; };
    w.BitBtn9Click();
    chosen = {}; // cancelled
    w.OpenDatabaseItem->trigger();
    chosen = { "/data/two.db" };
    w.OpenDatabaseItem->trigger();
    EXPECT_EQ(Entries(w.ListBox1), QStringList({ "/data/one.db", "/data/one.db", "/data/two.db" }));

    w.BitBtn10Click(); // nothing selected: nothing removed
    EXPECT_EQ(w.ListBox1->count(), 3);
    w.ListBox1->setCurrentRow(1);
    w.BitBtn10Click();
    EXPECT_EQ(Entries(w.ListBox1), QStringList({ "/data/one.db", "/data/two.db" }));
    w.BitBtn10Click(); // the deletion left nothing selected
    EXPECT_EQ(w.ListBox1->count(), 2);

    // A double click removes the entry under the mouse.
    QListWidgetItem* first = w.ListBox1->item(0);
    const QPoint at = w.ListBox1->visualItemRect(first).center();
    QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.ListBox1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Entries(w.ListBox1), QStringList({ "/data/two.db" }));

    w.BitBtn11Click();
    EXPECT_EQ(w.ListBox1->count(), 0);
}

// A new user's first look: "Добавить" opens only databases that exist, and
// nothing said how to make one. The empty list now says so, and its link opens
// the build window.
TEST_F(MainWindowTest, EmptyDatabaseListSaidNothingAndNowShowsHowToMakeAFirstDatabase)
{
    TForm1& w = Open();
    CreateBuildWindows(*state, &w);
    QCoreApplication::processEvents();
    auto* hint = w.ListBox1->findChild<QLabel*>(QStringLiteral("EmptyListHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("«Добавить» открывает готовые базы")));
    EXPECT_TRUE(w.ListBox1->rect().contains(hint->geometry())) << "inside the list, over its empty room";
    EXPECT_LE(hint->heightForWidth(hint->width()), hint->height()) << "the whole text shows";

    bool buildWindowOpened = false;
    QTimer::singleShot(0, state->buildWindow, [&] {
        buildWindowOpened = state->buildWindow->isVisible();
        state->buildWindow->close();
    });
    emit hint->linkActivated(QStringLiteral("build"));
    EXPECT_TRUE(buildWindowOpened);

    w.ListBox1->addItem(QStringLiteral("/data/one.db"));
    EXPECT_FALSE(hint->isVisible());
    w.BitBtn11Click();
    EXPECT_TRUE(hint->isVisible());
    w.ListBox1->addItem(QStringLiteral("/data/two.db"));
    delete w.ListBox1->takeItem(0);
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(MainWindowTest, PasteCopyAndSplit)
{
    TForm1& w = Open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    w.Memo1->setPlainText(QStringLiteral("старый запрос"));
    clipboard->setText(QStringLiteral("новый\nзапрос"));
    w.BitBtn7Click();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("новый\nзапрос"));

    clipboard->clear();
    w.PasteItem->trigger();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("новый\nзапрос")) << "no text: the box keeps its own";
    EXPECT_EQ(w.Memo1->textCursor().selectedText(), QStringLiteral("новый\u2029запрос"))
        << "all of it selected";

    w.Memo1->setPlainText(QStringLiteral("Война,  и мир!\nдом ."));
    w.BitBtn8Click();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Война и мир дом"));
    w.BitBtn2Click();
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());

    w.Memo2->setPlainText(QStringLiteral("первая\nвторая"));
    w.BitBtn3Click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("первая\nвторая"));
}

// "Сохранить" used to replace an existing file without a word, while the CSV
// export asked first. Both ask now, the same question, and No keeps the file.
TEST_F(MainWindowTest, SaveReplacedAnExistingFileWithoutAskingAndNowAsksAsTheExportDoes)
{
    TForm1& w = Open();
    w.Memo2->setPlainText(QStringLiteral("один\nдва\n"));
    QString target = File("results.txt");
    w.chooseResultsFile = [&] { return target; };
    const QString question = QStringLiteral("question:Файл «%1» уже существует.\nЗаменить его?")
                                 .arg(QDir::toNativeSeparators(target));
    w.SaveItem->trigger();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << "a new file needs no question";
    EXPECT_EQ(ReadBytes(target), QStringLiteral("один\r\nдва\r\n").toUtf8());

    WriteBytes(target, "old content that is longer");
    w.SaveItem->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({ question }));
    EXPECT_EQ(ReadBytes(target), QByteArray("old content that is longer")) << "answered No";
    boxes.answer = true;
    w.BitBtn4Click();
    EXPECT_EQ(boxes.Texts(), QStringList({ question, question }));
    EXPECT_EQ(ReadBytes(target), QStringLiteral("один\r\nдва\r\n").toUtf8()) << "answered Yes";
    boxes.boxes.clear();

    target = File("no/such/folder/results.txt");
    w.BitBtn4Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].kind, "error");
    EXPECT_EQ(w.Memo2->toPlainText(), QStringLiteral("один\nдва\n"));

    target.clear(); // cancelled
    w.BitBtn4Click();
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST_F(MainWindowTest, RemoveOthersKeepsTheDisplayedLineUnderTheCaret)
{
    TForm1& w = Open();
    auto caretAt = [&](int position) {
        QTextCursor cursor = w.Memo2->textCursor();
        cursor.setPosition(position);
        w.Memo2->setTextCursor(cursor);
    };

    w.Memo2->setPlainText(QStringLiteral("первая\nвторая\nтретья"));
    caretAt(10);
    w.BitBtn6Click();
    EXPECT_EQ(w.Memo2->toPlainText(), QStringLiteral("вторая"));

    w.Memo2->setPlainText(QStringLiteral("а\n\nб"));
    caretAt(2);
    w.BitBtn6Click();
    EXPECT_TRUE(w.Memo2->toPlainText().isEmpty());

    // A long fragment wraps; only the row that holds the caret stays.
    const QString longLine = QStringLiteral("Длинное предложение, ") + QStringLiteral("слово ").repeated(120)
        + QStringLiteral("конец.");
    w.Memo2->setPlainText(QStringLiteral("до\n") + longLine + QStringLiteral("\nпосле"));
    const QTextBlock block = w.Memo2->document()->findBlockByNumber(1);
    w.Memo2->document()->documentLayout()->blockBoundingRect(block);
    ASSERT_GT(block.layout()->lineCount(), 2);
    const QTextLine row = block.layout()->lineAt(1);
    // The row as shown: the blank the wrap fell on is not part of it.
    QString expected = longLine.mid(row.textStart(), row.textLength());
    if (expected.endsWith(u' '))
        expected.chop(1);
    caretAt(block.position() + row.textStart() + 2);
    w.BitBtn6Click();
    EXPECT_EQ(w.Memo2->toPlainText(), expected);
    EXPECT_LT(expected.size(), longLine.size());
}

// ---- Search ------------------------------------------------------------------------

TEST_F(MainWindowTest, SearchRefusesWithoutDatabasesOrDictionary)
{
    TForm1& w = Open();
    w.Memo2->setPlainText("keep");
    w.Memo1->setPlainText(QStringLiteral("война"));
    w.BitBtn1Click();
    ASSERT_EQ(boxes.Texts(), QStringList({ "information:" + kNoDatabases }));

    w.ListBox1->addItem(File("any.db"));
    w.BitBtn1Click();
    EXPECT_EQ(boxes.boxes.last().text, kWaitForDictionary);
    EXPECT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(w.Memo2->toPlainText(), "keep");
    EXPECT_TRUE(w.BitBtn1->isEnabled());
}

TEST_F(MainWindowTest, FailedDictionarySaysWhyInsteadOfAskingToWait)
{
    TForm1& w = Open(/*startLoader=*/true); // there is no forms.db in the program folder
    ASSERT_NE(state->loader, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return state->loader->isFinished(); }));
    EXPECT_EQ(state->loader->state(), LOAD_WORDS_FORMS::State::Failed);
    EXPECT_FALSE(w.PanelText(0).isEmpty());
    EXPECT_FALSE(w.PanelText(0).startsWith(QStringLiteral("Словоформ")));

    w.ListBox1->addItem(File("any.db"));
    w.BitBtn1Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, DictionaryNotReadyMessage(state->loader));
    EXPECT_NE(boxes.boxes[0].text, kWaitForDictionary);

    // A load that never finished leaves the cached sizes as they were.
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(ReadBytes(File("Strofalin.ini")).contains("Items=0\r\nSize=0"));
}

// A forms.db of four word forms in the program folder.
void MakeFormsDatabase(const QString& path)
{
    ASSERT_TRUE(WriteFormsDb(path,
        "create table forms (id integer not null, word text not null, initform_id integer not null)",
        { { 1, "мир", 1 }, { 2, "мира", 1 }, { 3, "дом", 3 }, { 4, "домами", 3 } }));
}

TEST_F(MainWindowTest, CompletedLoadCachesTheDictionarySizesAtClose)
{
    MakeFormsDatabase(File("forms.db"));
    TForm1& w = Open(/*startLoader=*/true);
    ASSERT_TRUE(WaitUntil([&] { return state->loader->isFinished(); }));
    ASSERT_EQ(state->loader->state(), LOAD_WORDS_FORMS::State::Loaded);
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Словоформ: 4"));
    EXPECT_TRUE(state->dictionary.IsReady());
    ASSERT_TRUE(w.close());
    // 4 forms; 3 + 4 + 3 + 6 code units plus one each.
    EXPECT_TRUE(ReadBytes(File("Strofalin.ini")).endsWith("[WordForms]\r\nItems=4\r\nSize=20\r\n"));
    Close();

    // The next start takes the sizes from the settings.
    TForm1& again = Open(/*startLoader=*/true);
    EXPECT_EQ(state->sizes.WordFormCount, 4);
    ASSERT_TRUE(WaitUntil([&] { return state->loader->isFinished(); }));
    EXPECT_EQ(again.PanelText(0), QStringLiteral("Словоформ: 4"));
}

// A copy of the template with five sentences and their known words.
QString MakeSentenceDatabase(const QString& path)
{
    return MakeIndexedDatabase(path, QString::fromUtf8(R"(
        insert into books(filename, title, filesize) values ('/t/a.txt', 'a', 100);
        insert into sequences(id, sequence, book_id) values
          (1, 'Война и мир.', 1), (2, 'Мир дому.', 1), (3, 'Войны нет, мира нет.', 1),
          (4, 'Тихий дом.', 1), (5, 'Конец.', 1);
        insert into words(id, form_id, initform_id, sequence_id) values
          (1, 1, 1, 1), (2, 3, 3, 1), (3, 3, 3, 2), (4, 6, 5, 2), (5, 2, 1, 3), (6, 4, 3, 3), (7, 5, 5, 4);
    )"));
}

TEST_F(MainWindowTest, SearchFromTheWindowFillsResultsListsAndCounters)
{
    TForm1& w = Open();
    ASSERT_TRUE(BuildDictionary(state->dictionary,
        { { 1, "война", 1 }, { 2, "войны", 1 }, { 3, "мир", 3 }, { 4, "мира", 3 }, { 5, "дом", 5 },
            { 6, "дому", 5 } }));
    const QString db = File("sentences.db");
    ASSERT_EQ(MakeSentenceDatabase(db), QString());
    w.ListBox1->addItem(db);
    w.Memo1->setPlainText(QStringLiteral("Война МИР\nдом xyz"));

    w.BitBtn1Click();
    EXPECT_FALSE(w.BitBtn1->isEnabled()) << "disabled until the job's finish step";
    w.WaitForSearch();
    ASSERT_TRUE(w.BitBtn1->isEnabled());
    const QString s = kSeparator;
    // Any form of the words: sentences 1 and 3 hold both lexemes. "xyz" is
    // not a dictionary word but is still asked for, and this database (made
    // like those built before such words were stored) holds none: the second
    // line finds nothing, and the search says so once.
    EXPECT_EQ(
        TForm1::BoxText(w.Memo2), QStringLiteral("Война и мир.\n%1\nВойны нет, мира нет.\n%1\n").arg(s));
    EXPECT_EQ(Entries(w.ListBox2), QStringList({ "война", "мир", "дом" }));
    EXPECT_EQ(Entries(w.ListBox3), QStringList({ "xyz" }));
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Найдено: 2 предложения (показано 2)"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.Texts().front().contains(QStringLiteral("база построена без слов вне словаря")));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Запросов всего: 1"));

    // Exact forms with one sentence after each hit; the counters move on.
    w.CheckBox1->setChecked(true);
    w.ComboBox2->setCurrentIndex(1);
    w.BitBtn1Click();
    // The list and the options were read when the button was pressed.
    w.CheckBox1->setChecked(false);
    w.ComboBox2->setCurrentIndex(0);
    w.BitBtn11Click();
    w.WaitForSearch();
    ASSERT_TRUE(w.BitBtn1->isEnabled());
    EXPECT_EQ(TForm1::BoxText(w.Memo2), QStringLiteral("Война и мир.\nМир дому.\n%1\n").arg(s));
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Найдено: 1 предложение (показано 1)"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Запросов всего: 2"));
    EXPECT_EQ(boxes.boxes.size(), 2); // the notice again, once for this search
}

// The way to a first search with the keyboard alone: the window opens in the
// query box, Enter starts a new query line and Ctrl+Enter searches, Tab walks
// on to the results without leaving tab characters behind, and Enter presses
// the button that has the focus.
TEST_F(MainWindowTest, KeyboardAloneQueriesSearchesAndReachesTheResults)
{
    TForm1& w = Open();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), w.Memo1);

    QTest::keyClicks(w.Memo1, QStringLiteral("war")); // QTest types ASCII only
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, QStringLiteral("peace"));
    EXPECT_EQ(TForm1::BoxText(w.Memo1), QStringLiteral("war\npeace"));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << "Enter alone only starts a new line";
    QTest::keyClick(w.Memo1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(), QStringList({ "information:" + kNoDatabases })) << "Ctrl+Enter searches";

    // The tabs of the result views come before the view shown.
    const QList<QWidget*> expected = { w.ComboBox1, w.ComboBox2, w.ComboBox3, w.CheckBox1, w.SampleBox,
        w.BitBtn7, w.BitBtn8, w.BitBtn1, w.BitBtn2, w.ResultViews->tabBar(), w.Memo2, w.BitBtn3 };
    QList<QWidget*> walked;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(TForm1::BoxText(w.Memo1), QStringLiteral("war\npeace"));
    EXPECT_EQ(TForm1::BoxText(w.Memo2), QString());

    w.BitBtn2->setFocus(); // "Очистить" the query box
    QTest::keyClick(w.BitBtn2, Qt::Key_Return);
    EXPECT_EQ(TForm1::BoxText(w.Memo1), QString());
}

// Destroying the window stops a running search: it ends without going on to
// its further lines, and shows nothing on the way.
TEST_F(MainWindowTest, DestroyingTheWindowStopsARunningSearch)
{
    TForm1& w = Open();
    ASSERT_TRUE(BuildDictionary(state->dictionary, { { 3, "мир", 3 }, { 5, "дом", 5 } }));
    const QString db = File("large.db");
    ASSERT_TRUE(QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sample.db"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    {
        SqliteDatabase sentences;
        ASSERT_TRUE(sentences.Open(db).ok());
        ASSERT_TRUE(sentences
                        .Exec(QStringLiteral(
                            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000)"
                            " insert into words select i, 3, 3, i from n;"
                            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000)"
                            " insert into sequences select i, 'Мир.', 1 from n;"
                            "insert into sequences values (50001, 'Дом.', 1);"
                            "insert into words values (50001, 5, 5, 50001);"))
                        .ok());
    }
    w.ListBox1->addItem(db);
    w.ListBox1->addItem(File("missing.db"));
    // Only the last line finds sentence 50001 alone.
    w.Memo1->setPlainText(QStringLiteral("мир\nмир\nдом"));
    state->excluder.Clear();
    w.BitBtn1Click();
    // Its first append step needs this thread, so the search is still running.
    form.reset();
    const bool ranToTheLastLine = state->excluder.count == 1 && state->excluder.sequence_ids[0] == 50001;
    EXPECT_FALSE(ranToTheLastLine);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.Texts().join(u'\n').toStdString();
}

// ---- Results: highlighting, sources, export, size ----------------------------------------

// Four sentences in two books: "мир" in 1 to 3, "мира" beside it in 3.
QString MakeResultsDatabase(const QString& path)
{
    return MakeIndexedDatabase(path, QString::fromUtf8(R"(
        insert into books(id, filename, title, filesize) values
          (1, '/t/a.txt', 'a', 100), (2, '/книги/Повесть, вторая.txt', 'Повесть, вторая', 200);
        insert into sequences(id, sequence, book_id) values
          (1, 'Война и мир.', 1), (2, 'Мир дому.', 1), (3, 'Мир без мира, "дом" | сад.', 2), (4, 'Конец.', 2);
        insert into words(id, form_id, initform_id, sequence_id) values
          (1, 1, 1, 1), (2, 3, 3, 1), (3, 3, 3, 2), (4, 6, 5, 2), (5, 3, 3, 3), (6, 4, 3, 3), (7, 5, 5, 3);
    )"));
}

// Each line of the box: matched words in [ ], a line wholly in the context
// colour marked with a leading "~", any other colour or weight marked "!".
QStringList Highlighting(const QPlainTextEdit* box)
{
    const QBrush match = ResultHighlighting::MatchFormat().foreground();
    const QBrush context = ResultHighlighting::ContextFormat().foreground();
    QStringList lines;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        bool allContext = !block.text().isEmpty();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const bool bold = format.fontWeight() == QFont::Bold;
            allContext = allContext && !bold && format.foreground() == context;
            if (bold)
                line += (format.foreground() == match ? "[" : "![") + it.fragment().text() + u']';
            else if (format.foreground() != context && format.foreground().style() != Qt::NoBrush)
                line += u'!' + it.fragment().text();
            else
                line += it.fragment().text();
        }
        lines.append(allContext ? u'~' + line : line);
    }
    return lines;
}

class ResultsTest : public MainWindowTest {
protected:
    TForm1& Search(bool exact)
    {
        TForm1& w = form ? *form : Open();
        if (!state->dictionary.IsReady()) {
            EXPECT_TRUE(BuildDictionary(state->dictionary,
                { { 1, "война", 1 }, { 3, "мир", 3 }, { 4, "мира", 3 }, { 5, "дом", 5 }, { 6, "дому", 5 } }));
        }
        database = File("results.db");
        if (!QFile::exists(database)) {
            EXPECT_EQ(MakeResultsDatabase(database), QString());
        }
        w.ListBox1->clear();
        w.ListBox1->addItem(database);
        w.Memo1->setPlainText(QStringLiteral("мир"));
        w.ComboBox2->setCurrentIndex(1); // one sentence after each hit
        w.CheckBox1->setChecked(exact);
        w.BitBtn1Click();
        w.WaitForSearch();
        QCoreApplication::processEvents();
        return w;
    }
    // A point on the first row of the box's line.
    QPoint PointOnLine(const TForm1& w, int line) const
    {
        const QTextBlock block = w.Memo2->document()->findBlockByNumber(line);
        return w.Memo2->cursorRect(QTextCursor(block)).center() + QPoint(4, 0);
    }
    void MoveTo(TForm1& w, const QPoint& point) const
    {
        QMouseEvent move(QEvent::MouseMove, point, w.Memo2->viewport()->mapToGlobal(point), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.Memo2->viewport(), &move);
    }
    QString ToolTipAt(TForm1& w, const QPoint& point) const
    {
        QHelpEvent help(QEvent::ToolTip, point, w.Memo2->viewport()->mapToGlobal(point));
        QApplication::sendEvent(w.Memo2->viewport(), &help);
        return QToolTip::text();
    }

    QString database;
    const QString hit3 = QStringLiteral("Мир без мира, \"дом\" | сад.");
    // "Мир дому." ends the first book: its fragment has no sentence after it.
    const QString expectedText
        = QStringLiteral("Война и мир.\nМир дому.\n%1\nМир дому.\n%1\n%2\nКонец.\n%1\n")
              .arg(kSeparator, hit3);
};

TEST_F(ResultsTest, MatchedWordsStandOutAndThePlainTextStaysAsItWas)
{
    const QString s = kSeparator;
    // Any form: "мира" is the same word as "мир".
    TForm1& w = Search(false);
    ASSERT_EQ(w.lastFragments().size(), 3);
    EXPECT_EQ(TForm1::BoxText(w.Memo2), expectedText);
    EXPECT_EQ(TForm1::BoxText(w.Memo2), ResultText(w.lastFragments()));
    EXPECT_EQ(Highlighting(w.Memo2),
        QStringList({ "Война и [мир].", "~Мир дому.", s, "[Мир] дому.", s, "[Мир] без [мира], \"дом\" | сад.",
            "~Конец.", s, "" }));

    // "Копировать" gives the text alone; "Сохранить" writes it as before.
    QGuiApplication::clipboard()->clear();
    w.BitBtn3Click();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), expectedText);
    EXPECT_FALSE(copied->hasHtml());
    w.chooseResultsFile = [&] { return File("saved.txt"); };
    w.BitBtn4Click();
    QString crlf = expectedText;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(ReadBytes(File("saved.txt")), crlf.toUtf8());

    // Exact forms: only "мир" itself.
    Search(true);
    EXPECT_EQ(TForm1::BoxText(w.Memo2), expectedText);
    EXPECT_EQ(Highlighting(w.Memo2),
        QStringList({ "Война и [мир].", "~Мир дому.", s, "[Мир] дому.", s, "[Мир] без мира, \"дом\" | сад.",
            "~Конец.", s, "" }));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.Texts().join(u'\n').toStdString();
}

TEST_F(ResultsTest, TheFragmentUnderThePointerShowsItsBook)
{
    QList<QUrl> opened;
    HelpLinks::SetOpenHandler([&](const QUrl& url) { opened.append(url); });
    TForm1& w = Search(false);
    const QString bookA = QStringLiteral("Книга: a\nФайл: /t/a.txt\nБаза данных: ") + database;
    const QString bookB
        = QStringLiteral("Книга: Повесть, вторая\nФайл: /книги/Повесть, вторая.txt\nБаза данных: ")
        + database;
    // Lines 0 to 2 are the first fragment (its separator too), 5 to 7 the third.
    for (int line : { 0, 1, 2 }) {
        MoveTo(w, PointOnLine(w, line));
        EXPECT_EQ(w.PanelText(3), QStringLiteral("a — a.txt")) << line;
        EXPECT_EQ(w.FragmentSourceAt(PointOnLine(w, line)), bookA) << line;
    }
    MoveTo(w, PointOnLine(w, 7));
    EXPECT_EQ(w.PanelText(3), QStringLiteral("Повесть, вторая — Повесть, вторая.txt"));
    EXPECT_EQ(ToolTipAt(w, PointOnLine(w, 7)), bookB);
    EXPECT_EQ(ToolTipAt(w, PointOnLine(w, 1)), bookA);

    // Below the last line there is no fragment.
    const QPoint below(5, w.Memo2->viewport()->height() - 3);
    ASSERT_GT(below.y(), w.Memo2->cursorRect(QTextCursor(w.Memo2->document()->lastBlock())).bottom());
    MoveTo(w, below);
    EXPECT_EQ(w.PanelText(3), QString());
    EXPECT_EQ(w.FragmentSourceAt(below), QString());

    // Double-clicking a fragment launches nothing.
    QTest::mouseDClick(w.Memo2->viewport(), Qt::LeftButton, {}, PointOnLine(w, 0));
    EXPECT_TRUE(opened.isEmpty());

    // After "Удалить остальные" the kept line still knows its book.
    QTextCursor caret(w.Memo2->document()->findBlockByNumber(7));
    w.Memo2->setTextCursor(caret);
    w.BitBtn6Click();
    EXPECT_EQ(w.FragmentSourceAt(PointOnLine(w, 0)), QString()) << "the box now holds plain text";
}

// "Удалить остальные" used to leave no way back to the results. Ctrl+Z in the
// result box, or "Отменить", brings them back as they were: text, highlighting
// and sources. Ctrl+Z in the query box still undoes typing there.
TEST_F(ResultsTest, RemoveOthersHadNoWayBackAndCtrlZBringsTheResultsBack)
{
    TForm1& w = Search(false);
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QStringList highlighted = Highlighting(w.Memo2);
    const QString bookB = w.FragmentSourceAt(PointOnLine(w, 6));
    ASSERT_FALSE(bookB.isEmpty());
    EXPECT_FALSE(w.UndoItem->isEnabled());

    const std::function<void()> ways[] = {
        [&] {
            w.Memo2->setFocus();
            QTest::keyClick(w.Memo2, Qt::Key_Z, Qt::ControlModifier);
        },
        [&] { w.UndoItem->trigger(); },
    };
    for (const auto& undo : ways) {
        w.Memo2->setTextCursor(QTextCursor(w.Memo2->document()->findBlockByNumber(6)));
        w.BitBtn6Click();
        ASSERT_EQ(TForm1::BoxText(w.Memo2), QStringLiteral("Конец."));
        EXPECT_TRUE(w.UndoItem->isEnabled());

        // The query box keeps its own Ctrl+Z.
        w.Memo1->setFocus();
        QTest::keyClicks(w.Memo1, QStringLiteral("x"));
        QTest::keyClick(w.Memo1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(TForm1::BoxText(w.Memo1), QStringLiteral("мир"));
        EXPECT_EQ(TForm1::BoxText(w.Memo2), QStringLiteral("Конец."));

        undo();
        EXPECT_EQ(TForm1::BoxText(w.Memo2), expectedText);
        EXPECT_EQ(Highlighting(w.Memo2), highlighted);
        EXPECT_EQ(w.FragmentSourceAt(PointOnLine(w, 6)), bookB);
        EXPECT_FALSE(w.UndoItem->isEnabled());
    }

    // A new search leaves nothing to bring back.
    w.Memo2->setTextCursor(QTextCursor(w.Memo2->document()->findBlockByNumber(6)));
    w.BitBtn6Click();
    Search(false);
    EXPECT_FALSE(w.UndoItem->isEnabled());
    w.UndoItem->trigger();
    EXPECT_EQ(TForm1::BoxText(w.Memo2), expectedText);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.Texts().join(u'|').toStdString();
}

TEST_F(ResultsTest, ExportWritesTheLastSearchAsCsvThatReadsBack)
{
    TForm1& w = Open();
    w.chooseExportFile = [&] { return File("export.csv"); };
    w.ExportItem->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({ "information:Нет результатов поиска для экспорта" }));
    EXPECT_FALSE(QFile::exists(File("export.csv")));
    boxes.boxes.clear();

    Search(false);
    w.BitBtn5Click(); // the box is emptied; the search's fragments stay exportable
    w.ExportItem->trigger();
    const QByteArray bytes = ReadBytes(File("export.csv"));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const CsvTable table = ReadStrictCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(table.error, QString());
    const QString a = QStringLiteral("/t/a.txt");
    const QString b = QStringLiteral("/книги/Повесть, вторая.txt");
    const QString titleB = QStringLiteral("Повесть, вторая");
    EXPECT_EQ(table.rows,
        QList<QStringList>(
            { ResultColumns(), { "мир", database, "a", a, "1", "", "Война и мир.", "Мир дому.", "мир" },
                { "мир", database, "a", a, "2", "", "Мир дому.", "", "Мир" },
                { "мир", database, titleB, b, "3", "", hit3, "Конец.", "Мир мира" } }));

    // The button beside "Сохранить" does the same; a failure says why.
    w.chooseExportFile = [&] { return File("again.csv"); };
    QTest::mouseClick(w.BitBtn12, Qt::LeftButton);
    EXPECT_EQ(ReadBytes(File("again.csv")), bytes);
    // An existing file is replaced only when the user says so.
    WriteBytes(File("again.csv"), "kept");
    w.ExportClick();
    EXPECT_EQ(boxes.Texts(),
        QStringList({ QStringLiteral("question:Файл «%1» уже существует.\nЗаменить его?")
                          .arg(QDir::toNativeSeparators(File("again.csv"))) }));
    EXPECT_EQ(ReadBytes(File("again.csv")), QByteArray("kept"));
    boxes.boxes.clear();
    w.chooseExportFile = [&] { return File("нет/export.csv"); };
    w.ExportClick();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].kind, "error");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Не удалось записать файл " + File("нет/export.csv") + ": "))
        << boxes.boxes[0].text.toStdString();
}

QList<QStringList> WithHeaderRow(const ExportTable& table)
{
    QList<QStringList> rows { table.columns };
    rows.append(table.rows);
    return rows;
}

// Each row of the concordance as shown, its fields joined by "|".
QStringList ShownRows(const ConcordanceView* view)
{
    QStringList rows;
    for (int position = 0; position < view->RowCount(); ++position)
        rows.append(ConcordanceFields(view->ShownRow(position)).join(u'|'));
    return rows;
}

// The concordance is a second view of the same hits: switching keeps the
// results, a header click sorts, copy and export take its rows in their
// order, and a double-click shows the row's fragment.
TEST_F(ResultsTest, ConcordanceViewSortsCopiesExportsAndLeadsBackToTheFragment)
{
    TForm1& w = Search(false);
    QTabBar* tabs = w.ResultViews->tabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Фрагменты"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Конкорданс"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Статистика"));
    EXPECT_EQ(w.ResultViews->currentWidget(), w.Memo2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(w.ResultViews->currentWidget(), w.Concordance);
    EXPECT_FALSE(w.BitBtn5->isEnabled()) << "«Очистить» edits the fragment box only";
    EXPECT_FALSE(w.BitBtn6->isEnabled());

    const QString a = QStringLiteral("Война и |мир|.|a");
    const QString b = QStringLiteral("|Мир| дому.|a");
    const QString c = QStringLiteral("|Мир без мира|, \"дом\" | сад.|Повесть, вторая");
    EXPECT_EQ(ShownRows(w.Concordance), QStringList({ a, b, c })) << "search order until sorted";

    // By the right context: nothing, then "дом сад" before "дому"; a second click turns it round.
    QHeaderView* header = w.Concordance->horizontalHeader();
    const QPoint rightHeader(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, rightHeader);
    EXPECT_EQ(ShownRows(w.Concordance), QStringList({ a, c, b }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, rightHeader);
    EXPECT_EQ(ShownRows(w.Concordance), QStringList({ b, c, a }));

    // Ctrl+C copies the selected rows, "Копировать" every row, tab-separated in the order shown.
    const QString tsvB = QStringLiteral("\tМир\t дому.\ta\n");
    const QString tsvC = QStringLiteral("\tМир без мира\t, \"дом\" | сад.\tПовесть, вторая\n");
    const QString tsvA = QStringLiteral("Война и \tмир\t.\ta\n");
    w.Concordance->selectRow(0);
    w.Concordance->selectionModel()->select(
        w.Concordance->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.Concordance->setFocus();
    QTest::keyClick(w.Concordance, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tsvB + tsvC);
    w.BitBtn3Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tsvB + tsvC + tsvA);

    // The export follows the view: CSV and XLSX get the rows as sorted.
    const QList<QStringList> shown = { ConcordanceColumns(), QStringList({ "", "Мир", " дому.", "a" }),
        QStringList({ "", "Мир без мира", ", \"дом\" | сад.", "Повесть, вторая" }),
        QStringList({ "Война и ", "мир", ".", "a" }) };
    w.chooseExportFile = [&] { return File("concordance.csv"); };
    w.ExportItem->trigger();
    const QByteArray csv = ReadBytes(File("concordance.csv"));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ReadStrictCsv(QString::fromUtf8(csv.mid(3))).rows, shown);
    w.chooseExportFile = [&] { return File("concordance.xlsx"); };
    QTest::mouseClick(w.BitBtn12, Qt::LeftButton);
    const ReadWorkbook workbook = ReadXlsx(File("concordance.xlsx"));
    ASSERT_EQ(workbook.error, QString());
    ASSERT_EQ(workbook.sheets.size(), 2);
    EXPECT_EQ(SheetMismatches(workbook.sheets.at(0), shown), QStringList());
    // The totals the search counted: three sentences, four occurrences (мир, Мир, Мир, мира).
    const ReadSheet& totals = workbook.sheets.at(1);
    EXPECT_EQ(totals.name, QStringLiteral("Итоги"));
    ASSERT_GE(totals.rows.size(), 2);
    QStringList line;
    for (const ReadCell& cell : totals.rows.at(1).mid(0, 4))
        line.append(cell.value);
    EXPECT_EQ(line, QStringList({ "мир", database, "3", "4" }));

    // Back in the fragment view the results are as they were, and so is its export.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(TForm1::BoxText(w.Memo2), expectedText);
    EXPECT_TRUE(w.BitBtn5->isEnabled());
    w.chooseExportFile = [&] { return File("fragments.xlsx"); };
    w.ExportClick();
    const ReadWorkbook fragments = ReadXlsx(File("fragments.xlsx"));
    ASSERT_EQ(fragments.error, QString());
    EXPECT_EQ(SheetMismatches(fragments.sheets.at(0),
                  WithHeaderRow(ResultTable(MakeResultRecords(w.lastFragments())))),
        QStringList());

    // A double-click on a row shows its fragment with the hit sentence selected.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const QRect second = w.Concordance->visualRect(w.Concordance->model()->index(1, 2));
    QTest::mouseClick(w.Concordance->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(w.Concordance->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.ResultViews->currentWidget(), w.Memo2);
    EXPECT_EQ(w.Memo2->textCursor().selectedText(), hit3);

    // A new search fills the view afresh.
    Search(false);
    EXPECT_EQ(w.Concordance->RowCount(), 3);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.Texts().join(u'|').toStdString();
}

TEST_F(MainWindowTest, WindowsGrowAndTheirListsTakeTheRoom)
{
    TForm1& w = Open();
    QCoreApplication::processEvents();
    const QSize memo2 = w.Memo2->size();
    const int databases = w.GroupBox1->height();
    const int query = w.GroupBox2->height();
    w.resize(w.size() + QSize(300, 200));
    ASSERT_TRUE(WaitUntil([&] { return w.Memo2->height() != memo2.height(); }));
    EXPECT_EQ(w.Memo2->size(), memo2 + QSize(300, 200));
    EXPECT_EQ(w.GroupBox1->height(), databases);
    EXPECT_EQ(w.GroupBox2->height(), query);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

    TForm2 build(*state);
    build.show();
    QCoreApplication::processEvents();
    EXPECT_NE(build.minimumSize(), build.maximumSize());
    EXPECT_TRUE(build.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize table = build.StringGrid1->size();
    build.resize(build.size() + QSize(100, 150));
    ASSERT_TRUE(WaitUntil([&] { return build.StringGrid1->height() != table.height(); }));
    EXPECT_EQ(build.StringGrid1->size(), table + QSize(100, 150));
}

// ---- Maintenance ---------------------------------------------------------------------

QStringList IndexesOf(const QString& path)
{
    SqliteDatabase db;
    if (!db.Open(path, SqliteDatabase::Mode::ReadOnly).ok())
        return { "<cannot open>" };
    SqliteStatement names(db, "select name from sqlite_master where type='index' order by name");
    QStringList result;
    while (names.Step())
        result.append(names.ColumnText(0));
    return result;
}

TEST_F(MainWindowTest, MaintenanceCommandsOnListedDatabases)
{
    TForm1& w = Open();
    w.N26Click();
    EXPECT_EQ(boxes.Texts(), QStringList({ "information:" + kNoDatabasesForMaintenance }));

    const QString good = File("good.db");
    ASSERT_EQ(MakeSentenceDatabase(good), QString());
    // The two covering indexes, and those of the words' sentence lists made with them.
    const QStringList bothIndexes
        = { "word_postings_form_id", "word_postings_initform_id", "words_form_id", "words_initform_id" };

    // The first listed file is missing: skipped without a word.
    w.ListBox1->addItems({ File("missing.db"), good });
    for (int run = 0; run < 2; ++run) {
        boxes.boxes.clear();
        w.N26->trigger();
        EXPECT_EQ(boxes.Texts(), QStringList({ "information:" + kOperationDone })) << "run " << run;
        EXPECT_EQ(IndexesOf(good), bothIndexes);
    }

    // A file that is not a sentence database fails alone, named with SQLite's
    // reason; the next one is still processed.
    const QString text = File("notes.db");
    const QString notADatabase = "error:" + kConnectError + "\n" + text
        + "\nфайл не является базой предложений (file is not a database)";
    WriteBytes(text, "это не база данных, а просто текст\n");
    w.ListBox1->clear();
    w.ListBox1->addItems({ text, good });
    boxes.boxes.clear();
    w.N27->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({ notADatabase, "information:" + kOperationDone }));
    EXPECT_EQ(IndexesOf(good), QStringList());
    EXPECT_EQ(ReadBytes(text), QByteArray("это не база данных, а просто текст\n"));

    boxes.boxes.clear();
    w.N26->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({ notADatabase, "information:" + kOperationDone }));
    EXPECT_EQ(IndexesOf(good), bothIndexes);

    delete w.ListBox1->takeItem(0);
    boxes.boxes.clear();
    w.N28->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({ "information:" + kOperationDone }));
    EXPECT_EQ(IndexesOf(good), bothIndexes);

    // A sentence database without the words table: creating fails, dropping succeeds.
    const QString bare = File("bare.db");
    {
        SqliteDatabase db;
        ASSERT_TRUE(QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sample.db"), bare));
        ASSERT_TRUE(db.Open(bare).ok());
        ASSERT_TRUE(db.Exec("drop table words").ok());
    }
    w.ListBox1->clear();
    w.ListBox1->addItem(bare);
    boxes.boxes.clear();
    w.N26Click();
    w.N27Click();
    EXPECT_EQ(boxes.Texts(),
        QStringList({ "error:" + kConnectError + "\n" + bare
                + "\nв файле нет таблицы базы предложений (no such table: main.words)",
            "information:" + kOperationDone, "information:" + kOperationDone }));
}

// «Проверить базу данных» stands beside the maintenance commands; it waits
// for the dictionary, then reports each listed database on its own.
TEST_F(MainWindowTest, CheckCommandReportsEachListedDatabase)
{
    TForm1& w = Open();
    QList<QAction*> items;
    for (QAction* menu : w.menuBar()->actions()) {
        if (menu->menu() && menu->menu()->actions().contains(w.N28))
            items = menu->menu()->actions();
    }
    ASSERT_GE(items.indexOf(w.N28), 0);
    EXPECT_EQ(items.value(items.indexOf(w.N28) + 1), w.N29);
    EXPECT_EQ(w.N29->text(), QStringLiteral("Проверить базу данных"));

    const QString good = File("good.db");
    const QString changed = File("changed.db");
    ASSERT_EQ(MakeSentenceDatabase(good), QString());
    ASSERT_EQ(MakeSentenceDatabase(changed), QString());
    ASSERT_TRUE(ExecSql(changed, "update words set form_id = 99 where id = 4"));
    w.ListBox1->addItems({ good, File("missing.db"), changed });
    w.N29->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { "information:" + kWaitForDictionary });

    ASSERT_TRUE(BuildDictionary(state->dictionary,
        { { 1, "война", 1 }, { 2, "войны", 1 }, { 3, "мир", 3 }, { 4, "мира", 3 }, { 5, "дом", 5 },
            { 6, "дому", 5 } }));
    boxes.boxes.clear();
    w.N29->trigger();
    ASSERT_EQ(boxes.boxes.size(), 3) << boxes.Texts().join(u'\n').toStdString();
    EXPECT_EQ(boxes.boxes[0].kind, QStringLiteral("information"));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral("База данных %1: проверено предложений 5, словоупотреблений 7.\nРасхождений")
            .arg(good)))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[1].kind, QStringLiteral("error"));
    EXPECT_TRUE(boxes.boxes[1].text.contains(QStringLiteral("предложение 2 «Мир дому.»")))
        << boxes.boxes[1].text.toStdString();
    EXPECT_EQ(boxes.Texts().last(), "information:" + kOperationDone);
    SqliteDatabase stamped;
    ASSERT_TRUE(stamped.Open(good, SqliteDatabase::Mode::ReadOnly).ok());
    SqliteStatement stamp(stamped, "select count(*) from strofalin_meta");
    ASSERT_TRUE(stamp.Step()) << stamp.error().toStdString();
    EXPECT_EQ(stamp.ColumnInt(0), 3);
}

// ---- About box and help targets ----------------------------------------------------------

TEST(AboutBox, PortraitFollowsTheCursor)
{
    const QPoint box(300, 200); // reference square: L = 305, T = 216, 100 by 100
    const struct {
        QPoint cursor;
        int portrait;
    } cases[] = {
        { { 305, 216 }, 5 },
        { { 405, 216 }, 6 },
        { { 304, 215 }, 1 },
        { { 2000, 2000 }, 9 },
        { { 404, 315 }, 5 },
        { { 305, 316 }, 8 },
        { { 0, 250 }, 4 },
        { { 350, 0 }, 2 },
        { { 406, 0 }, 3 },
        { { 0, 400 }, 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAboutBox::PortraitFor(c.cursor, box), c.portrait) << c.cursor.x() << "," << c.cursor.y();

    AppState state;
    TAboutBox about(state);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(336, 242));
    EXPECT_EQ(about.Version->text(), QStringLiteral("Версия 2.0"));
    EXPECT_EQ(about.VisiblePortrait(), 0) << "all hidden until the first tick";
    about.move(box);
    about.show();
    for (const auto& c : cases) {
        QCursor::setPos(c.cursor);
        if (QCursor::pos() != c.cursor)
            GTEST_SKIP() << "this platform does not move the cursor";
        about.Timer1Timer();
        EXPECT_EQ(about.VisiblePortrait(), TAboutBox::PortraitFor(c.cursor, about.frameGeometry().topLeft()));
        int visible = 0;
        for (QLabel* image : about.Images)
            visible += image->isHidden() ? 0 : 1;
        EXPECT_EQ(visible, 1);
    }
}

TEST_F(MainWindowTest, HelpTargetsOpenSectionsThatExistInTheHelpFile)
{
    QList<QUrl> opened;
    HelpLinks::SetOpenHandler([&](const QUrl& url) { opened.append(url); });
    TForm1& w = Open();
    QTest::mouseClick(w.Image1, Qt::LeftButton);
    for (QAction* item : { w.HelpItem, w.OnlineHelpItem, w.ErrorReportItem, w.ReviewItem, w.WriteAuthorItem,
             w.ContactFormItem })
        item->trigger();
    ASSERT_EQ(opened.size(), 7);
    EXPECT_EQ(opened[0].toString(), HelpLinks::ProductPage(*state));

    QFile help(QStringLiteral(STROFALIN_SOURCE_DIR "/data/Strofalin.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(help.readAll());
    QSet<QString> fragments;
    for (const QUrl& url : opened) {
        ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(url.toLocalFile(), File("Strofalin.html"));
        if (url.hasFragment()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())))
                << url.fragment().toStdString();
            fragments.insert(url.fragment());
        }
    }
    EXPECT_FALSE(opened[1].hasFragment()) << "F1 opens the help file itself";
    EXPECT_EQ(fragments.size(), 6) << "every target has a section of its own";
}

} // namespace
