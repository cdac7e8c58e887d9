/*
 * Collects text files in a table and hands them, with two build options, to the progress window
 * that puts their sentences into a database. Files come in through a file dialog or a directory
 * scan, and both routes end in AddFiles, which fills the rows. The table itself is the only store
 * of the list: paths are read back from the cell text and sizes from a data role, and an empty
 * list is shown as one blank row. SetupFor gathers the rows, the check boxes and the shared
 * program state into one setup for each run. The constructor must build the layout before it sets
 * up the table, and the table before it clears it.
 */
#include "ui/TForm2.h"

#include "books/ReadBook.h"
#include "common/CountText.h"
#include "database/Template.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "indexing/TEXT_PROCESS.h"
#include "settings/Settings.h"
#include "text/FilePaths.h"
#include "ui/AppState.h"
#include "ui/ClickableBanner.h"
#include "ui/DirectoryScanDialog.h"
#include "ui/HelpLinks.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/StatusPanels.h"
#include "ui/TSelectFilesFromDir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A plain enum, so that the names serve directly as column numbers. ColumnCount has to stay one
// above the last column, as it sizes the table and ends the loops over its columns.
enum Column { NumberColumn = 0, FileColumn = 1, TypeColumn = 2, SizeColumn = 3, ColumnCount = 4 };
// The size cell shows the size grouped for reading (895 547) and holds the number here.
constexpr int kSizeRole = Qt::UserRole;

QPushButton* MakeButton(const QString& caption, int width, int icon, QWidget* parent)
{
    auto* button = new QPushButton(AppIcon(icon), caption, parent);
    button->setFixedSize(width, 35);
    // Enter presses the button that has the focus (there is no default button).
    button->setAutoDefault(true);
    return button;
}

} // namespace

// Later steps use what the earlier ones make. ClearTable fills cells, which needs the columns from
// SetUpTable, and writes to the status bar, which BuildLayout creates. The size is set last
// because it depends on the height of the menu bar.
TForm2::TForm2(AppState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state)
{
    setWindowTitle(QStringLiteral("Создание базы предложений"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setModal(true);
    BuildLayout();
    SetUpTable();
    ClearTable();
    // 791 by 635 is the client area under a menu bar drawn by the frame; here the
    // menu bar sits inside the window. That is the size at first; the window may
    // be resized and maximised, and the file table takes what it gains.
    resize(791, 635 + MainMenu1->sizeHint().height());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // The choices of database and the directory scan are kept as callables. AddDirectory calls the
    // scan through its member, so another function can take the dialog's place without a change
    // there.
    chooseExistingDatabase = [this] { return ChooseExistingDatabase(); };
    chooseNewDatabase = [this] { return ChooseNewDatabase(); };
    scanDirectory = [this](const QString& directory, const QString& mask, QStringList& paths) {
        DirectoryScanDialog scan(directory, mask, this);
        return scan.Run(paths);
    };
}

// Stacks the window from top to bottom: menu, banner, hint, file group, bottom row, status panels.
// Only the file group has a stretch factor on its way through both layouts, so it alone takes
// added height.
void TForm2::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    BuildMenu();
    // setMenuBar keeps the menu above the layout's own items. BuildMenu has to run first, since it
    // makes the bar.
    layout->setMenuBar(MainMenu1);

    Image1 = new ClickableBanner(105, this);
    connect(Image1, &ClickableBanner::clicked, this, [this] { HelpLinks::OpenProductPage(state_); });
    layout->addWidget(Image1);

    StaticText1 = new QLabel(
        QStringLiteral(
            "Добавьте текстовые файлы в список и создайте новую базу данных или выберите существующую."),
        this);
    StaticText1->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(StaticText1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(4, 0, 4, 0);
    body->addWidget(BuildFileListGroup(), 1);
    body->addWidget(BuildBottomRow());
    layout->addLayout(body, 1);

    // Four panels, given as width and alignment. UpdateStatus writes the number of files to the
    // first.
    StatusBar1 = new StatusPanels({ { 200, Qt::AlignHCenter }, { 200, Qt::AlignHCenter },
                                      { 200, Qt::AlignHCenter }, { 50, Qt::AlignLeft } },
        this);
    layout->addWidget(StatusBar1);
}

QWidget* TForm2::BuildFileListGroup()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Список файлов"), this);
    auto* group = new QVBoxLayout(GroupBox1);

    auto* buttons = new QHBoxLayout;
    BitBtn3 = MakeButton(QStringLiteral("Добавить файлы"), 130, 1, GroupBox1);
    BitBtn4 = MakeButton(QStringLiteral("Добавить каталог"), 130, 19, GroupBox1);
    BitBtn5 = MakeButton(QStringLiteral("Удалить из списка"), 130, 17, GroupBox1);
    BitBtn6 = MakeButton(QStringLiteral("Очистить таблицу"), 130, 7, GroupBox1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn5);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn6);
    group->addLayout(buttons);

    StringGrid1 = new QTableWidget(GroupBox1);
    group->addWidget(StringGrid1, 1);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm2::RemoveSelectedRows);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm2::ClearTable);
    return GroupBox1;
}

