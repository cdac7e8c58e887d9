#include "ui/StatusPanels.h"

#include <QLabel>

namespace {

// A panel wants its given width but gives way when the bar is narrower than
// the sum of its panels, so that panels never overlap; text that does not fit
// is clipped on the side away from its alignment.
class PanelLabel : public QLabel {
public:
    PanelLabel(int width, QWidget* parent)
        : QLabel(parent)
        , width_(width)
    {
    }
    QSize sizeHint() const override { return { width_, QLabel::sizeHint().height() }; }
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

private:
    int width_;
};

} // namespace

StatusPanels::StatusPanels(const QList<Panel>& panels, QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < panels.size(); ++i) {
        const Panel& panel = panels.at(i);
        // As in the classic status bar, the last panel runs to the right edge.
        const bool last = i == panels.size() - 1;
        auto* label = new PanelLabel(panel.width, this);
        label->setSizePolicy(last ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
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
