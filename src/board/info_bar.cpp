/*
 * Draws the match's texts as five labels on the board widget. show_state() and the setters turn
 * snapshots, prompts and results into stored lines and hand them to fit(), which cuts names to the
 * label's current width and sets its height. place() assigns new widths, refits from the same
 * stored lines and stacks the labels by their resulting heights. The setters change heights but
 * move nothing, so place() has to run afterwards for the spacing to hold. The status text has no
 * member of its own: its label is the store.
 */
#include "board/info_bar.h"

#include "board/board_rules.h"
#include "board/table_layout.h"
#include "ui/dark_palette.h"
#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int MARGIN = 12;
constexpr int EXTRA_NAMES_MAX = 12;
constexpr int LINE_PX = 15;
constexpr int PROMPT_PX = 18;

// Word wrap has to be on for heightForWidth() in fit() to count wrapped rows. Mouse transparency
// lets presses fall through to the widgets under the text.
QLabel* line(QWidget* board, const char* name, int px, const QColor& colour) {
    QLabel* l = line_label(board);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    set_font_px(l, px);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

InfoBar::InfoBar(QWidget* board) : QObject(board), board_(board) {
    opponents_ = line(board, "opponent_label", LINE_PX, Qt::white);
    opponents_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    turn_ = line(board, "turn_label", LINE_PX, Qt::white);
    you_ = line(board, "you_label", LINE_PX, Qt::white);
    you_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    prompt_ = line(board, "choice_label", PROMPT_PX, STATUS_NOTICE);
    prompt_->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 150); border-radius: 6px; }"));
    prompt_->setMargin(4);
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->hide();
    status_ = line(board, "status_label", LINE_PX, STATUS_FAILURE);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->hide();
}

void InfoBar::show_state(const com::GameState& gs, bool by_name) {
    const auto opponents = KESTRUNE_LIVE(gs, opponents);
    opponent_lines_.clear();
    extra_lines_.clear();
    QStringList extra;
    for (size_t i = 0; i < opponents.size(); ++i) {
        // An empty entry is skipped but still uses up its index, so whether an opponent gets a
        // line or only a name goes by position in the list.
        if (!opponents[i])
            continue;
        if (int(i) < table::MAX_SEATS)
            opponent_lines_.push_back(info_lines::opponent_status(*opponents[i]));
        else if (extra.size() < EXTRA_NAMES_MAX)
            extra << info_lines::line_name(opponents[i]->username);
    }
    // Seats beyond the drawn ones are named on one line, not given a line each.
    if (opponents.size() > size_t(table::MAX_SEATS)) {
        QString more = QStringLiteral("Also at the table: ") + extra.join(QStringLiteral(", "));
        // Signed arithmetic, so a list shorter than expected gives a negative number rather than a
        // huge one. With 15 named opponents beyond the drawn seats, 12 are listed and the line
        // ends in " and 3 more".
        const qsizetype unnamed = qsizetype(opponents.size()) - table::MAX_SEATS - extra.size();
        if (unnamed > 0)
            more += QStringLiteral(" and %1 more").arg(unnamed);
        extra_lines_ << more;
    }
    // A stored result outranks the snapshot and stays in force over later ones until set_result()
    // clears it.
    if (!result_.isEmpty())
        turn_text_ = QStringLiteral("Match over — ") + result_;
    else if (gs.over)
        turn_text_ = QStringLiteral("Match over");
    else
        turn_text_ = info_lines::turn_line(gs, by_name, names_.isEmpty() ? nullptr : &names_);
    // A snapshot without the player's own view keeps the own line as it was.
    if (gs.you)
        you_lines_ = {info_lines::you_status(gs)};
    fit(opponents_, opponent_lines_, extra_lines_);
    fit(turn_, {}, {turn_text_});
    fit(you_, you_lines_, {});
}

void InfoBar::set_prompt(const QString& prompt) {
    // Text and visibility must both match to skip the work. isVisible() is also false while the
    // board itself is hidden; a repeated prompt then passes this test and is stopped by the key in
    // fit().
    if (prompt == prompt_text_ && prompt_->isVisible() == !prompt.isEmpty())
        return;
    prompt_text_ = prompt;
    prompt_->setVisible(!prompt.isEmpty());
    fit(prompt_, {}, {prompt_text_});
}

void InfoBar::set_status(const QString& status, Status kind) {
    QPalette pal = status_->palette();
    pal.setColor(QPalette::WindowText, kind == Status::FAILURE ? STATUS_FAILURE : STATUS_NOTICE);
    status_->setPalette(pal);
    // The text must be in the label before place() runs, since place() reads it back from there to
    // refit it.
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    fit(status_, {}, {status});
}

