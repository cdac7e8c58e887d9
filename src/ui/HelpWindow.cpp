/*
 * Shows a local HTML help page with a list of its sections, a toolbar and a text search. ShowPage
 * loads the page, and FillContents then reads the same file again to list its headings; a list
 * entry carries its anchor, which the browser scrolls to. A clicked link comes to OpenLink, which
 * keeps HTML files in the browser and hands web and mail addresses to the desktop. Instance keeps
 * one window and makes another after the last was deleted.
 */
#include "ui/HelpWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 640;
constexpr int kContentsWidth = 300;

QToolButton* ToolButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The sections of the page: each <h2 id="…">title</h2> of our own help file.
QList<QPair<QString, QString>> SectionsOf(const QString& html)
{
    // The lazy (.*?) ends at the nearest closing tag, so two headings on one line give two
    // sections. The dot does not match a line break, so a heading must stand on one line, with id
    // as its only attribute.
    static const QRegularExpression heading(QStringLiteral("<h2 id=\"([^\"]+)\">(.*?)</h2>"));
    QList<QPair<QString, QString>> sections;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The title is still HTML; passing it through a document drops inner tags and decodes
        // entities, so "A &amp; B" is listed as "A & B".
        QTextDocument plain;
        plain.setHtml(match.captured(2));
        sections.append({ match.captured(1), plain.toPlainText() });
    }
    return sections;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Строфалин — справка"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    browser_ = new QTextBrowser(this);
    browser_->setOpenLinks(false); // every link goes through OpenLink
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::OpenLink);

    contents_ = new QListWidget(this);
    contents_->setAccessibleName(QStringLiteral("Содержание"));
    // Activation brings in the keyboard and itemClicked the single mouse click. Where one click
    // raises both signals, the second scroll goes to the same place.
    connect(contents_, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { browser_->scrollToAnchor(item->data(Qt::UserRole).toString()); });
    connect(contents_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { browser_->scrollToAnchor(item->data(Qt::UserRole).toString()); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    // Only the browser takes up extra width when the window grows; the contents keep theirs. The
    // starting widths are 300 and 900 - 300 = 600.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ kContentsWidth, kDefaultWidth - kContentsWidth });

    auto* layout = new QVBoxLayout(this);
    // CreateToolbar connects its buttons to browser_, so the browser must exist by now.
    layout->addWidget(CreateToolbar());
    layout->addWidget(splitter, 1);
    resize(kDefaultWidth, kDefaultHeight);
}

QWidget* HelpWindow::CreateToolbar()
{
    auto* bar = new QWidget(this);
    back_ = ToolButton(QStringLiteral("◀ Назад"), QStringLiteral("Назад (Alt+Влево)"), bar);
    back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    // Both history buttons start disabled, and the browser's availability signals switch them from
    // then on.
    back_->setEnabled(false);
    forward_ = ToolButton(QStringLiteral("Вперёд ▶"), QStringLiteral("Вперёд (Alt+Вправо)"), bar);
    forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);

    search_ = new QLineEdit(bar);
    search_->setPlaceholderText(QStringLiteral("Найти на странице"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::returnPressed, this, &HelpWindow::FindNext);
    auto* find = new QPushButton(QStringLiteral("Найти"), bar);
    // A push button in a dialog is an auto-default one, which Enter would press. Enter in the
    // search box already calls FindNext, so it would search twice.
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &HelpWindow::FindNext);
    searchStatus_ = new QLabel(bar);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(back_);
    row->addWidget(forward_);
    row->addSpacing(12);
    row->addWidget(search_, 1);
    row->addWidget(find);
    row->addWidget(searchStatus_);
    return bar;
}

void HelpWindow::ShowPage(const QUrl& url)
{
    QUrl page = url;
    page.setFragment(QString());
    // Both sides are compared without fragment, since a followed link leaves one in source().
    // Asking for another section of the loaded page thus only scrolls and neither reloads it nor
    // fills the list again.
    if (browser_->source().adjusted(QUrl::RemoveFragment) != page) {
        browser_->setSource(page);
        FillContents();
    }
    if (!url.fragment().isEmpty())
        browser_->scrollToAnchor(url.fragment());
    // The window may already be open behind others, where show() alone would change nothing.
    show();
    raise();
    activateWindow();
}

void HelpWindow::FillContents()
{
    // Emptied before the file is opened, so a page that can't be read leaves an empty list and not
    // the entries of the page before.
    contents_->clear();
    QFile file(browser_->source().toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const auto& [anchor, title] : SectionsOf(QString::fromUtf8(file.readAll()))) {
        auto* item = new QListWidgetItem(title, contents_);
        item->setData(Qt::UserRole, anchor);
    }
}

// Links within the help file stay here; any other address goes to the desktop.
void HelpWindow::OpenLink(const QUrl& url)
{
    // A link may be relative: "#reviews" becomes the current page's address with that fragment.
    const QUrl target = browser_->source().resolved(url);
    const bool samePage
        = target.adjusted(QUrl::RemoveFragment) == browser_->source().adjusted(QUrl::RemoveFragment);
    if (samePage || (target.isLocalFile() && target.path().endsWith(QLatin1String(".html")))) {
        // setSource records the jump in the browser's history, so Back can return from it. Jumps
        // from the contents list use scrollToAnchor and leave no entry there.
        browser_->setSource(target);
        return;
    }
    // A target with any other scheme, or a local file that is not .html, is dropped without a
    // message.
    if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")
        || target.scheme() == QLatin1String("mailto"))
        QDesktopServices::openUrl(target);
}

void HelpWindow::FindNext()
{
    const QString text = search_->text();
    searchStatus_->clear();
    if (text.isEmpty())
        return;
    if (browser_->find(text))
        return;
    // Not found below the cursor: once more from the top.
    QTextCursor top = browser_->textCursor();
    // textCursor() gives a copy, so the move counts only once it is set back. The second search
    // covers the whole page, so a sole match that is already selected is found again; if there is
    // none, the cursor stays at the top.
    top.movePosition(QTextCursor::Start);
    browser_->setTextCursor(top);
    if (!browser_->find(text))
        searchStatus_->setText(QStringLiteral("Не найдено"));
}

HelpWindow* HelpWindow::Instance()
{
    // Closing deletes the window and QPointer then reads null, so the next call builds a new one.
    // Callers should not keep the plain pointer for later.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Top-level and without a parent: it goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return window;
}
