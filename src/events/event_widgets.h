// What the event screens share: their title line.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kestrune {

// A bold, centred, larger title; plain text.
QLabel* event_title(QWidget* parent, double scale);

} // namespace kestrune