// The bottom row holds the two build buttons, the options that apply to both, and the close
// button. The options start from the saved settings and are read again when a setup is made.
QWidget* TForm2::BuildBottomRow()
{
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    BitBtn1 = MakeButton(QStringLiteral("Добавить в существующую базу данных"), 258, 9, row);
    BitBtn2 = MakeButton(QStringLiteral("Создать новую базу данных"), 213, 18, row);
    BitBtn7 = MakeButton(QStringLiteral("Закрыть"), 98, 11, row);
    CheckBox1 = new QCheckBox(QStringLiteral("Ограничить длину предложений (300 символов, 30 слов)"), row);
    CheckBox1->setToolTip(
        QStringLiteral("Не сохранять предложения длиннее 300 символов и индексировать только первые "
                       "30 слов предложения, как в прежних базах"));
    // With no settings directory nothing is read and the box starts unchecked. The state is set
    // before toggled is connected further down, so that restoring a setting does not at once save
    // it again.
    CheckBox1->setChecked(
        !state_.SettingsDir.isEmpty() && ReadBuildFlag(state_.SettingsDir, kCappedSentences));
    CheckBox2 = new QCheckBox(QStringLiteral("Только слова из словаря"), row);
    CheckBox2->setToolTip(
        QStringLiteral("Не индексировать слова, которых нет в словаре (имена, названия, редкие слова), "
                       "как в прежних базах: их не найти поиском"));
    CheckBox2->setChecked(
        !state_.SettingsDir.isEmpty() && ReadBuildFlag(state_.SettingsDir, kDictionaryWordsOnly));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(CheckBox1);
    boxes->addWidget(CheckBox2);
    buttons->addLayout(boxes);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn7);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
    connect(BitBtn7, &QPushButton::clicked, this, &QDialog::close);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm2::CheckBox2Click);
    return row;
}

// The menu repeats the buttons and runs the same slots, so an action behaves alike from either
// place.
void TForm2::BuildMenu()
{
    MainMenu1 = new QMenuBar(this);
    QMenu* file = MainMenu1->addMenu(QStringLiteral("Файл"));
    file->addAction(AppIcon(1), QStringLiteral("Добавить файлы"), this, &TForm2::BitBtn3Click);
    file->addAction(AppIcon(19), QStringLiteral("Добавить каталог"), this, &TForm2::BitBtn4Click);
    file->addSeparator();
    file->addAction(AppIcon(11), QStringLiteral("Удалить из списка"), this, &TForm2::RemoveSelectedRows);
    file->addSeparator();
    file->addAction(AppIcon(7), QStringLiteral("Очистить таблицу"), this, &TForm2::ClearTable);
    file->addSeparator();
    file->addAction(AppIcon(21), QStringLiteral("Выход"), this, &QDialog::close);

    QMenu* database = MainMenu1->addMenu(QStringLiteral("База данных"));
    database->addAction(
        AppIcon(9), QStringLiteral("Добавить в существующую базу данных"), this, &TForm2::BitBtn1Click);
    database->addAction(
        AppIcon(18), QStringLiteral("Создать новую базу данных"), this, &TForm2::BitBtn2Click);
}

void TForm2::SetUpTable()
{
    StringGrid1->setColumnCount(ColumnCount);
    StringGrid1->setHorizontalHeaderLabels(
        { QStringLiteral("№"), QStringLiteral("Файл"), QStringLiteral("Тип"), QStringLiteral("Размер") });
    // Together 700 pixels, which fits the opening width of 791 and leaves room for the scroll bar.
    const int widths[ColumnCount] = { 50, 450, 100, 100 };
    for (int column = 0; column < ColumnCount; ++column)
        StringGrid1->setColumnWidth(column, widths[column]);
    // The row numbers are ordinary cells in the first column, so the table's own row header would
    // show them twice.
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A selection is one unbroken block of rows. RemoveSelectedRows relies on this when it takes
    // only the first range; with free selection it would miss the others.
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setWordWrap(false);
    // Tab leaves the table for the next control instead of walking its cells.
    StringGrid1->setTabKeyNavigation(false);
}

