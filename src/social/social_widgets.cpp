/*
 * Builds the small widgets that the overlay's tabs are put together from. The text helpers end in
 * `styled`, which sets wrapping, size and colour on a label from `plain_label` or `line_label`;
 * headers and muted notes are text lines with fixed values. The helpers that take a column create
 * their widgets under the column's parent widget and append them, so the column has to sit on a
 * widget before they are called.
 */
#include "social/social_widgets.h"

#include "ui/dark_palette.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

// The colour by palette, not a style sheet: a sheet on each of hundreds of rows makes every
// one of them slow to polish and lay out.
QLabel* styled(QLabel* l, const QString& text, int px, const QColor& colour) {
    l->setText(text);
    l->setWordWrap(true);
    set_font_px(l, px);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

} // namespace

QLabel* text_line(const QString& text, int px, const QColor& colour, QWidget* parent) {
    return styled(plain_label(parent), text, px, colour);
}

QLabel* name_line(const QString& text, int px, const QColor& colour, QWidget* parent) {
    return styled(line_label(parent), text, px, colour);
}

QLabel* header_line(const QString& text, QWidget* parent) {
    QLabel* l = text_line(text, 26, PANEL_BRIGHT, parent);
    // The font is read back after `text_line` has set its size, so making it bold keeps the 26
    // pixels.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* muted_note(const QString& text, QWidget* parent) { return text_line(text, 20, STATUS_MUTED, parent); }

QWidget* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #4a4f57;"));
    return line;
}

QLineEdit* line_field(const QString& placeholder, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    set_font_px(field, BUTTON_PX);
    return field;
}

QHBoxLayout* top_row(QVBoxLayout* column, const char* back_name, const QString& title, const char* title_name) {
    QWidget* parent = column->parentWidget();
    auto* row = new QHBoxLayout;
    auto* back = named_button(parent, QStringLiteral("←"), back_name, BUTTON_PX);
    back->setFixedWidth(44);
    row->addWidget(back);
    QLabel* t = header_line(title, parent);
    t->setObjectName(QLatin1String(title_name));
    // The stretch gives the title the width that the 44-pixel button leaves; a widget the caller
    // appends to the returned row lands to the right of the title.
    row->addWidget(t, 1);
    column->addLayout(row);
    return row;
}

void add_identity_warning(QVBoxLayout* column, const QString& warning, const char* name, std::function<void()> trust) {
    QWidget* parent = column->parentWidget();
    QLabel* line = name_line(warning, 16, STATUS_NOTICE, parent);
    line->setObjectName(QLatin1String(name));
    column->addWidget(line);
    auto* button = named_button(parent, QStringLiteral("Trust the new key"), "identity_trust", BUTTON_PX);
    // The parent is the connection's context, so `trust` cannot run once that widget is gone. With
    // a null parent Qt refuses the connection and the button would do nothing.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(trust));
    column->addWidget(button, 0, Qt::AlignLeft);
}

void add_more_note(QVBoxLayout* column, qsizetype total, qsizetype shown) {
    // With 120 in total and 100 shown the note reads "…and 20 more."; equal counts add nothing.
    if (total > shown)
        column->addWidget(muted_note(QStringLiteral("…and %1 more.").arg(total - shown), column->parentWidget()));
}

} // namespace kestrune::social
