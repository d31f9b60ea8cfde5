// The screen "Sideboard": the last pre-game screen. The player equips arena cards and sets the
// deck from the pool of the server's request under an informing countdown, and confirms; in a
// sealed event the deck is built from the opened pool and the hero picked here. The selection
// and its rules are SideboardRules; the screen shows them as card tiles that are made once per
// request and updated in place after every change.
#pragma once

#include "match/pregame_screen.h"
#include "match/sideboard_rules.h"

#include <QHash>
#include <QImage>
#include <QPoint>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kestrune {

class CardImages;
class CardPreview;
class CardTile;
class FlowLayout;
class Settings;

// One card of the pool: up to three stacked copies of its image, a badge and a minus button.
class SideboardTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int STACK_DX = 22;
    static constexpr int STACK_DY = 16;

    SideboardTile(const QString& id, const QImage& image, bool foil, const QString& tooltip, QWidget* parent);

    const QString& id() const { return id_; }
    // Shows `count` (1 to 3 copies drawn), the badge, the copies' look and the minus button;
    // nothing is redrawn when nothing changed.
    void set_state(qint64 count, const QString& badge, const QColor& tint, double opacity);
    qint64 count() const { return count_; }
    QString badge() const;
    int copies() const;
    QPushButton* minus() const { return minus_; }
    // The last copy whose rectangle holds the global point, else the last copy.
    CardTile* copy_at(QPoint global) const;

signals:
    void pressed(Qt::MouseButton button, QPoint global);
    void released(Qt::MouseButton button, QPoint global);
    void minus_clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString id_;
    std::vector<CardTile*> copies_;
    QLabel* badge_ = nullptr;
    QPushButton* minus_ = nullptr;
    qint64 count_ = -1;
};

class Sideboard : public PregameScreen {
    Q_OBJECT
public:
    static constexpr int TILE_W = 118;
    static constexpr int TILE_H = 164;
    static constexpr qint64 _TAP_MAX_MS = 350;
    static constexpr double _TAP_MOVE_MAX = 12.0;
    static constexpr qint64 GAME_OVER_WAIT_MS = 4000;

    Sideboard(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, const Settings& settings,
              CardImages& images, QWidget* parent = nullptr);

    // The countdown's text for `time_left` seconds ("" when the request has no time-out) and
    // its colour.
    static QString timer_text(double time_left);
    static QColor timer_colour(double time_left);

    const SideboardRules& rules() const { return rules_; }
    CardPreview* preview() const { return preview_; }
    CardTile* _cell_under(QPoint global) const;
    // The tiles as shown, arena strip first (for tests and the benchmark).
    const std::vector<SideboardTile*>& arena_tiles() const { return arena_tiles_; }
    const std::vector<SideboardTile*>& deck_tiles() const { return deck_tiles_; }

private:
    void _init_from_request();
    void _build_tiles();
    void _render();
    void _update_timer_label();
    void _update_header();
    void _on_submit();
    void _on_tile_press(SideboardTile* tile, const SideboardRules::Card& card, bool arena, Qt::MouseButton b,
                        QPoint global);
    void _on_tile_release(SideboardTile* tile, const SideboardRules::Card& card, bool arena, Qt::MouseButton b,
                          QPoint global);
    bool _is_tap(QPoint global) const;
    QImage _tex_for(const com::CardInfo& card);
    SideboardTile* make_tile(const SideboardRules::Card& card, bool arena, QWidget* parent);

    CardImages& images_;
    SideboardRules rules_;
    qint64 _left_ms = 0;
    double _time_left = 0.0;
    QString _tap_id;
    qint64 _tap_time = 0;
    QPoint _tap_pos;
    QImage _back;
    QHash<QString, QImage> _tex_cache;

    QLabel* header_ = nullptr;
    QLabel* hero_caption_ = nullptr;
    QComboBox* hero_select_ = nullptr;
    QLabel* countdown_ = nullptr;
    QScrollArea* arena_scroll_ = nullptr;
    QHBoxLayout* arena_row_ = nullptr;
    QScrollArea* deck_scroll_ = nullptr;
    FlowLayout* deck_flow_ = nullptr;
    QWidget* start_row_ = nullptr;
    QComboBox* start_select_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* confirm_ = nullptr;
    CardPreview* preview_ = nullptr;
    std::vector<SideboardTile*> arena_tiles_;
    std::vector<SideboardTile*> deck_tiles_;
    std::vector<SideboardRules::Card> arena_cards_;
    std::vector<SideboardRules::Card> deck_cards_;
};

} // namespace kestrune
