#pragma once

#include <QString>

struct AppState;
class QWidget;

// Every web, e-mail and help target of the program, kept in one place.
namespace HelpLinks {
QString ProductPage(const AppState& state);
// Opens the target with the desktop's default handler; the outcome is not looked at.
void Open(const QString& target);
void OpenProductPage(const AppState& state);
} // namespace HelpLinks
