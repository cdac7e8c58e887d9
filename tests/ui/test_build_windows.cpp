// Widget tests of the build window, the directory picker and the progress
// window, run offscreen; message boxes are answered through the seam and the
// indexing runs go through the real job and sqlite3 shell.
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "database/SqliteDatabase.h"
#include "dictionary/WORDS_CHECKER.h"
#include "ui/AppState.h"
#include "ui/BuildWindows.h"
#include "ui/ClickableBanner.h"
#include "ui/DatabaseFileDialog.h"
#include "ui/HelpLinks.h"
#include "ui/MessageBoxes.h"
#include "ui/StatusPanels.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TSelectFilesFromDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

const QString kNotReady = QStringLiteral("Подождите несколько секунд, пока загрузятся все словоформы");
const QString kClearQuestion = QStringLiteral("Хотите удалить файлы из списка?");
const QString kFinishAnyway = QStringLiteral("Всё равно завершить?");
const QString kDone = QStringLiteral("Задание выполнено");
const QString kStoppedAfterOne = QStringLiteral("Задание прервано: обработано файлов 1 из 3");
const QString kNotFound = QStringLiteral("База данных предложений не найдена!");
const QString kCannotConnect = QStringLiteral("Ошибка подключения к базе данных предложений!");

// The question before an existing file is replaced by a new database.
QString ReplaceQuestion(const QString& path)
{
    return QStringLiteral("Файл «%1» уже существует.\nЗаменить его новой пустой базой данных? Всё, что в нём "
                          "хранится, будет удалено.")
        .arg(QDir::toNativeSeparators(path));
}

// Every box the windows put up, answered from a table of questions.
class ScriptedBoxes final : public MessageBoxHandler {
public:
    struct Box {
        QString kind;
        QString text;
        QString caption;
        QWidget* parent;
        bool errorIcon;
    };
    QList<Box> boxes;
    QHash<QString, bool> answers; // question text -> Yes?
    // Runs while a question is on screen, as the user would take time to answer.
    std::function<void(const QString& question)> whileAsking;

    void Information(QWidget* parent, const QString& text, const QString& caption) override
    {
        boxes.append({ QStringLiteral("information"), text, caption, parent, false });
    }
    void Error(QWidget* parent, const QString& text, const QString& caption) override
    {
        boxes.append({ QStringLiteral("error"), text, caption, parent, true });
    }
    bool Question(QWidget* parent, const QString& text, const QString& caption, bool errorIcon) override
    {
        boxes.append({ QStringLiteral("question"), text, caption, parent, errorIcon });
        if (whileAsking)
            whileAsking(text);
        return answers.value(text, false);
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts << box.text;
        return texts;
    }
    const Box* Find(const QString& text) const
    {
        for (const Box& box : boxes) {
            if (box.text == text)
                return &box;
        }
        return nullptr;
    }
};

// The dictionary entries the test texts need: (form id, form, initial-form id).
void FillDictionary(WORDS_CHECKER& dictionary)
{
    ASSERT_TRUE(BuildDictionary(dictionary,
        { { 10, "война", 10 }, { 11, "войны", 10 }, { 20, "мир", 20 }, { 21, "мира", 20 }, { 30, "и", 30 },
            { 40, "без", 40 } }));
}

// The first column of every row of a query, read without the windows.
QStringList Column(const QString& databasePath, const QString& sql)
{
    SqliteDatabase db;
    QStringList values;
    if (!db.Open(databasePath, SqliteDatabase::Mode::ReadOnly).ok())
        return { QStringLiteral("ERROR: ") + db.lastError() };
    SqliteStatement statement(db, sql);
    while (statement.Step())
        values << statement.ColumnText(0);
    if (!statement.ok())
        values << QStringLiteral("ERROR: ") + statement.error();
    return values;
}

int Number(const QString& databasePath, const QString& sql)
{
    const QStringList values = Column(databasePath, sql);
    return values.size() == 1 ? values.first().toInt() : -1;
}

// Sentences holding both initial forms, or both exact forms: the two search modes.
QStringList SentencesWithBoth(const QString& databasePath, const char* column, int first, int second)
{
    return Column(databasePath,
        QStringLiteral(
            "select sequence from sequences where id in (select sequence_id from words where %1 = %2)"
            " and id in (select sequence_id from words where %1 = %3) order by id")
            .arg(QLatin1String(column))
            .arg(first)
            .arg(second));
}

class BuildWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid() && work.isValid());
        state.ProgramDir = state.SettingsDir = state.RunDir = programDir.dir();
        FillDictionary(state.dictionary);
        CreateBuildWindows(state, &mainWindow);
        SetMessageBoxHandler(&boxes);
        boxes.answers[kFinishAnyway] = true;
    }

    void TearDown() override { SetMessageBoxHandler(nullptr); }

    TForm2* form2() const { return state.buildWindow; }
    TForm3* form3() const { return state.progressWindow; }
    TSelectFilesFromDir* picker() const { return state.directoryPicker; }

    QString WriteText(const QString& name, const QString& text)
    {
        const QString path = work.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    QStringList TablePaths() const
    {
        QStringList paths;
        for (int row = 0; row < form2()->FileRowCount(); ++row)
            paths << form2()->FilePath(row);
        return paths;
    }

    QStringList Cells(int column) const
    {
        QStringList cells;
        for (int row = 0; row < form2()->StringGrid1->rowCount(); ++row) {
            const QTableWidgetItem* item = form2()->StringGrid1->item(row, column);
            cells << (item ? item->text() : QString());
        }
        return cells;
    }

    QString Status() const { return form2()->StatusBar1->Text(0); }

    // Runs action (which shows the progress window modally) while playing the
    // user: the window is closed as soon as closeWhen holds. A run that never
    // lets the window close is given up after two minutes, so a fault fails
    // the test instead of hanging it.
    void RunPlayingUser(const std::function<void()>& action, const std::function<bool()>& closeWhen)
    {
        QElapsedTimer clock;
        clock.start();
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (clock.elapsed() > 120000) {
                gaveUp = true;
                boxes.answers[kFinishAnyway] = true;
                form3()->done(QDialog::Rejected);
            } else if (form3()->isVisible() && closeWhen()) {
                form3()->close();
            }
        });
        user.start(10);
        action();
        user.stop();
    }

    // Closes the progress window once the job has ended, with "Закрыть".
    std::function<bool()> WhenEnded() const
    {
        return [this] { return form3()->JobEnded() && form3()->BitBtn2->isVisibleTo(form3()); };
    }

    ProgramFolder programDir;
    QTemporaryDir work;
    AppState state;
    QWidget mainWindow;
    ScriptedBoxes boxes;
    bool gaveUp = false;
};

