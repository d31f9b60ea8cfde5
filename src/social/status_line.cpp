/*
 * Shows one message at a time on two stacked labels: `_label` for text from outside, cut to fit,
 * and `_own` for the program's own lines, shown whole. Showing on one label hides the other, and
 * `_fit` then goes by whether `_own` is shown to choose between cutting and growing. It runs again
 * on each resize, because both results depend on the width.
 */
#include "social/status_line.h"

#include "platform/text.h"
#include "social/social_widgets.h"
#include "ui/dark_palette.h"
#include "ui/widget_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

// The most characters of a server's message that the line is given before it is fitted.
constexpr qsizetype MAX_STATUS_CHARS = 1000;

QColor colour_of(StatusLine::Tone tone) {
    switch (tone) {
    case StatusLine::Tone::failure:
        return STATUS_FAILURE;
    case StatusLine::Tone::news:
        return STATUS_NOTICE;
    case StatusLine::Tone::success:
        break;
    }
    return STATUS_SUCCESS;
}

} // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("social_status_line"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _label = text_line(QString(), 16, STATUS_SUCCESS, this);
    _label->setObjectName(QStringLiteral("social_status"));
    _label->hide();
    layout->addWidget(_label);
    _own = name_line(QString(), 16, STATUS_SUCCESS, this);
    _own->setObjectName(QStringLiteral("social_status_own"));
    _own->hide();
    layout->addWidget(_own);
    layout->addStretch(1);
    setFixedHeight(LINES * _label->fontMetrics().lineSpacing() + 4);
}

void StatusLine::_set_tone(QLabel* label, Tone tone) {
    _tone = tone;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour_of(tone));
    label->setPalette(pal);
}

void StatusLine::show_text(const QString& text, Tone tone, std::function<bool()> ended) {
    // `_text` is held as it was before fitting, so a wider panel can show more of it again.
    _text = outside_text(text, MAX_STATUS_CHARS);
    // An empty text drops the condition too, so `check` has nothing left to ask after a clear.
    _ended = text.isEmpty() ? nullptr : std::move(ended);
    _set_tone(_label, tone);
    // `_own` has to be hidden before `_fit`, which would otherwise measure it and leave the new
    // text unset.
    _own->hide();
    _own->clear();
    _fit();
    _label->setVisible(!_text.isEmpty());
}

void StatusLine::show_line(const QString& line, Tone tone) {
    if (line.isEmpty())
        return clear();
    _text = line;
    // A condition left from an earlier text would clear this line at a later `check`.
    _ended = nullptr;
    _set_tone(_own, tone);
    _label->hide();
    _own->setText(line);
    _own->show();
    _fit();
}

void StatusLine::check() {
    if (_ended && _ended())
        clear();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit();
}

void StatusLine::_fit() {
    const int kept = LINES * _label->fontMetrics().lineSpacing() + 4;
    // `isVisibleTo` looks no further up than this widget, so the choice is right even while the
    // panel is shut. With a line spacing of 20 the kept height is 2 * 20 + 4 = 44; a line that
    // wraps to a height of 60 grows the widget to 64.
    if (_own->isVisibleTo(this)) {
        // The whole line, however many lines it takes at this width.
        setFixedHeight(std::max(kept, _own->heightForWidth(std::max(width(), 1)) + 4));
        return;
    }
    setFixedHeight(kept);
    _label->setText(fit_lines(_text, _label->fontMetrics(), std::max(width(), 1), LINES));
}

} // namespace kestrune::social
