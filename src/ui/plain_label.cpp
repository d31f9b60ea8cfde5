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

// QLabel takes the paragraph's direction from the first strong letter of its text; a line of
// ours is left to right whatever it holds, and the isolates around outside parts stay.
class LineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        QRect area = contentsRect();
        const int m = margin();
        area.adjust(m, m, -m, -m);
        int flags = int(QStyle::visualAlignment(Qt::LeftToRight, alignment())) | Qt::TextForceLeftToRight;
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
    }
};

} // namespace

QLabel* line_label(QWidget* parent) {
    auto* label = new LineLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setLayoutDirection(Qt::LeftToRight);
    return label;
}

QLabel* plain_label(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace kestrune
