// The few kinds of widget that every tab of the overlay draws with.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kestrune::social {

// A header line (26 px).
QLabel* header_line(const QString& text, QWidget* parent);
// A muted note: word-wrapped, grey, 20 px.
QLabel* muted_note(const QString& text, QWidget* parent);
// A word-wrapped plain-text label of `px` pixels in `color` (a CSS colour).
QLabel* text_line(const QString& text, int px, const char* color, QWidget* parent);
// A horizontal separator.
QWidget* separator(QWidget* parent);
// A button with a text of the program's own and an object name.
QPushButton* named_button(const QString& text, const char* name, QWidget* parent);

} // namespace kestrune::social
