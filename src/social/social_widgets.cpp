#include "social/social_widgets.h"

#include "ui/form_widgets.h"

#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kestrune::social {

QLabel* text_line(const QString& text, int px, const char* color, QWidget* parent) {
    QLabel* l = plain_label(parent);
    l->setText(text);
    l->setWordWrap(true);
    set_font_px(l, px);
    // A palette, not a style sheet: a sheet on each of hundreds of rows makes every one of
    // them slow to polish and lay out.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
    l->setPalette(pal);
    return l;
}

QLabel* header_line(const QString& text, QWidget* parent) {
    QLabel* l = text_line(text, 26, "#f2f2f2", parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* muted_note(const QString& text, QWidget* parent) { return text_line(text, 20, "#9aa0a6", parent); }

QWidget* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #4a4f57;"));
    return line;
}

QPushButton* named_button(const QString& text, const char* name, QWidget* parent) {
    QPushButton* b = kestrune::named_button(parent, text, name);
    set_font_px(b, 18);
    return b;
}

} // namespace kestrune::social
