#pragma once

#include <QString>
#include <QUrl>
#include <functional>

struct AppState;
class QWidget;

// Every web, e-mail and help target of the program, kept in one place. The
// program has no web site of its own: the product page, the online help, the
// fault report, the reviews and the contact targets open sections of the local
// help file beside the executable.
namespace HelpLinks {
QString HelpFile(const AppState& state); // ProgramDir + "Strofalin.html"
QString ProductPage(const AppState& state);
QString OnlineHelp(const AppState& state);
QString ErrorReport(const AppState& state);
QString Reviews(const AppState& state);
QString WriteToAuthor(const AppState& state);
QString ContactForm(const AppState& state);
// The text the about box's link label shows.
QString HomePageText();

// Opens the target (a file path, or an address with a scheme) with the desktop's
// default handler; the outcome is not looked at.
void Open(const QString& target);
void OpenProductPage(const AppState& state);

// Replaces the desktop handler (tests); an empty function restores it.
void SetOpenHandler(std::function<void(const QUrl&)> handler);
} // namespace HelpLinks
