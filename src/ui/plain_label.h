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

// A label for a line of ours that holds outside text (a name, a deck's title) among our own
// words and figures. The outside parts must come through `isolated()` (platform/text.h); the
// line keeps a fixed left-to-right direction and alignment whatever script those parts are in,
// so a right-to-left name neither turns the line around nor moves the figures beside it.
// Plain text, not wrapped unless asked.
QLabel* line_label(QWidget* parent);

} // namespace kestrune
