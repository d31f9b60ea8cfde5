// The few kinds of widget that every tab of the overlay draws with.
#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kestrune::social {

// The font size of the panel's buttons.
inline constexpr int BUTTON_PX = 18;
// The ground of the panel, nearly opaque.
inline const QColor PANEL_GROUND = QColor(22, 24, 30, 245);
// The panel's ordinary and bright texts.
inline const QColor PANEL_TEXT = QColor(0xe8, 0xe8, 0xe8);
inline const QColor PANEL_BRIGHT = QColor(0xf2, 0xf2, 0xf2);
inline const QColor PANEL_SOFT = QColor(0xc8, 0xcc, 0xd2);

// A header line (26 px).
QLabel* header_line(const QString& text, QWidget* parent);
// A muted note: word-wrapped, grey, 20 px.
QLabel* muted_note(const QString& text, QWidget* parent);
// A word-wrapped plain-text label of `px` pixels in `colour`.
QLabel* text_line(const QString& text, int px, const QColor& colour, QWidget* parent);
// A line of ours that holds outside names (each through `isolated()`): `px` pixels in
// `colour`, fixed left to right whatever script the names are in.
QLabel* name_line(const QString& text, int px, const QColor& colour, QWidget* parent);
// A horizontal separator.
QWidget* separator(QWidget* parent);
// A one-line field with a placeholder and an object name, 18 px.
QLineEdit* line_field(const QString& placeholder, const char* name, QWidget* parent);
// "←" (named `back_name`) and a title (named `title_name`), the top row of the new-chat form
// and of each conversation, added to `column`. The back button is the row's first item.
QHBoxLayout* top_row(QVBoxLayout* column, const char* back_name, const QString& title, const char* title_name);

// A changed identity's warning (named `name`) and its one button, "Trust the new key", which
// runs `trust`; the view redraws from the chat service's change.
void add_identity_warning(QVBoxLayout* column, const QString& warning, const char* name, std::function<void()> trust);
// "…and N more" under a list cut at its bound: `total` as the server sent it, `shown` rows.
void add_more_note(QVBoxLayout* column, qsizetype total, qsizetype shown);

} // namespace kestrune::social
