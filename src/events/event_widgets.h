// What the event screens share: their title line and their change of screen.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kestrune {

class Screens;

// A bold, centred, larger title; plain text.
QLabel* event_title(QWidget* parent, double scale);

// Changes to `screen` while `self` is still the current screen (a change already made in
// this frame wins); a screen that cannot be loaded leaves `self` and is logged.
void change_from(Screens& screens, const QWidget* self, const QString& screen);

} // namespace kestrune
