#pragma once

#include <QLabel>

// The banner picture of the build and progress windows: BannerPixmap drawn
// for the label's size; a click is reported so the window can open the product page.
class ClickableBanner : public QLabel {
    Q_OBJECT
public:
    explicit ClickableBanner(int height, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