// --- the file table -------------------------------------------------------------

// The table shows sizes grouped for reading; the job used to get that text
// back with its digits picked out. It gets the number, also for rows that
// moved up when rows above them were removed.
TEST_F(BuildWindowsTest, SizesWereParsedBackFromTheirGroupedTextAndNowReachTheJobAsNumbers)
{
    const QString small = WriteText("small.txt", QString(12345, u'a'));
    const QString big = WriteText("big.txt", QString(1234567, u'a'));
    form2()->AddFiles({ small, big });
    EXPECT_EQ(
        Cells(3), QStringList({ QStringLiteral("12\u00A0345"), QStringLiteral("1\u00A0234\u00A0567") }));

    form2()->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 3), true);
    form2()->BitBtn5->click();
    form2()->CheckBox1->setChecked(true);
    form2()->CheckBox2->setChecked(true);
    const IndexingSetup setup = form2()->SetupFor(work.filePath("target.db"));
    ASSERT_EQ(setup.files.size(), 1);
    EXPECT_EQ(setup.files.constFirst().path, big);
    EXPECT_EQ(setup.files.constFirst().size, 1234567);
    EXPECT_EQ(setup.targetDatabasePath, work.filePath("target.db"));
    EXPECT_EQ(setup.programDir, state.ProgramDir);
    EXPECT_EQ(setup.dictionary, &state.dictionary);
    EXPECT_TRUE(setup.capped);
    EXPECT_TRUE(setup.dictionaryWordsOnly);

    form2()->ClearTable();
    EXPECT_EQ(form2()->Files().constFirst().size, 0) << "the blank row of the empty table";
}

// The progress window used to read the build window's table and the shared
// target path itself; it now runs what it is handed, with no build window at all.
TEST_F(BuildWindowsTest, ProgressWindowReadTheBuildWindowAndNowRunsWhatItIsHanded)
{
    AppState bare;
    bare.ProgramDir = state.ProgramDir;
    QWidget owner;
    TForm3 progress(bare, &owner);
    IndexingSetup setup;
    setup.programDir = state.ProgramDir;
    setup.targetDatabasePath = work.filePath("handed.db");
    setup.dictionary = &state.dictionary;
    const QString text = WriteText("handed.txt", "Война и мир.\n");
    setup.files = { { text, QFileInfo(text).size() } };
    ASSERT_TRUE(QFile::copy(programDir.path("sample.db"), setup.targetDatabasePath));

    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (progress.isVisible() && progress.JobEnded() && progress.BitBtn2->isVisibleTo(&progress))
            progress.close();
    });
    user.start(10);
    const IndexingOutcome outcome = progress.Run(setup, &owner);
    user.stop();

    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.status.ok()) << outcome.status.message().toStdString();
    EXPECT_EQ(outcome.status.message(), kDone);
    EXPECT_EQ(boxes.Texts(), QStringList({ kDone })) << "no main window: nothing said about its list";
    EXPECT_EQ(Column(setup.targetDatabasePath, "select filename from books"), QStringList({ text }));
    EXPECT_EQ(Column(setup.targetDatabasePath, "select filesize from books"),
        QStringList({ QString::number(QFileInfo(text).size()) }));
    EXPECT_EQ(progress.ProgressBar1->maximum(), 1);
}

TEST_F(BuildWindowsTest, AddingFilesReplacesTheBlankRowThenAppends)
{
    EXPECT_TRUE(form2()->IsTableEmpty());
    EXPECT_EQ(Status(), QString());

    const QString a = WriteText("a.txt", "12345");
    const QString b = WriteText("dir.v2/B", "1234567");
    const QString missing = work.filePath("missing.Txt");
    form2()->AddFiles({ a, b, missing });

    EXPECT_EQ(TablePaths(), QStringList({ a, b, missing }));
    EXPECT_EQ(Cells(0), QStringList({ "1", "2", "3" }));
    // The type is cut from the full path, so a dot in a folder name counts.
    EXPECT_EQ(Cells(2), QStringList({ ".TXT", ".V2/B", ".TXT" }));
    EXPECT_EQ(Cells(3), QStringList({ "5", "7", "0" }));
    EXPECT_EQ(Status(), QStringLiteral("Файлов: 3"));

    const QString c = WriteText("c.txt", "");
    form2()->AddFiles({ c, a });
    EXPECT_EQ(TablePaths(), QStringList({ a, b, missing, c, a }));
    EXPECT_EQ(Cells(0), QStringList({ "1", "2", "3", "4", "5" }));
    EXPECT_EQ(Status(), QStringLiteral("Файлов: 5"));
}

TEST_F(BuildWindowsTest, RemovingRowsTwoToThreeOfFiveKeepsTheNumbering)
{
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths << WriteText(QStringLiteral("f%1.txt").arg(i), QString(i, QLatin1Char('x')));
    form2()->AddFiles(paths);

    form2()->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 3), true);
    form2()->BitBtn5->click();

    EXPECT_EQ(TablePaths(), QStringList({ paths[0], paths[3], paths[4] }));
    EXPECT_EQ(Cells(0), QStringList({ "1", "2", "3" }));
    EXPECT_EQ(Cells(3), QStringList({ "1", "4", "5" }));
    EXPECT_EQ(Status(), QStringLiteral("Файлов: 3"));

    // With nothing selected the current row goes.
    form2()->StringGrid1->clearSelection();
    form2()->StringGrid1->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
    form2()->BitBtn5->click();
    EXPECT_EQ(TablePaths(), QStringList({ paths[3], paths[4] }));
    EXPECT_EQ(Cells(0), QStringList({ "1", "2" }));
}

