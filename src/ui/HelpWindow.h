#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

// The program's own help viewer for Strofalin.html: the page with its
// contents beside it, links between sections, back and forward, and a search
// within the page. Links that leave the help file (web, e-mail) go to the
// desktop's handler; nothing here runs or opens a local program.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page (and its section, if the address names one).
    void ShowPage(const QUrl& url);

    // The one help window of the program, made on first use.
    static HelpWindow* Instance();

    QTextBrowser* browser() const { return browser_; }
    QListWidget* contents() const { return contents_; }
    QLineEdit* searchBox() const { return search_; }
    QLabel* searchStatus() const { return searchStatus_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }

public slots:
    // Finds the search box's text after the cursor, wrapping to the top once.
    void FindNext();

private:
    QWidget* CreateToolbar();
    void FillContents();
    void OpenLink(const QUrl& url);

    QTextBrowser* browser_ = nullptr;
    QListWidget* contents_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
};
