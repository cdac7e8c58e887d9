#include "ui/TSelectFilesFromDir.h"

#include "books/ReadBook.h"
#include "settings/Settings.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kPathRole = Qt::UserRole;

// The directories from the volume's root down to path, root first.
QStringList PathChain(const QString& path)
{
    QStringList chain;
    QDir dir(path);
    chain.prepend(dir.absolutePath());
    while (dir.cdUp())
        chain.prepend(dir.absolutePath());
    return chain;
}

QString EntryName(const QString& path)
{
    const QString name = QDir(path).dirName();
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

} // namespace

TSelectFilesFromDir::TSelectFilesFromDir(QWidget* parent, QString settingsFile)
    : QDialog(parent)
    , settingsFile_(std::move(settingsFile))
{
    setWindowTitle(QStringLiteral("Выбор файлов из каталога"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    layout->addLayout(body, 1);

    PathEdit = new QLineEdit(this);
    PathEdit->setPlaceholderText(QStringLiteral("Путь к папке"));
    PathEdit->setToolTip(QStringLiteral("Введите или вставьте путь к папке и нажмите Enter"));
    body->addWidget(PathEdit);
    DriveComboBox1 = new QComboBox(this);
    body->addWidget(DriveComboBox1);
    DirectoryListBox1 = new QListWidget(this);
    body->addWidget(DirectoryListBox1, 1);

    auto* maskGroup = new QGroupBox(QStringLiteral("Маска файлов"), this);
    auto* maskLayout = new QVBoxLayout(maskGroup);
    Edit1 = new QLineEdit(QStringLiteral("*.*"), maskGroup);
    const QString books = BookFileMasks().join(u';');
    Edit1->setToolTip(QStringLiteral("Несколько масок разделяются точкой с запятой, например %1").arg(books));
    maskLayout->addWidget(Edit1);
    // A space after each semicolon lets the line wrap there; the masks are read trimmed.
    auto* formats
        = new QLabel(QStringLiteral("Тексты и книги (FB2, FB2 в ZIP, EPUB, DOCX, ODT, HTML, RTF, PDF): %1")
                         .arg(BookFileMasks().join(QStringLiteral("; "))),
            maskGroup);
    formats->setWordWrap(true);
    formats->setTextInteractionFlags(Qt::TextSelectableByMouse);
    maskLayout->addWidget(formats);
    body->addWidget(maskGroup);

    auto* buttons = new QHBoxLayout;
    CheckBox1 = new QCheckBox(this);
    CheckBox1->hide();
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton* button : { Button1, Button2 }) {
        button->setFixedSize(75, 35);
        buttons->addWidget(button);
    }
    Button1->setDefault(true);
    body->addLayout(buttons);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, &TSelectFilesFromDir::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSelectFilesFromDir::reject);
    connect(DriveComboBox1, &QComboBox::activated, this, &TSelectFilesFromDir::ShowDrive);
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this, &TSelectFilesFromDir::OpenEntry);
    // The path box follows the highlighted folder, so "OK" takes the folder the
    // user clicked once, not the one whose contents the list shows.
    connect(DirectoryListBox1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            PathEdit->setText(QDir::toNativeSeparators(item->data(kPathRole).toString()));
    });
    // Enter in the path box goes to the folder, and Enter in the list opens the
    // folder under the cursor, as a double-click does; neither also presses "OK",
    // which would start scanning a folder the user has not looked at yet.
    PathEdit->installEventFilter(this);
    DirectoryListBox1->installEventFilter(this);

    FillDrives();
    // The folder of the last scan, or the home folder the first time (or when it has gone).
    const QString remembered = settingsFile_.isEmpty()
        ? QString()
        : Profile::ReadString(
            settingsFile_, QStringLiteral("Picker"), QStringLiteral("Directory"), QString());
    SetDirectory(!remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath());
    // As narrow as the list allows, yet wide enough for the whole title.
    const int width = qMax(283, WidthForTitle(windowTitle()));
    setMinimumSize(width, 390);
    resize(width, 390);
}

