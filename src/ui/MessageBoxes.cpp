/*
 * Sends the program's message boxes through one replaceable handler. The free functions fill in a
 * missing caption, ask Handler() for the current handler and pass the call on. While none is set,
 * that is the built-in one, which shows a modal QMessageBox and returns once it is closed.
 */
#include "ui/MessageBoxes.h"

#include "ui/WindowFit.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class RealMessageBoxes final : public MessageBoxHandler {
public:
    void Information(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        KeepTitleReadable(box);
        box.exec();
    }
    void Error(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        KeepTitleReadable(box);
        box.exec();
    }
    bool Question(QWidget* parent, const QString& text, const QString& caption, bool errorIcon) override
    {
        QMessageBox box(errorIcon ? QMessageBox::Critical : QMessageBox::Question, caption, text,
            QMessageBox::Yes | QMessageBox::No, parent);
        // Enter alone answers No, so consent takes a deliberate choice. Esc also counts as No, the
        // box's rejecting button.
        box.setDefaultButton(QMessageBox::No);
        KeepTitleReadable(box);
        return box.exec() == QMessageBox::Yes;
    }
};

RealMessageBoxes realBoxes;
// Null stands for the real boxes. Handler() looks at it on each call, so a change takes effect
// from the next box.
MessageBoxHandler* currentHandler = nullptr;

MessageBoxHandler& Handler()
{
    return currentHandler ? *currentHandler : realBoxes;
}

QString CaptionOr(const QString& caption)
{
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

} // namespace

void ShowInformation(QWidget* parent, const QString& text, const QString& caption)
{
    Handler().Information(parent, text, CaptionOr(caption));
}

void ShowError(QWidget* parent, const QString& text, const QString& caption)
{
    Handler().Error(parent, text, CaptionOr(caption));
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption, bool errorIcon)
{
    return Handler().Question(parent, text, CaptionOr(caption), errorIcon);
}

void SetMessageBoxHandler(MessageBoxHandler* handler)
{
    // Only the pointer is kept: the handler must outlive its use here, or be reset with nullptr
    // before it is destroyed.
    currentHandler = handler;
}