TEST_F(BuildWindowsTest, RemovingEveryRowLeavesTheEmptyTable)
{
    form2()->AddFiles({ WriteText("a.txt", "a"), WriteText("b.txt", "b"), WriteText("c.txt", "c") });
    form2()->StringGrid1->selectAll();
    form2()->BitBtn5->click();

    EXPECT_TRUE(form2()->IsTableEmpty());
    EXPECT_EQ(Cells(0), QStringList({ "" }));
    EXPECT_EQ(Status(), QString());

    // Removing the blank row of the empty table keeps the empty table.
    form2()->StringGrid1->setCurrentCell(0, 1);
    form2()->BitBtn5->click();
    EXPECT_TRUE(form2()->IsTableEmpty());

    form2()->AddFiles({ WriteText("d.txt", "d") });
    form2()->BitBtn6->click();
    EXPECT_TRUE(form2()->IsTableEmpty());
    EXPECT_EQ(Status(), QString());
}

TEST_F(BuildWindowsTest, BannersOpenTheProductPage)
{
    QList<QUrl> opened;
    HelpLinks::SetOpenHandler([&](const QUrl& url) { opened << url; });
    for (QDialog* window : std::initializer_list<QDialog*> { state.buildWindow, state.progressWindow }) {
        window->show();
        auto* banner = window->findChild<ClickableBanner*>();
        ASSERT_NE(banner, nullptr);
        QTest::mouseClick(banner, Qt::LeftButton);
        window->hide();
    }
    HelpLinks::SetOpenHandler({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_FALSE(opened[0].isEmpty());
}

// The progress window was at least 763 pixels high inside its frame, so on a
// 768-pixel screen its bottom, with "Отмена" and "Закрыть", was cut off or lay
// behind a task bar. It now starts within the free area of its screen (this
// one is lower still) and can be made lower than 768 less a task bar and a title bar.
TEST_F(BuildWindowsTest, ProgressWindowWas763PixelsHighAndNowFitsTheScreenWithItsButtons)
{
    constexpr int kTaskBar = 48;
    constexpr int kTitleBar = 40;
    EXPECT_LE(form3()->minimumSizeHint().height(), 768 - kTaskBar - kTitleBar);
    EXPECT_LE(form3()->minimumHeight(), 768 - kTaskBar - kTitleBar);

    form3()->show(); // no target: it says so and starts nothing
    const QRect free = form3()->screen()->availableGeometry();
    ASSERT_LT(free.height(), 763 + kTitleBar) << "a screen too low for the old window";
    EXPECT_LE(form3()->height() + kTitleBar, free.height());
    EXPECT_TRUE(free.contains(form3()->geometry())) << "placed inside the free area";
    for (QPushButton* button : { form3()->BitBtn1, form3()->BitBtn2 }) {
        const QRect place(button->mapTo(form3(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(form3()->rect().contains(place)) << button->text().toStdString();
    }
    EXPECT_EQ(boxes.Texts(), QStringList({ kNotFound }));
    form3()->hide();
}

// --- the directory picker ---------------------------------------------------------

TEST_F(BuildWindowsTest, AddingADirectoryTreeWithAMask)
{
    const QString a = WriteText("tree/a.txt", "a");
    const QString b = WriteText("tree/B.TXT", "bb");
    WriteText("tree/c.dat", "c");
    WriteText("tree/.hidden.txt", "h");
    WriteText("tree/.hiddendir/e.txt", "e");
    const QString d = WriteText("tree/sub/d.txt", "d");
    const QString f = WriteText("tree/sub/deeper/f.txt", "f");
    const QString tree = work.filePath("tree");

    EXPECT_EQ(picker()->Directory(), QDir::homePath()) << "the first time, the home folder";
    EXPECT_EQ(picker()->Mask(), QStringLiteral("*.*"));
    picker()->SetDirectory(tree);
    picker()->Edit1->setText(QStringLiteral("*.txt"));
    QTimer::singleShot(0, picker()->Button1, &QPushButton::click);
    form2()->BitBtn4->click();

    EXPECT_EQ(TablePaths(), QStringList({ a, b, d, f }));
    EXPECT_EQ(Status(), QStringLiteral("Файлов: 4"));

    // A directory without a match changes nothing while the table has rows.
    QDir().mkpath(work.filePath("empty"));
    form2()->AddDirectory(work.filePath("empty"), QStringLiteral("*.txt"));
    EXPECT_EQ(TablePaths(), QStringList({ a, b, d, f }));

    // Into the empty table it leaves no row at all, until the next addition.
    form2()->ClearTable();
    form2()->AddDirectory(work.filePath("empty"), QStringLiteral("*.txt"));
    EXPECT_EQ(form2()->FileRowCount(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Файлов: 0"));
    form2()->BitBtn5->click(); // nothing to remove
    EXPECT_EQ(form2()->FileRowCount(), 0);
    form2()->AddFiles({ a });
    EXPECT_EQ(TablePaths(), QStringList({ a }));
    EXPECT_EQ(Cells(0), QStringList({ "1" }));
}

TEST_F(BuildWindowsTest, PickerKeepsItsChoiceAndTheTitleBarCancels)
{
    const QString tree = QFileInfo(WriteText("tree/sub/x.txt", "x")).path();
    picker()->SetDirectory(tree);
    picker()->Edit1->setText(QStringLiteral("*.txt"));
    QTimer::singleShot(0, picker()->Button1, &QPushButton::click);
    picker()->exec();
    EXPECT_TRUE(picker()->Accepted());

    // The list shows the path down to the directory, the directory selected.
    const QListWidgetItem* current = picker()->DirectoryListBox1->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text().trimmed(), QStringLiteral("sub"));

    QTimer::singleShot(0, picker(), &QWidget::close);
    form2()->BitBtn4->click();
    EXPECT_FALSE(picker()->Accepted());
    EXPECT_TRUE(form2()->IsTableEmpty());
    EXPECT_EQ(picker()->Directory(), tree);
    EXPECT_EQ(picker()->Mask(), QStringLiteral("*.txt"));

    // Double-clicking the parent entry makes it current.
    const int parentRow = picker()->DirectoryListBox1->currentRow() - 1;
    QListWidgetItem* parent = picker()->DirectoryListBox1->item(parentRow);
    emit picker()->DirectoryListBox1->itemDoubleClicked(parent);
    EXPECT_EQ(picker()->Directory(), QFileInfo(tree).path());
}

// --- the database buttons -----------------------------------------------------------

TEST_F(BuildWindowsTest, DatabaseButtonsRefuseUntilTheDictionaryIsReady)
{
    state.dictionary.ready.store(false);
    // Should a refusal fail, the file dialog that follows would block: close it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(200);
    form2()->BitBtn1->click();
    form2()->BitBtn2->click();
    guard.stop();

    EXPECT_EQ(boxes.Texts(), QStringList({ kNotReady, kNotReady }));
    EXPECT_TRUE(form3()->Setup().targetDatabasePath.isEmpty());
}

TEST_F(BuildWindowsTest, NewDatabaseOverAnUndeletableNameIsRefused)
{
    // A directory cannot be deleted as a file; the name ends in ".db" in
    // another case, so it is used as it is.
    const QString name = work.filePath("Base.Db");
    QDir().mkpath(name + "/inside");
    boxes.answers[ReplaceQuestion(name)] = true;
    EXPECT_FALSE(form2()->CreateNewDatabase(name).has_value());

    EXPECT_EQ(boxes.Texts(), QStringList({ ReplaceQuestion(name), QStringLiteral("Ошибка удаления файла") }));
    EXPECT_FALSE(form3()->isVisible());
    EXPECT_TRUE(form3()->Setup().targetDatabasePath.isEmpty());
}

// A showing that cannot start a job: the message, the window stays open, and
// closing asks first because the window's first job never ran.
struct FailedShowing {
    const char* name;
    const char* databaseContent; // nullptr: no file
    bool viaNewDatabase; // made from a missing template
    QString message;
};

class FailedShowingTest : public BuildWindowsTest, public ::testing::WithParamInterface<FailedShowing> { };

TEST_P(FailedShowingTest, ReportsAndStartsNoJob)
{
    const FailedShowing& c = GetParam();
    form2()->AddFiles({ WriteText("a.txt", "Война и мир.") });
    const QString path = work.filePath("target.db");
    if (c.databaseContent)
        WriteText("target.db", QString::fromUtf8(c.databaseContent));
    if (c.viaNewDatabase)
        QFile::remove(programDir.path("sample.db"));

    bool sawMessageWhileOpen = false;
    std::optional<IndexingOutcome> outcome;
    RunPlayingUser(
        [&] {
            outcome = c.viaNewDatabase ? form2()->CreateNewDatabase(path) : form2()->IndexIntoExisting(path);
        },
        [&] { return sawMessageWhileOpen = boxes.Find(c.message) != nullptr; });

    EXPECT_FALSE(gaveUp);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->started);
    EXPECT_TRUE(outcome->status.failed());
    EXPECT_EQ(outcome->status.message(), c.message);
    EXPECT_TRUE(sawMessageWhileOpen);
    EXPECT_EQ(boxes.Texts(), QStringList({ c.message, kFinishAnyway, kClearQuestion }));
    EXPECT_TRUE(boxes.Find(kFinishAnyway)->errorIcon);
    EXPECT_EQ(boxes.Find(kFinishAnyway)->caption, QStringLiteral("Задание не выполнено"));
    EXPECT_EQ(boxes.Find(kClearQuestion)->caption, QStringLiteral("Что делать с файлами?"));
    EXPECT_FALSE(form3()->JobEnded());
    EXPECT_FALSE(form3()->IsConnected());
    EXPECT_FALSE(form3()->BitBtn1->isHidden());
    EXPECT_FALSE(form3()->BitBtn2->isHidden());
    EXPECT_EQ(QFile::exists(path), c.databaseContent != nullptr); // nothing was created
    EXPECT_FALSE(form2()->IsTableEmpty()); // answered No
}

INSTANTIATE_TEST_SUITE_P(Showings, FailedShowingTest,
    ::testing::Values(FailedShowing { "Missing", nullptr, false, kNotFound },
        FailedShowing { "NotADatabase", "this is plain text, not an SQLite file\n", false, kCannotConnect },
        FailedShowing { "TemplateMissing", nullptr, true, kNotFound }),
    [](const auto& info) { return std::string(info.param.name); });

// --- indexing runs ------------------------------------------------------------------

TEST_F(BuildWindowsTest, NewDatabaseIsMadeFromTheTemplateAndIndexed)
{
    const QString first = WriteText("first.txt", "Война и мир. Мир без войны!\n");
    const QString second = WriteText("second.txt", "Просто строка без словаря.\nИ снова мира нет.\n");
    form2()->AddFiles({ first, second });
    // An existing file of the chosen name, typed without ".db", is replaced
    // only when the user says so.
    const QString db = work.filePath("new.db");
    WriteText("new.db", "old content");
    EXPECT_FALSE(form2()->CreateNewDatabase(work.filePath("new")).has_value());
    EXPECT_EQ(boxes.Texts(), QStringList({ ReplaceQuestion(db) }));
    EXPECT_EQ(Column(db, "select 1").value(0).left(6), QStringLiteral("ERROR:")) << "the old file is kept";
    EXPECT_TRUE(form3()->Setup().targetDatabasePath.isEmpty());
    boxes.boxes.clear();

    boxes.answers[ReplaceQuestion(db)] = true;
    boxes.answers[kClearQuestion] = true;
    std::optional<IndexingOutcome> outcome;
    RunPlayingUser([&] { outcome = form2()->CreateNewDatabase(work.filePath("new")); }, WhenEnded());

    ASSERT_FALSE(gaveUp);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->started && outcome->ended && outcome->status.ok());
    EXPECT_EQ(form3()->Setup().targetDatabasePath, db);
    EXPECT_EQ(boxes.Texts(), QStringList({ ReplaceQuestion(db), kDone, kClearQuestion }));
    EXPECT_EQ(boxes.Find(kDone)->parent, form3());
    EXPECT_EQ(boxes.Find(kClearQuestion)->parent, nullptr);
    EXPECT_TRUE(form2()->IsTableEmpty()); // answered Yes

    EXPECT_EQ(Column(db, "select filename from books order by id"), QStringList({ first, second }));
    EXPECT_EQ(Column(db, "select title from books order by id"), QStringList({ "first", "second" }));
    EXPECT_EQ(SentencesWithBoth(db, "initform_id", 10, 20),
        QStringList({ QStringLiteral("Война и мир."), QStringLiteral("Мир без войны!") }));
    EXPECT_EQ(SentencesWithBoth(db, "form_id", 10, 20), QStringList({ QStringLiteral("Война и мир.") }));

    const int sentences = Number(db, "select count(*) from sequences");
    const int words = Number(db, "select count(*) from words");
    EXPECT_EQ(sentences, 4);
    // Every word: война и мир, мир без войны, просто строка без словаря, и снова мира нет.
    EXPECT_EQ(words, 14);
    EXPECT_EQ(form3()->StatusBar1->Text(0), QStringLiteral("Файлов: 2"));
    EXPECT_EQ(form3()->StatusBar1->Text(1), QStringLiteral("Предложений: %1").arg(sentences));
    EXPECT_EQ(form3()->StatusBar1->Text(2), QStringLiteral("Слов: %1").arg(words));
    EXPECT_EQ(form3()->StatusBar2->Text(0), second);
    EXPECT_EQ(form3()->StatusBar2->Text(1), QStringLiteral("Размер: %1").arg(QFileInfo(second).size()));
    EXPECT_EQ(form3()->ProgressBar1->maximum(), 2);
    EXPECT_EQ(form3()->ProgressBar1->value(), 2);
    EXPECT_TRUE(form3()->Memo1->toPlainText().contains(QStringLiteral("И снова мира нет.")));
    EXPECT_TRUE(form3()->BitBtn1->isHidden());
    EXPECT_FALSE(form3()->BitBtn2->isHidden());
    EXPECT_FALSE(form3()->IsConnected());
}

TEST_F(BuildWindowsTest, ExistingDatabaseIsExtendedAndIndexedFilesAreSkipped)
{
    const QString first = WriteText("first.txt", "Война и мир.\n");
    const QString second = WriteText("second.txt", "Мир без войны! Война.\n");
    form2()->AddFiles({ first });
    RunPlayingUser([&] { form2()->CreateNewDatabase(work.filePath("base.db")); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(TablePaths(), QStringList({ first })); // answered No: the table stays
    const QString db = form3()->Setup().targetDatabasePath;
    const int firstRunLastId = Number(db, "select max(id) from sequences");
    ASSERT_GT(firstRunLastId, 0);

    form2()->AddFiles({ second });
    boxes.boxes.clear();
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);

    EXPECT_EQ(boxes.Texts(), QStringList({ kDone, kClearQuestion }));
    EXPECT_EQ(Column(db, "select filename from books order by id"), QStringList({ first, second }));
    // The new sentences continue the ids of the stored ones.
    EXPECT_EQ(Number(db, "select min(id) from sequences where book_id = 2"), firstRunLastId + 1);
    EXPECT_EQ(SentencesWithBoth(db, "initform_id", 10, 20),
        QStringList({ QStringLiteral("Война и мир."), QStringLiteral("Мир без войны!") }));
    // The skip message, then the encoding line of the file read, which is not counted.
    EXPECT_EQ(form3()->Memo2->toPlainText(),
        QStringLiteral("Файл уже проиндексирован: ") + first + u'\n' + QStringLiteral("Файл: ") + second
            + QStringLiteral(" — кодировка: UTF-8 without BOM"));
    EXPECT_EQ(form3()->StatusBar3->Text(0), QStringLiteral("Сообщений: 1"));
    EXPECT_EQ(form3()->StatusBar1->Text(0), QStringLiteral("Файлов: 2"));
    EXPECT_EQ(form3()->ProgressBar1->value(), 2);

    // After a completed run a missing database closes without a question.
    boxes.boxes.clear();
    RunPlayingUser([&] { form2()->IndexIntoExisting(work.filePath("gone.db")); },
        [&] { return boxes.Find(kNotFound) != nullptr; });
    EXPECT_EQ(boxes.Texts(), QStringList({ kNotFound, kClearQuestion }));
    // The controls keep what the last run left.
    EXPECT_EQ(form3()->StatusBar3->Text(0), QStringLiteral("Сообщений: 1"));
}

TEST_F(BuildWindowsTest, EmptyTableIsHandedOnAsOneBlankEntry)
{
    const QString db = work.filePath("empty.db");
    ASSERT_TRUE(QFile::copy(programDir.path("sample.db"), db));
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(form3()->Memo2->document()->blockCount(), 1); // the blank entry could not be read
    EXPECT_EQ(form3()->StatusBar1->Text(0), QStringLiteral("Файлов: 1"));
    EXPECT_EQ(Number(db, "select count(*) from books"), 0);

    // A table without any row: nothing is read and the job ends at once.
    QDir().mkpath(work.filePath("nothing"));
    form2()->AddDirectory(work.filePath("nothing"), QStringLiteral("*.txt"));
    ASSERT_EQ(form2()->FileRowCount(), 0);
    boxes.boxes.clear();
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(boxes.Texts(), QStringList({ kDone, kClearQuestion }));
    EXPECT_TRUE(form3()->Memo2->toPlainText().isEmpty());
    EXPECT_EQ(form3()->ProgressBar1->value(), 0);
}

// A database error ends the run: the reason in the messages and an error box
// that says the task was not completed.
TEST_F(BuildWindowsTest, DatabaseErrorEndsTheRunWithAnErrorBox)
{
    form2()->AddFiles({ WriteText("a.txt", "Война и мир.") });
    const QString db = work.filePath("nobooks.db");
    ASSERT_TRUE(QFile::copy(programDir.path("sample.db"), db));
    {
        SqliteDatabase target;
        ASSERT_TRUE(target.Open(db).ok());
        ASSERT_TRUE(target.Exec("drop table books").ok());
    }
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);

    ASSERT_EQ(boxes.boxes.size(), 2);
    const ScriptedBoxes::Box& end = boxes.boxes.first();
    EXPECT_EQ(end.kind, QStringLiteral("error"));
    EXPECT_TRUE(end.text.startsWith(QStringLiteral("Задание завершено с ошибками: ")))
        << end.text.toStdString();
    EXPECT_TRUE(end.text.contains(QStringLiteral("books"))) << end.text.toStdString();
    EXPECT_EQ(end.parent, form3());
    EXPECT_EQ(boxes.boxes.last().text, kClearQuestion);
    EXPECT_TRUE(form3()->Memo2->toPlainText().contains(QStringLiteral("books")));
    EXPECT_TRUE(form3()->BitBtn1->isHidden());
    EXPECT_FALSE(form3()->BitBtn2->isHidden());
}

// Three files; the user acts while the first file's text is on screen, when
// the job is known to have that file in hand.
class RunInterruptedTest : public BuildWindowsTest {
protected:
    void SetUp() override
    {
        BuildWindowsTest::SetUp();
        for (int i = 1; i <= 3; ++i)
            files << WriteText(
                QStringLiteral("f%1.txt").arg(i), QStringLiteral("Война и мир номер %1.\n").arg(i));
        form2()->AddFiles(files);
        RunInterruptedTest::db = work.filePath("run.db");
        QFile::copy(programDir.path("sample.db"), db);
    }

    // Runs the job; onFirstText runs inside the text step of the first file.
    void RunWith(const std::function<void()>& onFirstText)
    {
        bool fired = false;
        auto connection = QObject::connect(form3()->Memo1, &QPlainTextEdit::textChanged, [&] {
            if (!fired && !form3()->Memo1->toPlainText().isEmpty()) {
                fired = true;
                onFirstText();
            }
        });
        RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
        QObject::disconnect(connection);
        EXPECT_TRUE(fired);
    }

    QStringList files;
    QString db;
};

TEST_F(RunInterruptedTest, CancelWithYesFinishesTheFileInHandOnly)
{
    RunWith([&] { form3()->BitBtn1->click(); });
    EXPECT_FALSE(form3()->isVisible());

    // The window closed at once; the job finishes its file and ends on its own.
    form3()->WaitForJobEnd();
    EXPECT_TRUE(form3()->JobEnded());
    EXPECT_FALSE(form3()->IsConnected());
    ASSERT_FALSE(gaveUp);

    // The end message may come before or after the build window's question;
    // it says that the run stopped early, not that it was done.
    QStringList texts = boxes.Texts();
    texts.sort();
    QStringList expected { kFinishAnyway, kStoppedAfterOne, kClearQuestion };
    expected.sort();
    EXPECT_EQ(texts, expected);
    // With the window closed, the end message stands over the build window.
    EXPECT_EQ(boxes.Find(kStoppedAfterOne)->parent, form2());
    EXPECT_EQ(boxes.Find(kStoppedAfterOne)->kind, QStringLiteral("information"));
    EXPECT_EQ(Column(db, "select filename from books"), QStringList({ files[0] }));
    EXPECT_EQ(Column(db, "select sequence from sequences"),
        QStringList({ QStringLiteral("Война и мир номер 1.") }));
    EXPECT_EQ(Number(db, "select count(*) from words"), 5); // «номер» and «1» too
    EXPECT_EQ(form3()->ProgressBar1->value(), 1);
    EXPECT_TRUE(form3()->BitBtn1->isHidden());
    EXPECT_FALSE(form3()->BitBtn2->isHidden());
}

TEST_F(RunInterruptedTest, ShowingAgainWaitsForTheCancelledJob)
{
    RunWith([&] { form3()->BitBtn1->click(); });
    // No event has been served since: the cancelled job waits for its next
    // step, which the new showing must serve while it waits for the job.
    EXPECT_FALSE(form3()->JobEnded());
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);

    EXPECT_EQ(boxes.Texts().count(kStoppedAfterOne), 1);
    EXPECT_EQ(boxes.Texts().count(kDone), 1);
    EXPECT_EQ(Column(db, "select filename from books order by id"), files);
    EXPECT_EQ(form3()->Memo2->toPlainText(),
        QStringList({ QStringLiteral("Файл уже проиндексирован: ") + files[0],
                        QStringLiteral("Файл: %1 — кодировка: UTF-8 without BOM").arg(files[1]),
                        QStringLiteral("Файл: %1 — кодировка: UTF-8 without BOM").arg(files[2]) })
            .join(u'\n'));
    EXPECT_EQ(form3()->ProgressBar1->value(), 3);
}

TEST_F(RunInterruptedTest, ClosingAnsweredNoLetsTheRunGoOn)
{
    boxes.answers[kFinishAnyway] = false;
    RunWith([&] {
        form3()->close();
        EXPECT_TRUE(form3()->isVisible());
    });
    ASSERT_FALSE(gaveUp);

    EXPECT_EQ(boxes.Texts(), QStringList({ kFinishAnyway, kDone, kClearQuestion }));
    EXPECT_EQ(Number(db, "select count(*) from books"), 3);
    EXPECT_EQ(Number(db, "select count(*) from sequences"), 3);
    EXPECT_EQ(form3()->ProgressBar1->value(), 3);
}

// Every run counts from zero, and the window shows each file's encoding.
TEST_F(BuildWindowsTest, ProgressCountsFromZeroAndShowsTheEncoding)
{
    const QString db = work.filePath("counted.db");
    ASSERT_TRUE(QFile::copy(programDir.path("sample.db"), db));
    // A file that cannot be read leaves one message in the first run.
    form2()->AddFiles({ work.filePath("missing.txt") });
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(form3()->StatusBar3->Text(0), QStringLiteral("Сообщений: 1"));

    form2()->ClearTable();
    QFile cp1251(work.filePath("cp1251.txt"));
    ASSERT_TRUE(cp1251.open(QIODevice::WriteOnly));
    // "Война и мир. Мир без войны." in Windows-1251.
    cp1251.write(
        "\xc2\xee\xe9\xed\xe0 \xe8 \xec\xe8\xf0. \xcc\xe8\xf0 \xe1\xe5\xe7 \xe2\xee\xe9\xed\xfb.\r\n");
    cp1251.close();
    form2()->AddFiles({ cp1251.fileName() });
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    const QString encodingShown = form3()->StatusBar2->Text(2);
    EXPECT_TRUE(form3()->StatusBar3->Text(0).isEmpty()) << "no message in this run, none counted";
    EXPECT_EQ(form3()->StatusBar1->Text(0), QStringLiteral("Файлов: 1"));
    EXPECT_TRUE(encodingShown.contains(QStringLiteral("1251"))) << encodingShown.toStdString();
    // The encoding stays readable after the run, in the messages pane.
    EXPECT_EQ(form3()->Memo2->toPlainText(),
        QStringLiteral("Файл: %1 — кодировка: Windows-1251").arg(cp1251.fileName()));
}

// The next database dialog starts in the folder of the database indexed into,
// not in that of a program file refused as a target.
// An empty file used to leave an encoding line and nothing else in the
// messages; they now say it was empty and skipped, and count that message.
TEST_F(BuildWindowsTest, EmptyFileShowedOnlyAnEncodingLineAndNowSaysItWasSkipped)
{
    const QString db = work.filePath("blank.db");
    ASSERT_TRUE(QFile::copy(programDir.path("sample.db"), db));
    const QString empty = WriteText("empty.txt", "");
    form2()->AddFiles({ empty });
    RunPlayingUser([&] { form2()->IndexIntoExisting(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(form3()->Memo2->toPlainText(),
        QStringLiteral("Файл: %1 — кодировка: Windows-1251\nФайл пропущен: %1 (файл пуст)").arg(empty));
    EXPECT_EQ(form3()->StatusBar3->Text(0), QStringLiteral("Сообщений: 1"));
    EXPECT_EQ(Number(db, "select count(*) from books"), 0);
}

TEST_F(BuildWindowsTest, DatabaseFolderIsRememberedWhenADatabaseIsUsed)
{
    form2()->AddFiles({ WriteText("a.txt", "Война и мир.") });
    form2()->IndexIntoExisting(programDir.path("sample.db"));
    EXPECT_NE(DatabaseDialogFolder(state.SettingsDir), state.ProgramDir);

    const QString db = work.filePath("bases/one.db");
    QDir().mkpath(work.filePath("bases"));
    RunPlayingUser([&] { form2()->CreateNewDatabase(db); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(DatabaseDialogFolder(state.SettingsDir), work.filePath("bases"));

    QDir().mkpath(work.filePath("more"));
    const QString other = work.filePath("more/two.db");
    ASSERT_TRUE(QFile::copy(db, other));
    RunPlayingUser([&] { form2()->IndexIntoExisting(other); }, WhenEnded());
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(DatabaseDialogFolder(state.SettingsDir), work.filePath("more"));
}

// --- what must never be lost or mixed ---------------------------------------------

// The program's own files beside it are no sentence databases: indexing into
// the template would start every later new database with that text.
// The build window with the keyboard alone: Tab leaves the file table for the
// buttons below it, Enter presses the button that has the focus, and once a
// run has ended Enter closes the progress window (whose text box would
// otherwise take the key).
TEST_F(BuildWindowsTest, KeyboardAloneLeavesTheTableAndClosesTheEndedRun)
{
    form2()->AddFiles({ WriteText("a.txt", "Первое предложение. Второе.") });
    form2()->show();
    QApplication::setActiveWindow(form2());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form2()));
    form2()->StringGrid1->setFocus();
    QTest::keyClick(form2()->StringGrid1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form2()->BitBtn1);

    bool closedByEnter = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!form3()->isVisible() || !form3()->JobEnded() || !form3()->BitBtn2->isVisibleTo(form3()))
            return;
        QWidget* focus = form3()->focusWidget();
        QTest::keyClick(focus ? focus : form3(), Qt::Key_Return);
        closedByEnter = !form3()->isVisible();
        if (!closedByEnter)
            form3()->done(QDialog::Rejected);
    });
    user.start(10);
    form2()->CreateNewDatabase(work.filePath("keys.db"));
    user.stop();
    EXPECT_TRUE(closedByEnter);

    form2()->BitBtn6->setFocus(); // "Очистить таблицу"
    QTest::keyClick(form2()->BitBtn6, Qt::Key_Return);
    EXPECT_TRUE(form2()->IsTableEmpty());
    form2()->hide();
}

TEST_F(BuildWindowsTest, TemplateAndDictionaryAreRefusedAsTargets)
{
    form2()->AddFiles({ WriteText("a.txt", "Война и мир.") });
    const QByteArray templateBytes = programDir.ReadFile("sample.db");
    programDir.WriteFile("forms.db", "stand-in");
    const struct {
        QString path;
        bool viaNewDatabase;
        const char* what;
    } cases[] = {
        { programDir.path("sample.db"), false, "шаблон новых баз данных" },
        { programDir.path("sample"), true, "шаблон новых баз данных" }, // ".db" is added
        { programDir.path("forms.db"), false, "словарь словоформ" },
        { programDir.path("forms.db"), true, "словарь словоформ" },
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        if (c.viaNewDatabase)
            form2()->CreateNewDatabase(c.path);
        else
            form2()->IndexIntoExisting(c.path);
        ASSERT_EQ(boxes.boxes.size(), 1) << c.path.toStdString();
        EXPECT_EQ(boxes.boxes.first().kind, QStringLiteral("error"));
        EXPECT_TRUE(boxes.boxes.first().text.contains(QString::fromUtf8(c.what)))
            << boxes.boxes.first().text.toStdString();
        EXPECT_FALSE(form3()->isVisible());
    }
    EXPECT_TRUE(form3()->Setup().targetDatabasePath.isEmpty());
    EXPECT_EQ(programDir.ReadFile("sample.db"), templateBytes);
    EXPECT_EQ(programDir.ReadFile("forms.db"), QByteArray("stand-in"));
}

TEST_F(BuildWindowsTest, DatabaseButtonsWithTheEmptyTableSayItIsEmpty)
{
    int dialogs = 0;
    form2()->chooseExistingDatabase = [&] { return ++dialogs, QString(); };
    form2()->chooseNewDatabase = [&] { return ++dialogs, QString(); };
    for (QPushButton* button : { form2()->BitBtn1, form2()->BitBtn2 }) {
        boxes.boxes.clear();
        button->click();
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_TRUE(boxes.Texts().first().startsWith(QStringLiteral("Список файлов пуст.")));
    }
    EXPECT_EQ(dialogs, 0) << "no database is asked for when there is nothing to index";
    EXPECT_FALSE(form3()->isVisible());

    form2()->AddFiles({ WriteText("a.txt", "Мир.") });
    boxes.boxes.clear();
    form2()->BitBtn2->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(BuildWindowsTest, AScanOfManyFilesAsksBeforeFillingTheTable)
{
    const int many = TForm2::kFilesWithoutQuestion + 1;
    form2()->scanDirectory = [&](const QString&, const QString&, QStringList& paths) {
        for (int i = 0; i < many; ++i)
            paths << QStringLiteral("/nowhere/f%1.txt").arg(i);
        return Status::Ok();
    };
    form2()->AddDirectory(work.path(), QStringLiteral("*.*"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.first().kind, QStringLiteral("question"));
    EXPECT_TRUE(boxes.Texts().first().contains(QStringLiteral("10\u00A0001")))
        << boxes.Texts().first().toStdString();
    EXPECT_TRUE(form2()->IsTableEmpty()) << "answered No";

    boxes.answers[boxes.Texts().first()] = true;
    form2()->AddDirectory(work.path(), QStringLiteral("*.*"));
    EXPECT_EQ(form2()->FileRowCount(), many);

    // A scan the user stopped adds nothing, and asks nothing.
    form2()->ClearTable();
    boxes.boxes.clear();
    form2()->scanDirectory = [](const QString&, const QString&, QStringList& paths) {
        paths << QStringLiteral("/nowhere/half.txt");
        return Status::Cancelled();
    };
    form2()->AddDirectory(work.path(), QStringLiteral("*.*"));
    EXPECT_TRUE(form2()->IsTableEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The run ends while "Всё равно завершить?" is on screen: its end message waits
// for the answer, the answer then has nothing left to stop, and the window
// closes whatever was answered.
TEST_F(RunInterruptedTest, EndDuringTheCloseQuestionIsShownAfterItAndClosesTheWindow)
{
    bool endShownDuringQuestion = true;
    boxes.answers[kFinishAnyway] = false;
    boxes.whileAsking = [&](const QString& question) {
        if (question != kFinishAnyway)
            return;
        form3()->WaitForJobEnd(); // the user takes longer than the run
        endShownDuringQuestion = boxes.Find(kDone) != nullptr;
    };
    RunWith([&] { QTimer::singleShot(0, form3(), &QWidget::close); });
    ASSERT_FALSE(gaveUp);
    EXPECT_FALSE(endShownDuringQuestion);
    EXPECT_FALSE(form3()->isVisible()) << "nothing runs any more, so the window closes";
    EXPECT_EQ(boxes.Texts(), QStringList({ kFinishAnyway, kDone, kClearQuestion }));
    EXPECT_EQ(Column(db, "select filename from books order by id"), files);
}

// Ending the program while a cancelled run still finishes its file: the run is
// waited for before any window goes, and no message is shown on the way out.
TEST(ProgramExit, WaitsForACancelledRunBeforeTheWindowsGo)
{
    ProgramFolder folder;
    QTemporaryDir work;
    ASSERT_TRUE(folder.isValid() && work.isValid());
    // A shell that takes its time, so that the run is still in its file at exit.
    ASSERT_TRUE(folder.ReplaceShell(QStringLiteral("sleep 1\n\"$REAL\" \"$@\"")));
    ScriptedBoxes boxes;
    SetMessageBoxHandler(&boxes);
    boxes.answers[kFinishAnyway] = true;
    AppState state;
    auto* main = new TForm1(state, TForm1::Options { folder.dir(), false });
    FillDictionary(state.dictionary);
    CreateBuildWindows(state, main);
    QStringList files;
    for (int i = 1; i <= 2; ++i) {
        const QString path = work.filePath(QStringLiteral("f%1.txt").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Война и мир.\n");
        files << path;
    }
    state.buildWindow->AddFiles(files);
    const QString db = work.filePath("run.db");
    ASSERT_TRUE(QFile::copy(folder.path("sample.db"), db));

    // Cancel as soon as the first file's text is on screen; the window closes at once.
    TForm3* progress = state.progressWindow;
    QObject::connect(progress->Memo1, &QPlainTextEdit::textChanged, progress, [&] {
        if (progress->isVisible() && !progress->Memo1->toPlainText().isEmpty())
            QTimer::singleShot(0, progress->BitBtn1, &QPushButton::click);
    });
    state.buildWindow->IndexIntoExisting(db);
    ASSERT_FALSE(progress->JobEnded()) << "the shell is still importing the first file";

    bool jobEndedBeforeBuildWindowWent = false;
    QObject::connect(state.buildWindow, &QObject::destroyed,
        [&] { jobEndedBeforeBuildWindowWent = state.progressWindow->JobEnded(); });
    const qsizetype boxesBeforeExit = boxes.boxes.size();
    delete main;
    SetMessageBoxHandler(nullptr);

    EXPECT_TRUE(jobEndedBeforeBuildWindowWent);
    EXPECT_EQ(boxes.boxes.size(), boxesBeforeExit) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(QueryRows(db, "select filename from books"), QStringList({ files[0] }))
        << "the file in hand is finished, the next one not started";
}

// A database built from the window can be searched at once: it joins the main
// window's list (once) and is selected, and the end message says so.
TEST(BuiltDatabase, JoinsTheMainWindowsListAndIsSelected)
{
    ProgramFolder folder;
    QTemporaryDir work;
    ASSERT_TRUE(folder.isValid() && work.isValid());
    ScriptedBoxes boxes;
    SetMessageBoxHandler(&boxes);
    AppState state;
    auto main = std::make_unique<TForm1>(state, TForm1::Options { folder.dir(), false });
    FillDictionary(state.dictionary);
    CreateBuildWindows(state, main.get());
    main->ListBox1->addItem(QStringLiteral("/elsewhere/other.db"));
    const QString text = work.filePath("a.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Война и мир.\n");
    }
    state.buildWindow->AddFiles({ text });
    const QString db = work.filePath("built.db");
    const QString added = kDone + QStringLiteral("\n\nБаза данных добавлена в список главного окна: ")
        + QDir::toNativeSeparators(db);
    TForm3* progress = state.progressWindow;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (progress->isVisible() && progress->JobEnded() && progress->BitBtn2->isVisibleTo(progress))
            progress->close();
    });
    user.start(10);
    state.buildWindow->CreateNewDatabase(db);
    EXPECT_TRUE(boxes.Texts().contains(added)) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(main->ListBox1->count(), 2);
    EXPECT_EQ(main->ListBox1->item(1)->text(), QDir::toNativeSeparators(db));
    EXPECT_EQ(main->ListBox1->currentRow(), 1);

    // Indexed into again: already listed, so nothing is added and nothing said about it.
    boxes.boxes.clear();
    main->ListBox1->setCurrentRow(0);
    state.buildWindow->IndexIntoExisting(db);
    user.stop();
    EXPECT_TRUE(boxes.Texts().contains(kDone)) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(main->ListBox1->count(), 2);
    EXPECT_EQ(main->ListBox1->currentRow(), 1);
    main.reset();
    SetMessageBoxHandler(nullptr);
}

} // namespace
