/*
 * Builds the addresses of the help topics and opens them. A topic address is the local help file's
 * path as a file: URL with a fragment that names the section, and it travels as a string. Open
 * turns such a string back into a QUrl and passes it to the installed handler if there is one,
 * else to the help window or the desktop.
 */
#include "ui/HelpLinks.h"

#include "ui/AppState.h"
#include "ui/HelpWindow.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace HelpLinks {
namespace {

    std::function<void(const QUrl&)>& OpenHandler()
    {
        // Built at the first call, so the handler can be set whatever the order in which static
        // objects are initialized.
        static std::function<void(const QUrl&)> handler;
        return handler;
    }

    bool IsHelpFile(const QUrl& url)
    {
        // Compares the file name alone, so the folder does not matter; the fragment is no part of
        // the local path.
        return url.isLocalFile()
            && QFileInfo(url.toLocalFile()).fileName() == QLatin1String("Strofalin.html");
    }

    QString HelpSection(const AppState& state, const char* anchor)
    {
        QUrl url = QUrl::fromLocalFile(HelpFile(state));
        url.setFragment(QString::fromLatin1(anchor));
        return url.toString();
    }

} // namespace

QString HelpFile(const AppState& state)
{
    return state.ProgramFile(QStringLiteral("Strofalin.html"));
}

QString ProductPage(const AppState& state)
{
    return HelpSection(state, "program");
}

QString OnlineHelp(const AppState& state)
{
    return HelpSection(state, "online-help");
}

QString ErrorReport(const AppState& state)
{
    return HelpSection(state, "error-report");
}

QString Reviews(const AppState& state)
{
    return HelpSection(state, "reviews");
}

QString WriteToAuthor(const AppState& state)
{
    return HelpSection(state, "write-author");
}

QString ContactForm(const AppState& state)
{
    return HelpSection(state, "contact-form");
}

QString HomePageText()
{
    return QStringLiteral("Страница программы: Strofalin.html");
}

void Open(const QString& target)
{
    // A bare path is a local file; anything with a scheme (file:, http:, mailto:) is taken as it is.
    const QUrl parsed(target);
    // More than one letter is asked for because a drive letter parses as a scheme: "C:/a.html"
    // gives "c" and stays a local file, "mailto:" gives six letters.
    const QUrl url = parsed.scheme().size() > 1 ? parsed : QUrl::fromLocalFile(target);
    if (OpenHandler())
        OpenHandler()(url);
    else if (IsHelpFile(url))
        HelpWindow::Instance()->ShowPage(url); // opens even where no web browser is installed
    else
        QDesktopServices::openUrl(url);
}

void OpenProductPage(const AppState& state)
{
    Open(ProductPage(state));
}

void SetOpenHandler(std::function<void(const QUrl&)> handler)
{
    OpenHandler() = std::move(handler);
}

} // namespace HelpLinks
