/*
 * Builds entry forms from shared pieces and handles their keyboard use. A screen gets its column
 * first; the fields and the foot are then appended to that column's layout, top to bottom in the
 * order of the calls. Messages go through `show_status`, which recolours the label on each call,
 * and `focus_first_field` works on the finished form by walking the window's focus chain.
 */
#include "ui/form_widgets.h"

#include "ui/dark_palette.h"
#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

void place_centred(QWidget* screen, QWidget* column) {
    // Stretches on all four sides rather than an alignment flag: an aligned item is asked
    // for its height at the whole screen's width, so a wrapped text in it would get the
    // height of one long line and be cut.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(column);
    row->addStretch();
    // This becomes the screen's own layout, so the screen must not have one yet: Qt does not
    // install a second. On a screen 1000 pixels wide a column of 340 ends up with 330 on each
    // side.
    auto* outer = new QVBoxLayout(screen);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

QVBoxLayout* centred_column(QWidget* screen) {
    auto* column = new QWidget(screen);
    column->setObjectName(QStringLiteral("form_column"));
    column->setFixedWidth(FORM_WIDTH);
    // Made on the column widget, so `parentWidget()` of the returned layout is the column;
    // `labelled_field` relies on that to parent what it creates.
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    place_centred(screen, column);
    return layout;
}

QLabel* form_title(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("form_title"));
    title->setAlignment(Qt::AlignCenter);
    set_title_font(title, 1.8);
    return title;
}

QLineEdit* labelled_field(QVBoxLayout* layout, const QString& label, const char* name, bool secret) {
    QWidget* parent = layout->parentWidget();
    auto* caption = new QLabel(label, parent);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(label);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    // The buddy lets a mnemonic in the caption, if it has one, move the focus to the field.
    caption->setBuddy(field);
    layout->addSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(field);
    return field;
}

QLabel* status_line(QWidget* parent, const char* name) {
    QLabel* label = plain_label(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A minimum and not a fixed height: the room for two lines is there even when the label is
    // empty, and a longer message can still take more.
    label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
    return label;
}

QColor status_colour(Tone tone) {
    switch (tone) {
    case Tone::Error:
        return STATUS_FAILURE;
    case Tone::Success:
        return STATUS_SUCCESS;
    case Tone::Plain:
        // Plain leaves the switch for the invalid colour below. Without a default case the
        // compiler can warn when a new tone is not handled.
        break;
    }
    return QColor();
}

void show_status(QLabel* label, const QString& text, Tone tone) {
    // A palette that sets nothing gives the label back the colours it inherits.
    QPalette p;
    // After an error the label's own palette still holds the red, so Plain must start from the
    // empty palette and not from the label's, or the red would stay.
    if (tone != Tone::Plain) {
        p = label->palette();
        p.setColor(QPalette::WindowText, status_colour(tone));
    }
    label->setPalette(p);
    label->setText(text);
}

QPushButton* named_button(QWidget* parent, const QString& text, const char* name, int px) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    if (px > 0)
        set_font_px(b, px);
    return b;
}

void add_form_foot(QVBoxLayout* layout, QPushButton* main, QPushButton* other, QLabel* status,
                   std::initializer_list<QLineEdit*> fields) {
    layout->addSpacing(8);
    layout->addWidget(main);
    layout->addWidget(other);
    layout->addWidget(status);
    // Outside a dialog a push button answers Enter only when it is auto-default or default, so
    // both buttons are given this. Neither may be null.
    for (QPushButton* b : {main, other})
        b->setAutoDefault(true);
    main->setDefault(true); // drawn as the form's main button
    // Outside a dialog the default button does not react to Enter in a field, so each field is
    // connected to it. `main` is also the context object, which ends the connection before the
    // captured pointer could dangle.
    for (QLineEdit* field : fields)
        QObject::connect(field, &QLineEdit::returnPressed, main, [main] {
            if (main->isEnabled())
                main->click();
        });
}

bool focus_first_field(QWidget* root) {
    QWidget* first = nullptr;
    const QWidget* window = root->window();
    // The focus chain runs through the whole window in Tab order; only root's part counts.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        // Visibility is asked relative to the window, so this also works before the window is
        // first shown; a hidden parent in between still rules a widget out. Controls that take
        // focus by click alone are passed over.
        if (!root->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(window))
            continue;
        auto* field = qobject_cast<QLineEdit*>(w);
        // An empty field wins over any control before it and ends the search. With a filled name
        // field followed by an empty password field, the password gets the focus; if both are
        // filled, the name does, as the earliest control kept in `first`.
        if (field && field->text().isEmpty()) {
            first = field;
            break;
        }
        if (!first)
            first = w;
    }
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace kestrune
