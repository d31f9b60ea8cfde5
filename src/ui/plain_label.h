// Labels for text from outside (the server, other players): never read as markup.
#pragma once

class QLabel;
class QWidget;

namespace kestrune {

// A word-wrapping label whose text is always shown as plain text.
QLabel* plain_label(QWidget* parent);

} // namespace kestrune
