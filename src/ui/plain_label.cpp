#include "ui/plain_label.h"

#include <QLabel>

namespace kestrune {

QLabel* plain_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace kestrune
