#pragma once

#include <QDialog>
#include <QPoint>
#include <array>

struct AppState;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// "О программе": a portrait that turns toward the mouse cursor.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(AppState& state, QWidget* parent = nullptr);

    // The portrait (1..9: row * 3 + column + 1) for a cursor position, both in
    // screen coordinates; boxTopLeft is the outer corner of the box's frame.
    static int PortraitFor(QPoint cursor, QPoint boxTopLeft);
    // 1..9, or 0 before the first tick.
    int VisiblePortrait() const;

    QFrame* Panel1;
    std::array<QLabel*, 9> Images; // Image1 .. Image9
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QPushButton* OKButton;
    QTimer* Timer1;

public slots:
    void Timer1Timer();

private:
    void ShowPortrait(int number);

    AppState& state_;
};

// One face looking in one of nine directions (number as PortraitFor gives it).
QPixmap PortraitPixmap(int number);
