// Labels for text from outside (the server, other players): never read as markup, and shown
// without the characters that change the direction of the text after them.
#pragma once

class QLabel;
class QWidget;

namespace kestrune {

// A word-wrapping label whose text is always shown as plain text. Whatever text it is given,
// the direction controls (U+202A to U+202E, U+2066 to U+2069) are left out of what it draws,
// so a name cannot reverse or reorder the text that follows it.
QLabel* plain_label(QWidget* parent);

} // namespace kestrune
