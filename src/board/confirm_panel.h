// A question over the board with two answers (the opponent's draw or rollback, the player's
// own concession): a panel on a backdrop that holds the input until it is answered.
#pragma once

#include "board/board_widgets.h"

class QPushButton;

namespace kestrune {

class ConfirmPanel : public BoardWindow {
    Q_OBJECT
public:
    ConfirmPanel(QWidget* board, const char* name, const QString& title, const QString& text, const QString& accept,
                 const QString& decline);
    // Escape answers as the decline button (a "Cancel" that sends nothing).
    void set_escape_declines(bool on) { escape_declines_ = on; }

    // The panel closes, then the answer is told.
signals:
    void accepted();
    void declined();

protected:
    bool take_key(int key) override;

private:
    QPushButton* decline_ = nullptr;
    bool escape_declines_ = false;
};

// The result of the match over the board: the result text, "Save replay" with its states and
// "Back to menu". Laid out again whenever a text changes.
class ResultPanel : public BoardWindow {
    Q_OBJECT
public:
    explicit ResultPanel(QWidget* board);

    void show_result(const QString& text);
    // A new game: the panel goes, and its replay button is as new.
    void reset();
    QString result() const;

    // The replay button's states: downloading (off), then saved, failed (may be pressed
    // again) or unavailable.
    void replay_downloading();
    void replay_saved();
    void replay_failed();
    void replay_unavailable();
    // The connection went while the replay was being downloaded.
    void replay_lost();
    bool replay_pending() const;
    QPushButton* save_button() const { return save_; }

signals:
    void save_pressed();
    void menu_pressed();

private:
    void set_save(const QString& text, bool enabled);
    void fit();

    QLabel* result_;
    QPushButton* save_;
    QPushButton* menu_;
};

} // namespace kestrune
