#include "ui/StatusPanels.h"

#include <QLabel>

StatusPanels::StatusPanels(const QList<Panel>& panels, QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < panels.size(); ++i) {
        const Panel& panel = panels.at(i);
        const bool last = i == panels.size() - 1;
        auto* label = new QLabel(this);
        // As in the classic status bar, the last panel runs to the right edge.
        if (last)
            label->setMinimumWidth(panel.width);
        else
            label->setFixedWidth(panel.width);
        label->setAlignment(panel.alignment | Qt::AlignVCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        addWidget(label, last ? 1 : 0);
        labels_.append(label);
    }
}

void StatusPanels::SetText(int panel, const QString& text)
{
    labels_.at(panel)->setText(text);
}

QString StatusPanels::Text(int panel) const
{
    return labels_.at(panel)->text();
}
