// The pieces of form layout and behaviour that screens share: a centred column of a readable
// width, labelled fields, the status line with its colours, and the first field's focus.
#pragma once

#include <QColor>
#include <QString>

#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kestrune {

// The width of an entry form's column: wide enough for its longest label and button, narrow
// enough to read, and the same whatever message it shows.
inline constexpr int FORM_WIDTH = 340;

// Lays `column` (of a fixed width) out in the middle of `screen`, at any size of it.
void place_centred(QWidget* screen, QWidget* column);

// A column of FORM_WIDTH centred in `screen`, which keeps it in the middle at any size.
// Returns the column's layout.
QVBoxLayout* centred_column(QWidget* screen);

// The title at the head of a form; every entry form has the same.
QLabel* form_title(const QString& text, QWidget* parent);

// A one-line field under a label of its own, added to `layout`.
QLineEdit* labelled_field(QVBoxLayout* layout, const QString& label, const char* name, bool secret);

// A form's status line: wrapped, centred, with room for two lines so that a message does not
// move the form.
QLabel* status_line(QWidget* parent, const char* name);

enum class Tone { Plain, Error, Success };
// The colour of a tone on the application's dark ground: a light red for errors (a deep red
// would not read on it), green for success; invalid for Plain, which inherits the palette's.
QColor status_colour(Tone tone);
// Shows `text` in the status line in the colour of its tone.
void show_status(QLabel* label, const QString& text, Tone tone);

// A button with an object name, as the screens' tests and tools find it; its font at `px`
// pixels when `px` is above 0, else the inherited one.
QPushButton* named_button(QWidget* parent, const QString& text, const char* name, int px = 0);

// The foot of a form, added to `layout`: its main button, the other button and the status
// line. Enter in any of `fields` presses the main button unless it is disabled (busy); each
// button also takes Enter when it has focus, as Space already does.
void add_form_foot(QVBoxLayout* layout, QPushButton* main, QPushButton* other, QLabel* status,
                   std::initializer_list<QLineEdit*> fields);

// Gives focus to the first empty field of `root` in Tab order, or else to the first control
// that takes focus. Hidden and disabled widgets are passed over. False when none takes it.
bool focus_first_field(QWidget* root);

} // namespace kestrune