bool TSelectFilesFromDir::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == PathEdit) {
            GoToTypedPath();
            return true;
        }
        if (enter && watched == DirectoryListBox1) {
            OpenEntry(DirectoryListBox1->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TSelectFilesFromDir::Accepted() const
{
    return CheckBox1->isChecked();
}

QString TSelectFilesFromDir::Mask() const
{
    return Edit1->text();
}

void TSelectFilesFromDir::Button1Click()
{
    // The path box holds the highlighted folder or a path typed but not yet
    // entered; one that is no folder keeps the window open.
    if (QDir::cleanPath(PathEdit->text()) != directory_ && !GoToTypedPath())
        return;
    CheckBox1->setChecked(true);
    RememberDirectory();
    accept();
}

// True when the typed path is a folder (it becomes the current one).
bool TSelectFilesFromDir::GoToTypedPath()
{
    const QString typed = PathEdit->text().trimmed();
    if (!QFileInfo(typed).isDir()) {
        StatusBar1->showMessage(QStringLiteral("Папка не найдена: %1").arg(typed));
        return false;
    }
    StatusBar1->clearMessage();
    SetDirectory(typed);
    return true;
}

void TSelectFilesFromDir::RememberDirectory()
{
    if (settingsFile_.isEmpty())
        return;
    // Only a convenience for the next start: a settings file that cannot be
    // written is said when the main window saves it at close.
    Profile::WriteString(settingsFile_, QStringLiteral("Picker"), QStringLiteral("Directory"), directory_)
        .IgnoreError();
}

// "Отмена", Esc and the title bar all end up here.
void TSelectFilesFromDir::reject()
{
    CheckBox1->setChecked(false);
    QDialog::reject();
}

void TSelectFilesFromDir::FillDrives()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    }
    roots.sort(Qt::CaseInsensitive);
    for (const QString& root : roots)
        DriveComboBox1->addItem(QDir::toNativeSeparators(root), root);
}

void TSelectFilesFromDir::ShowDrive(int index)
{
    SetDirectory(DriveComboBox1->itemData(index).toString());
}

void TSelectFilesFromDir::SetDirectory(const QString& path)
{
    directory_ = QDir::cleanPath(QDir(path).absolutePath());
    const QString root = QStorageInfo(directory_).rootPath();
    int index = DriveComboBox1->findData(root);
    if (index < 0 && !root.isEmpty()) {
        DriveComboBox1->addItem(QDir::toNativeSeparators(root), root);
        index = DriveComboBox1->count() - 1;
    }
    const QSignalBlocker blocker(DriveComboBox1);
    DriveComboBox1->setCurrentIndex(index);
    PathEdit->setText(QDir::toNativeSeparators(directory_));
    FillDirectoryList();
}

// The path from the root down to the current directory, then its subdirectories,
// indented like a tree.
void TSelectFilesFromDir::FillDirectoryList()
{
    DirectoryListBox1->clear();
    const QIcon openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedFolder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList chain = PathChain(directory_);
    for (int depth = 0; depth < chain.size(); ++depth) {
        auto* item = new QListWidgetItem(
            openFolder, QString(depth * 2, QLatin1Char(' ')) + EntryName(chain.at(depth)), DirectoryListBox1);
        item->setData(kPathRole, chain.at(depth));
    }
    DirectoryListBox1->setCurrentRow(chain.size() - 1);

    const QDir current(directory_);
    const QStringList subdirectories
        = current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const QString indent(chain.size() * 2, QLatin1Char(' '));
    for (const QString& name : subdirectories) {
        auto* item = new QListWidgetItem(closedFolder, indent + name, DirectoryListBox1);
        item->setData(kPathRole, current.filePath(name));
    }
}

void TSelectFilesFromDir::OpenEntry(QListWidgetItem* item)
{
    if (item)
        SetDirectory(item->data(kPathRole).toString());
}