// An empty result only clears the override. The old turn text stays on screen until the next
// show_state() builds a new one.
void InfoBar::set_result(const QString& result) {
    result_ = result;
    if (!result_.isEmpty()) {
        turn_text_ = QStringLiteral("Match over — ") + result_;
        fit(turn_, {}, {turn_text_});
    }
}

void InfoBar::fit(QLabel* label, const std::vector<info_lines::StatusLine>& status, const QStringList& plain) const {
    // The same lines at the same width are there already (laying text out is the costly part).
    QString key = QString::number(label->width());
    for (const info_lines::StatusLine& s : status)
        key += QChar(1) + s.mark + QChar(2) + s.name + QChar(2) + s.figures;
    for (const QString& p : plain)
        key += QChar(3) + p;
    if (label->property("fit_key").toString() == key)
        return;
    label->setProperty("fit_key", key);
    const QFontMetrics fm(label->font());
    // Width left for text after the margin on both sides and 4 px of slack: 300 px with no margin
    // leaves 296.
    const int room = std::max(1, label->width() - 2 * label->margin() - 4);
    // A name keeps at least a few letters beside the figures; with less room than that the
    // figures go to a line of their own.
    const int least_name = fm.horizontalAdvance(QStringLiteral("MMMMMM…"));
    QStringList out;
    for (const info_lines::StatusLine& s : status) {
        const int fixed = fm.horizontalAdvance(s.with_name(QString()));
        const int name_room = room - fixed;
        // The second test keeps a short name beside its figures even when the room is under the
        // minimum. With room 296, figures 240 and a minimum of 70, a 50 px name stays on the line,
        // while a 90 px name sends the figures to the next one.
        if (name_room >= least_name || fm.horizontalAdvance(s.text()) <= room) {
            out << s.with_name(fm.elidedText(s.name, Qt::ElideRight, std::max(name_room, 1)));
            continue;
        }
        const int alone = room - fm.horizontalAdvance(s.mark + QStringLiteral(" "));
        // The name is cut first and isolated afterwards, so the cut can't remove the closing
        // isolate character.
        out << s.mark + QLatin1Char(' ') + info_lines::line_name(fm.elidedText(s.name, Qt::ElideRight, std::max(alone, 1)));
        out << s.figures.trimmed();
    }
    out << plain;
    const QString shown = out.join(QLatin1Char('\n'));
    if (label->text() != shown)
        label->setText(shown);
    // As tall as the lines wrap at this width: nothing of our text is cut.
    const int h = shown.isEmpty() ? fm.height() + 4 : label->heightForWidth(label->width());
    if (label->height() != h)
        label->resize(label->width(), std::max(h, fm.height() + 4));
}

void InfoBar::place(QSize size, int top_right_left, int bottom, int bottom_right) {
    const int w = size.width();
    const int h = size.height();
    const int top_w = std::max(1, top_right_left - 2 * MARGIN);
    // Each line gets its width, is fitted to it, then goes where its final height lets it.
    auto set = [this](QLabel* l, const std::vector<info_lines::StatusLine>& status, const QStringList& plain, int x,
                      int y, int width) {
        l->resize(width, l->height());
        fit(l, status, plain);
        l->move(x, y);
    };
    set(opponents_, opponent_lines_, extra_lines_, MARGIN, 8, top_w);
    set(turn_, {}, {turn_text_}, MARGIN, opponents_->geometry().bottom() + 4, top_w);
    // At most two thirds of the board, centred in the top strip. With a board width of 1200 and
    // top_right_left 900, the strip is 876, the prompt 800 and its x 50.
    const int prompt_w = std::min(w * 2 / 3, top_w);
    set(prompt_, {}, {prompt_text_}, MARGIN + (top_w - prompt_w) / 2, turn_->geometry().bottom() + 8, prompt_w);
    const int you_w = std::max(1, std::min(w / 2, bottom_right) - 2 * MARGIN);
    you_->resize(you_w, you_->height());
    fit(you_, you_lines_, {});
    // Anchored from below, so the final height must be known first: board height 800, bottom 100
    // and a 20 px label give y 672. The status line then stacks upwards from this top edge.
    you_->move(MARGIN, h - bottom - 8 - you_->height());
    status_->resize(you_w, status_->height());
    fit(status_, {}, {status_->text()});
    status_->move(MARGIN, you_->geometry().top() - 4 - status_->height());
}

// isHidden() asks for the label's own hide state, so the answer is the same while the board is not
// yet on screen.
int InfoBar::top_bottom() const { return (!prompt_->isHidden() ? prompt_ : turn_)->geometry().bottom(); }

int InfoBar::bottom_top() const { return (!status_->isHidden() ? status_ : you_)->geometry().top(); }

} // namespace kestrune
