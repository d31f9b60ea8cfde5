// The deck prompt window: the cards of a question about the deck (put on top or bottom, order,
// choose, search), in one or two rows whose cells move, swap, choose or select. The cells are
// sized so that each row shows its cards whole within the board.
#pragma once

#include "board/board_widgets.h"
#include "board/deck_prompt_rules.h"
#include "protocol/com.h"

#include <functional>
#include <optional>

class QGridLayout;
class QPushButton;

namespace kestrune {

class FrameLoop;

class DeckPromptWindow : public BoardWindow {
    Q_OBJECT
public:
    using TexFor = std::function<QImage(const com::CardInfo&)>;
    DeckPromptWindow(QWidget* board, FrameLoop& loop, TexFor tex_for, WindowImage::Hover hover);

    // Opens, rebuilds or closes the window for the question of snapshot number `serial`.
    // Returns whether the question wants the window; `may_open` false keeps a closed window
    // closed (another one holds the board), and a window closed by its answer stays closed
    // until the next snapshot.
    bool follow(const com::GameState* gs, quint64 serial, bool may_open);
    void close_prompt();
    // Follows the board's size: the cells are laid out again for it.
    void place() override;
    const deck_prompt::Vision& vision() const { return vision_; }

    void shift(int key, int step);
    void swap(int key);
    void confirm();

signals:
    void answer(const std::vector<qint64>& values);

protected:
    // Enter confirms (or, where each card has its own "Choose", chooses the first card).
    bool take_key(int key) override;

private:
    // How the cells are laid out at the board's size: their image, their size, the cells per
    // line and the lines of each row; `fits`: the whole window fits the board unscrolled.
    struct Grid {
        QSize image;
        int cell_w = 0;
        int cell_h = 0;
        int cols = 1;
        int rows_top = 0;
        int rows_bottom = 1;
        bool fits = false;
        bool operator==(const Grid&) const = default;
    };
    Grid shown_;
    Grid plan() const;
    int label_height(const std::vector<deck_prompt::Item>& items, int width) const;
    bool cells_have_buttons() const;
    int rows_shown() const;
    void build(const com::GameState& gs);
    void render();
    void fill(QGridLayout* row, const std::vector<deck_prompt::Item>& items, const Grid& g, int rows);

    FrameLoop& loop_;
    TexFor tex_for_;
    WindowImage::Hover hover_;
    QLabel* title_;
    QLabel* top_caption_;
    QLabel* bottom_caption_;
    QWidget* top_box_;
    QGridLayout* top_;
    QGridLayout* bottom_;
    QPushButton* confirm_;
    deck_prompt::Vision vision_;
    std::optional<deck_prompt::Question> question_;
    qint64 min_ = 0, max_ = 0;
    quint64 serial_ = 0;
    quint64 closed_in_ = 0;
    int buttons_h_ = 0;
    int buttons_w_ = 0;
};

} // namespace kestrune
