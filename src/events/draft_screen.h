// The screen Draft: the player's side of a booster draft that the server conducts. It shows
// the pack to pick from with a countdown, sends the position of the card pressed, shows the
// picks for review between boosters, and announces the end. A lost connection ends the draft
// for this client: the screen says so and offers the way back to the menu. The pre-game
// router leads the player on to the next steps.
#pragma once

#include "events/draft_rules.h"
#include "events/ref_images.h"
#include "shell/session.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kestrune {

class CardImages;
class CardPreview;
class FrameLoop;
class PackTile;
class Screens;
class Settings;

class Draft : public QWidget {
    Q_OBJECT
public:
    static constexpr int PREVIEW_LAYER = 20;

    Draft(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings, CardImages& images,
          QWidget* parent = nullptr);
    ~Draft() override;

    const RefImages& images() const { return images_; }
    CardPreview* preview() const { return preview_; }

protected:
    // The rows wrap at the width of the view, which it has only once shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_draft_updated(const std::shared_ptr<com::DraftUpdate>& update);
    void _show(const DraftView& view);
    void _replace_tiles(const DraftView& view);
    void _on_tile_input(Qt::MouseButton button, qsizetype position);
    void _on_continue_pressed();
    void _frame(qint64 ms);
    void _show_lost();

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    RefImages images_;
    Countdown countdown_;
    DraftStep step_;
    int frame_cb_ = 0;
    int columns_ = 1;

    QLabel* header_ = nullptr;
    QLabel* countdown_label_ = nullptr;
    QPushButton* continue_button_ = nullptr;
    QPushButton* back_button_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* tile_box_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* picks_line_ = nullptr;
    CardPreview* preview_ = nullptr;
    std::vector<PackTile*> tiles_;
};

} // namespace kestrune