// --- the table --------------------------------------------------------------

int TForm2::FileRowCount() const
{
    return StringGrid1->rowCount();
}

// Gives an empty string for the blank row, which is how IsTableEmpty recognises it.
QString TForm2::FilePath(int row) const
{
    return CellText(row, FileColumn);
}

// The number comes from the data role and not from the text: a cell that shows 895 547 with
// grouping would not convert back to 895547. A missing item or a cleared role gives 0.
qint64 TForm2::FileSize(int row) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, SizeColumn);
    return item ? item->data(kSizeRole).toLongLong() : 0;
}

// Takes the files in the order of the rows. The blank row of an empty table would come out as one
// entry with no path and size 0, so IsTableEmpty has to be asked before the list is used.
QList<IndexingFile> TForm2::Files() const
{
    QList<IndexingFile> files;
    for (int row = 0; row < FileRowCount(); ++row)
        files.append({ FilePath(row), FileSize(row) });
    return files;
}

// Makes a fresh setup from the table and check boxes as they are now, so changes made between two
// runs count. The dictionary and the reader are passed as pointers into the shared state, which
// must outlive the run.
IndexingSetup TForm2::SetupFor(const QString& databasePath) const
{
    IndexingSetup setup;
    setup.programDir = state_.ProgramDir;
    setup.runDir = state_.RunDir;
    setup.shellPath = state_.ShellPath;
    setup.targetDatabasePath = databasePath;
    setup.dictionary = &state_.dictionary;
    setup.reader = &state_.reader;
    setup.files = Files();
    setup.capped = CappedSentences();
    setup.dictionaryWordsOnly = DictionaryWordsOnly();
    return setup;
}

// Empty means one row without a path, not zero rows. One real file also gives a single row, so the
// path has to be checked as well as the count.
bool TForm2::IsTableEmpty() const
{
    return StringGrid1->rowCount() == 1 && FilePath(0).isEmpty();
}

QString TForm2::CellText(int row, int column) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

// Creates the item on first use and afterwards changes only its text, so colour, alignment and the
// data role survive a new text. The table owns the item once setItem has taken it.
void TForm2::SetCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = StringGrid1->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // The flags leave out editing, so the path a run will use cannot be typed over in the
        // cell.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (column == NumberColumn) {
            // The number column looks like the grid's fixed column.
            item->setBackground(palette().button());
            item->setTextAlignment(Qt::AlignCenter);
        }
        if (column == SizeColumn)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGrid1->setItem(row, column, item);
    }
    item->setText(text);
}

// Rows count from 0 and the numbers shown from 1. The file's size is read here, once; if the file
// changes later, the row keeps the old size.
void TForm2::FillRow(int row, const QString& path)
{
    SetCell(row, NumberColumn, QString::number(row + 1));
    SetCell(row, FileColumn, path);
    SetCell(row, TypeColumn, ExtensionOf(path).toUpper());
    const qint64 size = FileSizeOf(path);
    SetCell(row, SizeColumn, CountText(size));
    // SetCell must have run for this cell first, as it creates the item that holds the number.
    StringGrid1->item(row, SizeColumn)->setData(kSizeRole, size);
}

void TForm2::AddFiles(const QStringList& paths)
{
    // The blank row of the empty table is replaced; otherwise rows are appended.
    const int first = IsTableEmpty() ? 0 : StringGrid1->rowCount();
    // With 5 files listed, adding 3 makes first 5 and the count 8, and the new rows 5 to 7 are
    // numbered 6 to 8. On an empty table first is 0 and the blank row is overwritten. A path that
    // is already listed gets a second row.
    StringGrid1->setRowCount(first + paths.size());
    for (int i = 0; i < paths.size(); ++i)
        FillRow(first + i, paths.at(i));
    UpdateStatus();
}

// Scans a directory and adds what it finds, after a question if there are many files. The paths
// are gathered in a local list first, so a stopped scan or a "no" leaves the table as it was.
void TForm2::AddDirectory(const QString& directory, const QString& mask)
{
    QStringList paths;
    if (!scanDirectory(directory, mask, paths).ok())
        return; // stopped by the user: nothing is added
    // The question comes only above the limit; exactly that many files are added without it. Both
    // values go into one arg call, which fills the places in a single pass, so a "%2" in a folder
    // name is not taken for a placeholder.
    if (paths.size() > kFilesWithoutQuestion
        && !AskYesNo(this,
            QStringLiteral("В папке «%1» найдено файлов: %2.\nДобавить их все в список?")
                .arg(QDir::toNativeSeparators(directory), CountText(paths.size())),
            QStringLiteral("Много файлов")))
        return;
    AddFiles(paths);
}

