#pragma once

#include <QString>

class QWidget;

// Every message and question box of the program goes through here, so that
// widget tests can answer them without a modal loop.
class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    virtual void Information(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual void Error(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Yes/No question; true for Yes. errorIcon selects the error icon instead of the question mark.
    virtual bool Question(QWidget* parent, const QString& text, const QString& caption, bool errorIcon) = 0;
};

// The caption of boxes that have none of their own is the application title.
void ShowInformation(QWidget* parent, const QString& text, const QString& caption = QString());
void ShowError(QWidget* parent, const QString& text, const QString& caption = QString());
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption, bool errorIcon = false);

// Replaces the real boxes (tests); nullptr restores them. Not owned.
void SetMessageBoxHandler(MessageBoxHandler* handler);
