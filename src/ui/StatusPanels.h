#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

// A status bar of fixed-width text panels, addressed by number from 0.
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    struct Panel {
        int width;
        Qt::Alignment alignment;
    };

    StatusPanels(const QList<Panel>& panels, QWidget* parent = nullptr);

    void SetText(int panel, const QString& text);
    QString Text(int panel) const;
    int PanelCount() const { return labels_.size(); }

private:
    QList<QLabel*> labels_;
};