// Removes the selected block by moving the rows below it up and cutting the table's end. With 5
// rows and rows 1 and 2 selected, k is 2: row 3 moves to 1, row 4 to 2, and 3 rows remain.
void TForm2::RemoveSelectedRows()
{
    const int rows = StringGrid1->rowCount();
    if (rows == 0)
        return;
    // Without a selection the current row is removed; without a current row, the first one.
    int first = StringGrid1->currentRow();
    int last = first;
    const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
    if (!ranges.isEmpty()) {
        first = ranges.first().topRow();
        last = ranges.first().bottomRow();
    }
    if (first < 0) {
        first = 0;
        last = 0;
    }
    const int k = last - first + 1;
    // Removing every row goes through ClearTable, which leaves the blank row that stands for an
    // empty table.
    if (k >= rows) {
        ClearTable();
        return;
    }
    // The number column stays put, so the rows below keep counting from 1.
    for (int row = last + 1; row < rows; ++row) {
        // takeItem releases the item and setItem gives it to its new cell, deleting the one that
        // was there. Moving whole items carries the stored size along with the text.
        for (int column : { FileColumn, TypeColumn, SizeColumn })
            StringGrid1->setItem(row - k, column, StringGrid1->takeItem(row, column));
    }
    StringGrid1->setRowCount(rows - k);
    UpdateStatus();
}

// Cuts the table to one row and blanks it. After the layout is built this is also what gives the
// new table its first row.
void TForm2::ClearTable()
{
    StringGrid1->setRowCount(1);
    for (int column = 0; column < ColumnCount; ++column)
        SetCell(0, column, QString());
    // SetCell changes only the text, so the size of the file that stood here would otherwise
    // remain in the role.
    StringGrid1->item(0, SizeColumn)->setData(kSizeRole, QVariant());
    UpdateStatus();
}

// Has to be called after every change in the number of rows. For an empty table the panel is
// blank, since the row count of 1 would read as one file.
void TForm2::UpdateStatus()
{
    StatusBar1->SetText(
        0, IsTableEmpty() ? QString() : QStringLiteral("Файлов: ") + CountText(StringGrid1->rowCount()));
}

// --- adding files -------------------------------------------------------------

void TForm2::BitBtn3Click()
{
    // The masks name the formats; a list of names beside them would not fit the dialog's field.
    const QString books = QStringLiteral("Тексты и книги (%1)").arg(BookFileMasks().join(u' '));
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Добавить файлы"), QString(), books + QStringLiteral(";;Все файлы (*)"));
    // A cancelled dialog returns an empty list, and the table stays as it was.
    if (!paths.isEmpty())
        AddFiles(paths);
}

void TForm2::BitBtn4Click()
{
    // The picker belongs to the shared state and is not made anew for each use. Its directory and
    // mask count only after Accepted() has confirmed the choice.
    TSelectFilesFromDir* picker = state_.directoryPicker;
    picker->exec();
    if (picker->Accepted())
        AddDirectory(picker->Directory(), picker->Mask());
}

// Runs the build and then asks, whatever its outcome, whether to empty the list. Keeping the files
// lets the same list go into another database. The setup is made before the question, so clearing
// the table does not touch the run.
IndexingOutcome TForm2::RunProgressWindow(const QString& databasePath)
{
    const IndexingOutcome outcome = state_.progressWindow->Run(SetupFor(databasePath), this);
    if (AskYesNo(nullptr, QStringLiteral("Хотите удалить файлы из списка?"),
            QStringLiteral("Что делать с файлами?")))
        ClearTable();
    return outcome;
}

bool TForm2::CappedSentences() const
{
    return CheckBox1->isChecked();
}

bool TForm2::DictionaryWordsOnly() const
{
    return CheckBox2->isChecked();
}

// The option is saved as soon as the box changes. If saving fails the user is told, but the box
// keeps its new state and the next run follows it, because SetupFor reads the box and not the
// settings.
void TForm2::CheckBox1Click(bool checked)
{
    if (const Status saved = SaveBuildFlag(state_.SettingsDir, kCappedSentences, checked); !saved.ok())
        ShowError(this, saved.message());
}

// Works as CheckBox1Click does, for the option that leaves out words missing from the dictionary.
void TForm2::CheckBox2Click(bool checked)
{
    if (const Status saved = SaveBuildFlag(state_.SettingsDir, kDictionaryWordsOnly, checked); !saved.ok())
        ShowError(this, saved.message());
}
