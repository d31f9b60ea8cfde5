// The texts over the table: the opponents' lines (top left), the turn line beneath them, the
// prompt line of the pending question, the own line (bottom left) and the "Not connected."
// status. Each line is cut to the room it gets, so no name runs over another line. None of
// them takes a press: the table beneath stays playable.
#pragma once

#include "protocol/com.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>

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
    QString status() const;
    // The match has ended with `result` (empty: a new match): the turn line says so rather
    // than whose turn and priority it was.
    void set_result(const QString& result);

    // Lays the lines out on a board of `size`: the top ones left of `top_right` (the clock and
    // the social corner), the own line above `bottom` px kept free at the bottom.
    void place(QSize size, int top_right_left, int bottom);
    // The lowest y the top lines use.
    int top_bottom() const;

private:
    void fit(QLabel* label, const QString& text) const;

    QWidget* board_;
    QLabel* opponents_;
    QLabel* turn_;
    QLabel* you_;
    QLabel* prompt_;
    QLabel* status_;
    QString opponents_text_, turn_text_, you_text_, prompt_text_;
    QString result_;
    QHash<qint64, QString> names_;
};

} // namespace kestrune
