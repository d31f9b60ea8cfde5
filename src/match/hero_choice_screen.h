// The screen "HeroChoice": the first pre-game screen. In a sealed event the player opens the
// pool's boosters one at a time, in order; then (or at once without boosters) picks a hero.
// The pick goes to the server; the first-player request leads on.
#pragma once

#include "match/pregame_screen.h"
#include "protocol/com.h"

#include <QHash>
#include <QImage>

#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class CardImages;
class CardPreview;
class CardTile;
class Settings;

class HeroChoice : public PregameScreen {
    Q_OBJECT
public:
    static constexpr int TILE_W = 118;
    static constexpr int TILE_H = 164;
    // Bounds on the widgets one request can make; what lies beyond is not shown.
    static constexpr qsizetype MAX_PACKS = 64;
    static constexpr qsizetype MAX_PACK_CARDS = 64;
    static constexpr qsizetype MAX_HEROES = 64;

    HeroChoice(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, const Settings& settings,
               CardImages& images, QWidget* parent = nullptr);

    // The label of hero button i of `request`.
    static QString hero_label(const com::HeroChoiceRequest& request, qsizetype i);

    CardPreview* preview() const { return preview_; }
    // The card tile under a global point, among the opened boosters' visible tiles.
    CardTile* _cell_under(QPoint global) const;

private:
    void _build_pack_backs();
    void _refresh_open_status();
    void _open_pack(qsizetype i);
    void _build_hero_buttons(const std::shared_ptr<com::HeroChoiceRequest>& request);
    void _choose(qint64 match_id, const QString& hero_ref);
    QImage _tex_for(const com::CardInfo& card);

    CardImages& images_;
    // The request this screen answers, taken when it opened.
    std::shared_ptr<com::HeroChoiceRequest> request_;
    std::vector<std::shared_ptr<com::BoosterPack>> _packs;
    qsizetype _next_pack = 0;
    // The match ended before its game: heroes shown later are not offered.
    bool match_over_ = false;
    QImage _back;
    QHash<QString, QImage> _tex_cache;

    QLabel* title_ = nullptr;
    QWidget* pack_row_ = nullptr;
    QHBoxLayout* pack_layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    QVBoxLayout* hero_column_ = nullptr;
    std::vector<QPushButton*> hero_buttons_;
    std::vector<CardTile*> tiles_;
    CardPreview* preview_ = nullptr;
};

} // namespace kestrune
