// The action bar: the answer buttons of the snapshot at the bottom right of the board, the
// pass button below them. The buttons of a long list of choices scroll within the bar while
// the buttons that end the question (Confirm, Cancel, Yes, No, Menu) stay in sight. The bar is
// only as big as its buttons; a press between them goes to the table.
#pragma once

#include "board/action_bar_rules.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class PassThrough;

class ActionBar : public QWidget {
    Q_OBJECT
public:
    // `table` is the board's viewport, which takes the presses beside the buttons.
    ActionBar(QWidget* board, QWidget* table);

    // Shows the bar's buttons; once an answer left, the answering ones are off.
    void show_bar(const action_bar::Bar& bar, bool answered);
    // Every answering button off (an answer left).
    void lock_answers();
    QPushButton* pass_button() const { return pass_; }
    // Whether Pass shows and takes a press.
    bool pass_ready() const;

    // Lays the bar out at the bottom right of `room` (board coordinates).
    void place(QRect room);
    // The width the bar takes when it has the room.
    int wanted_width() const;

signals:
    void pass_pressed();
    void pressed(const action_bar::Button& button);

private:
    QPushButton* make(const action_bar::Button& wanted, bool answered, QWidget* into);

    QWidget* table_;
    PassThrough* through_;
    QScrollArea* list_area_;
    QWidget* list_;
    QVBoxLayout* list_col_;
    QWidget* ends_;
    QVBoxLayout* ends_col_;
    QPushButton* pass_;
    QRect room_;
    // What the bar shows now: the same bar again keeps its buttons.
    std::optional<action_bar::Bar> shown_;
    bool shown_answered_ = false;
};

} // namespace kestrune
