#include "board/info_bar.h"

#include "board/board_rules.h"
#include "board/info_lines.h"
#include "board/table_layout.h"
#include "ui/dark_palette.h"
#include "ui/plain_label.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int MARGIN = 12;
constexpr int EXTRA_NAMES_MAX = 12;

QLabel* line(QWidget* board, const char* name, const char* style) {
    QLabel* l = plain_label(board);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QLatin1String(style));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

InfoBar::InfoBar(QWidget* board) : QObject(board), board_(board) {
    opponents_ = line(board, "opponent_label", "color: white; font-size: 15px;");
    opponents_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    turn_ = line(board, "turn_label", "color: white; font-size: 15px;");
    you_ = line(board, "you_label", "color: white; font-size: 15px;");
    prompt_ = line(board, "choice_label",
                   "color: #ffe9a8; font-size: 18px; background: rgba(0, 0, 0, 150); border-radius: 6px;");
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->hide();
    status_ = line(board, "status_label", "color: #ff8a80; font-size: 15px;");
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->hide();
}

void InfoBar::show_state(const com::GameState& gs, bool by_name) {
    const auto opponents = KESTRUNE_LIVE(gs, opponents);
    QStringList lines;
    QStringList extra;
    for (size_t i = 0; i < opponents.size(); ++i) {
        if (!opponents[i])
            continue;
        if (int(i) < table::MAX_SEATS)
            lines << info_lines::opponent_line(*opponents[i]);
        else if (extra.size() < EXTRA_NAMES_MAX)
            extra << info_lines::shown_name(opponents[i]->username);
    }
    // Seats beyond the drawn ones are named on one line, not given a line each.
    if (opponents.size() > size_t(table::MAX_SEATS)) {
        QString more = QStringLiteral("Also at the table: ") + extra.join(QStringLiteral(", "));
        const qsizetype unnamed = qsizetype(opponents.size()) - table::MAX_SEATS - extra.size();
        if (unnamed > 0)
            more += QStringLiteral(" and %1 more").arg(unnamed);
        lines << more;
    }
    opponents_text_ = lines.join(QLatin1Char('\n'));
    if (!result_.isEmpty())
        turn_text_ = QStringLiteral("Match over — ") + result_;
    else if (gs.over)
        turn_text_ = QStringLiteral("Match over");
    else
        turn_text_ = info_lines::turn_line(gs, by_name, names_.isEmpty() ? nullptr : &names_);
    // A snapshot without the player's own view keeps the own line as it was.
    if (gs.you)
        you_text_ = info_lines::you_line(gs);
    fit(opponents_, opponents_text_);
    fit(turn_, turn_text_);
    fit(you_, you_text_);
}

void InfoBar::set_prompt(const QString& prompt) {
    if (prompt == prompt_text_ && prompt_->isVisible() == !prompt.isEmpty())
        return;
    prompt_text_ = prompt;
    prompt_->setVisible(!prompt.isEmpty());
    fit(prompt_, prompt_text_);
}

void InfoBar::set_status(const QString& status, Status kind) {
    status_->setStyleSheet(colour_style(kind == Status::FAILURE ? STATUS_FAILURE : STATUS_NOTICE));
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

QString InfoBar::status() const { return status_->isHidden() ? QString() : status_->text(); }

void InfoBar::set_result(const QString& result) {
    result_ = result;
    if (!result_.isEmpty()) {
        turn_text_ = QStringLiteral("Match over — ") + result_;
        fit(turn_, turn_text_);
    }
}

void InfoBar::fit(QLabel* label, const QString& text) const {
    // Each line cut to the label's width; the label is as tall as its lines. The same text at
    // the same width is already there.
    if (label->property("fit_text").toString() == text && label->property("fit_width").toInt() == label->width())
        return;
    label->setProperty("fit_text", text);
    label->setProperty("fit_width", label->width());
    const QFontMetrics fm(label->font());
    const int room = std::max(1, label->width() - 8);
    QStringList out;
    for (const QString& l : text.split(QLatin1Char('\n')))
        out << fm.elidedText(l, Qt::ElideRight, room);
    const QString shown = out.join(QLatin1Char('\n'));
    if (label->text() != shown)
        label->setText(shown);
    const int h = std::max(fm.height() + 4, label->sizeHint().height());
    if (label->height() != h)
        label->resize(label->width(), h);
}

void InfoBar::place(QSize size, int top_right_left, int bottom) {
    const int w = size.width();
    const int h = size.height();
    const int top_w = std::max(1, top_right_left - 2 * MARGIN);
    // Each line gets its width, is cut to it, then goes where its final height lets it.
    auto set = [this](QLabel* l, const QString& text, int x, int y, int width) {
        l->resize(width, l->height());
        fit(l, text);
        l->move(x, y);
    };
    set(opponents_, opponents_text_, MARGIN, 8, top_w);
    set(turn_, turn_text_, MARGIN, opponents_->geometry().bottom() + 4, top_w);
    const int prompt_w = std::min(w * 2 / 3, top_w);
    set(prompt_, prompt_text_, (top_right_left - prompt_w) / 2, turn_->geometry().bottom() + 8, prompt_w);
    const int you_w = std::max(1, w / 2 - MARGIN);
    you_->resize(you_w, you_->height());
    fit(you_, you_text_);
    you_->move(MARGIN, h - bottom - 8 - you_->height());
    status_->setGeometry(MARGIN, you_->geometry().top() - 28, you_w, 24);
}

int InfoBar::top_bottom() const {
    return (!prompt_->isHidden() ? prompt_ : turn_)->geometry().bottom();
}

} // namespace kestrune
