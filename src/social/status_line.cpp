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
    layout->addStretch(1);
    setFixedHeight(LINES * _label->fontMetrics().lineSpacing() + 4);
}

void StatusLine::show_text(const QString& text, Tone tone, std::function<bool()> ended) {
    _text = outside_text(text, MAX_STATUS_CHARS);
    _tone = tone;
    _ended = text.isEmpty() ? nullptr : std::move(ended);
    QPalette pal = _label->palette();
    pal.setColor(QPalette::WindowText, colour_of(tone));
    _label->setPalette(pal);
    _fit();
    _label->setVisible(!_text.isEmpty());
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
    _label->setText(fit_lines(_text, _label->fontMetrics(), std::max(width(), 1), LINES));
}

} // namespace kestrune::social
