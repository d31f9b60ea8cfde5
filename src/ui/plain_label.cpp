#include "ui/plain_label.h"

#include "platform/text.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace kestrune {
namespace {

class PlainLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        const QString all = text();
        const QString shown = without_bidi_controls(all);
        if (shown.size() == all.size()) {
            QLabel::paintEvent(event);
            return;
        }
        // Drawn as QLabel draws plain text, from the text without its direction controls.
        QPainter painter(this);
        drawFrame(&painter);
        QRect area = contentsRect();
        const int m = margin();
        area.adjust(m, m, -m, -m);
        int flags = int(QStyle::visualAlignment(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment()));
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        if (shown.isRightToLeft())
            flags |= Qt::TextForceRightToLeft;
        else
            flags |= Qt::TextForceLeftToRight;
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown, foregroundRole());
    }
};

} // namespace

QLabel* plain_label(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace kestrune
