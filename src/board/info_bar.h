// The texts over the table: the opponents' lines (top left), the turn line beneath them, the
// prompt line of the pending question, the own line (bottom left) and the status line above
// it. Our words and figures are never cut: a line wraps when it has not the room, and only
// the names in it are cut, a name before any figure beside it. Each name is isolated in a
// line of fixed left-to-right direction. None of them takes a press: the table beneath stays
// playable.
#pragma once

#include "board/info_lines.h"
#include "protocol/com.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace kestrune {

class InfoBar : public QObject {
    Q_OBJECT
public:
    explicit InfoBar(QWidget* board);

    // The lines of `gs`; `by_name` (replay mode) names the own seat by its player.
    void show_state(const com::GameState& gs, bool by_name);
    // A replay's players by seat, for the seats a step does not hold.
    void set_seat_names(QHash<qint64, QString> names) { names_ = std::move(names); }
    void set_prompt(const QString& prompt);
    // The line above the own line: a failure (light red) or a notice (pale yellow).
    enum class Status { FAILURE, NOTICE };
    void set_status(const QString& status, Status kind = Status::FAILURE);
    // The match has ended with `result` (empty: a new match): the turn line says so rather
    // than whose turn and priority it was.
    void set_result(const QString& result);

    // Lays the lines out on a board of `size`: the top ones from the left edge to
    // `top_right_left` (the clock and the social corner); the own line at the bottom left,
    // above `bottom` px kept free, and no further right than `bottom_right`.
    void place(QSize size, int top_right_left, int bottom, int bottom_right);
    // The lowest y the top lines use.
    int top_bottom() const;
    // The highest y the own line and the status line above it use.
    int bottom_top() const;

private:
    // The label's text at its width: `lines` as they fit, the label as tall as they wrap.
    void fit(QLabel* label, const std::vector<info_lines::StatusLine>& status, const QStringList& plain) const;

    QWidget* board_;
    QLabel* opponents_;
    QLabel* turn_;
    QLabel* you_;
    QLabel* prompt_;
    QLabel* status_;
    std::vector<info_lines::StatusLine> opponent_lines_;
    QStringList extra_lines_;
    std::vector<info_lines::StatusLine> you_lines_;
    QString turn_text_, prompt_text_;
    QString result_;
    QHash<qint64, QString> names_;
};

} // namespace kestrune
