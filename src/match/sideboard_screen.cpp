/*
 * Shows the card pool as tiles and turns clicks on them into edits of rules_, which holds the
 * whole selection. After an edit _render() copies the state of rules_ back into tiles, counter and
 * selectors, so the widgets decide nothing themselves. _init_from_request() takes the waiting
 * request from the chain, once at construction and again at each sideboard_requested, and rebuilds
 * the tiles. Confirming sends the payload and sets submitted, which locks the screen until a
 * rejection or a new request clears it. The frame handler only runs the countdown.
 */
#include "match/sideboard_screen.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "match/flow_layout.h"
#include "platform/frame_loop.h"
#include "shell/session.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/pregame_chain.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {

namespace {

const QColor WHITE = Qt::white;
const QColor GREEN = PregameScreen::rgb(0.6, 1, 0.6);
const QColor AMBER = PregameScreen::rgb(1, 0.75, 0.3);
const QColor RED = PregameScreen::rgb(1, 0.4, 0.4);
const QColor LIGHT_RED = PregameScreen::rgb(1, 0.5, 0.5);
const QColor LIGHT_GREEN = PregameScreen::rgb(0.5, 1, 0.5);

} // namespace

// ---- SideboardTile ----

SideboardTile::SideboardTile(const QString& id, const QImage& image, bool foil, const QString& tooltip,
                             QWidget* parent)
    : QWidget(parent), id_(id) {
    setObjectName(QStringLiteral("sideboard_tile"));
    setToolTip(plain_tooltip(tooltip));
    // All three copies are made up front and set_state() shows one to three of them. Later
    // children lie on top, so the last visible copy is the front card.
    for (int i = 0; i < 3; ++i) {
        auto* c = new CardTile(this);
        c->set_image(image);
        c->set_foil(foil);
        c->move(i * STACK_DX, i * STACK_DY);
        copies_.push_back(c);
    }
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setTextFormat(Qt::PlainText);
    badge_->setAlignment(Qt::AlignCenter);
    // Lets clicks on the badge through to what lies under it, so the strip doesn't swallow presses
    // meant for the card.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,150);"));
    minus_ = new QPushButton(QStringLiteral("−"), this);
    minus_->setObjectName(QStringLiteral("minus_button"));
    minus_->setFixedSize(44, 44);
    connect(minus_, &QPushButton::clicked, this, &SideboardTile::minus_clicked);
    set_state(0, QString(), WHITE, 1.0);
}

// A count of 0 still shows one card, so that it can be clicked; from 3 upwards the stack no longer
// grows.
int SideboardTile::copies() const { return count_ <= 1 ? 1 : count_ == 2 ? 2 : 3; }

QString SideboardTile::badge() const { return badge_->text(); }

// Visibility, size and positions are redone only when the count changes, since nothing else
// affects them; badge text and look are brought up to date on every call. The tile grows with its
// stack: a count of 3 or more adds two steps of STACK_DX and STACK_DY to the size of a single
// card.
void SideboardTile::set_state(qint64 count, const QString& badge, const QColor& tint, double opacity) {
    if (count != count_) {
        count_ = count;
        const int n = copies();
        for (int i = 0; i < 3; ++i)
            copies_[size_t(i)]->setVisible(i < n);
        const QSize size(Sideboard::TILE_W + STACK_DX * (n - 1), Sideboard::TILE_H + STACK_DY * (n - 1));
        setFixedSize(size);
        badge_->setGeometry(0, size.height() - 26, size.width(), 26);
        minus_->move(size.width() - 44, 0);
        minus_->setVisible(count > 0);
        // Keeps the badge and the button above the card copies, with the button on top where the
        // two meet.
        badge_->raise();
        minus_->raise();
    }
    if (badge_->text() != badge)
        badge_->setText(badge);
    for (CardTile* c : copies_)
        c->set_look(tint, opacity);
}

// Searches from the front copy backwards, so where copies overlap the one the player sees is
// returned. The stack is offset and leaves corners of the tile uncovered; a point there gives the
// front copy, so the result is never null.
CardTile* SideboardTile::copy_at(QPoint global) const {
    for (int i = copies() - 1; i >= 0; --i) {
        CardTile* c = copies_[size_t(i)];
        if (QRect(c->mapToGlobal(QPoint(0, 0)), c->size()).contains(global))
            return c;
    }
    return copies_[size_t(copies() - 1)];
}

void SideboardTile::mousePressEvent(QMouseEvent* e) { emit pressed(e->button(), e->globalPosition().toPoint()); }

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// position is therefore passed on for the tap test.
void SideboardTile::mouseReleaseEvent(QMouseEvent* e) { emit released(e->button(), e->globalPosition().toPoint()); }

// ---- Sideboard ----

Sideboard::Sideboard(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain,
                     const Settings& settings, CardImages& images, QWidget* parent)
    : PregameScreen(loop, screens, session, chain, parent), images_(images) {
    _back = images_.back();
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);

    auto* head = new QHBoxLayout();
    header_ = plain_label(this);
    header_->setObjectName(QStringLiteral("header"));
    header_->setWordWrap(true); // two long names and heroes take two lines on a small window
    set_font_px(header_, 22);
    head->addWidget(header_, 1);
    hero_caption_ = new QLabel(QStringLiteral("Hero:"), this);
    hero_select_ = new QComboBox(this);
    hero_select_->setObjectName(QStringLiteral("hero_select"));
    hero_caption_->hide();
    hero_select_->hide();
    head->addWidget(hero_caption_);
    head->addWidget(hero_select_);
    countdown_ = plain_label(this);
    countdown_->setObjectName(QStringLiteral("countdown"));
    countdown_->setWordWrap(false);
    set_font_px(countdown_, 24);
    head->addWidget(countdown_);
    column->addLayout(head);
    column->addWidget(make_status(this));

    column->addWidget(new QLabel(QStringLiteral("Arena-cards — click to equip (weapon / off-hand / equipment)"), this));
    arena_scroll_ = new QScrollArea(this);
    arena_scroll_->setObjectName(QStringLiteral("arena_scroll"));
    arena_scroll_->setFixedHeight(TILE_H + 24);
    // The row scrolls sideways only; its fixed height leaves 24 pixels beyond a single card.
    arena_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    arena_scroll_->setWidgetResizable(true);
    auto* arena = new QWidget(arena_scroll_);
    arena_row_ = new QHBoxLayout(arena);
    arena_row_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item and pushes the tiles to the left; _build_tiles() inserts in
    // front of it.
    arena_row_->addStretch(1);
    arena_scroll_->setWidget(arena);
    column->addWidget(arena_scroll_);

    column->addWidget(new QLabel(QStringLiteral("Deck-cards — left-click +1, right-click −1"), this));
    deck_scroll_ = new QScrollArea(this);
    deck_scroll_->setObjectName(QStringLiteral("deck_scroll"));
    deck_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    deck_scroll_->setWidgetResizable(true);
    auto* deck = new QWidget(deck_scroll_);
    deck_flow_ = new FlowLayout(deck);
    deck_scroll_->setWidget(deck);
    column->addWidget(deck_scroll_, 1);

    start_row_ = new QWidget(this);
    auto* start = new QHBoxLayout(start_row_);
    start->addWidget(new QLabel(QStringLiteral("Start with a Mechanologist item in the arena (cost 2 or less):"), start_row_));
    start_select_ = new QComboBox(start_row_);
    start_select_->setObjectName(QStringLiteral("start_item_select"));
    start->addWidget(start_select_, 1);
    start_row_->hide();
    column->addWidget(start_row_);

    auto* bottom = new QHBoxLayout();
    counter_ = plain_label(this);
    counter_->setObjectName(QStringLiteral("counter"));
    bottom->addWidget(counter_, 1);
    confirm_ = new QPushButton(QStringLiteral("Confirm and play"), this);
    confirm_->setObjectName(QStringLiteral("confirm_button"));
    // Makes Enter and Return press the button while it has the focus, as Space does.
    confirm_->setAutoDefault(true);
    bottom->addWidget(confirm_);
    column->addLayout(bottom);
    add_back_to_menu(column);

    preview_ = new CardPreview(this, loop_, settings);
    // The preview asks for the card under a global point and gets null where there is none.
    preview_->setup(deck_scroll_, [this](QPoint g) { return _cell_under(g); });

    connect(confirm_, &QPushButton::clicked, this, &Sideboard::_on_submit);
    // Reached by the player's choice only: the code that fills or sets the selector blocks its
    // signals. Rendering follows because a new hero can drop picks and hide tiles.
    connect(hero_select_, &QComboBox::currentIndexChanged, this, [this](int i) {
        rules_.select_hero(i);
        _render();
    });
    // Row 0 is "None", which the rules know as -1, so each row is one above its index in
    // start_items(). _render() adds the 1 back.
    connect(start_select_, &QComboBox::currentIndexChanged, this, [this](int i) { rules_.select_start_item(i - 1); });

    // An accepted selection leaves submitted set, so the screen stays locked while waiting. A
    // rejection unlocks it with the picks untouched, ready to be changed and sent again.
    connect(&session_, &Session::sideboard_result, this, [this](bool ok, const QString& error) {
        if (ok) {
            set_status(QStringLiteral("Selection accepted — waiting for the opponent…"));
            return;
        }
        rules_.submitted = false;
        set_status(QStringLiteral("Selection rejected: %1").arg(error), LIGHT_RED);
        _render();
        // The keys go back to the confirm button, not to whichever control took them when it
        // was turned off (a weapon's "−").
        if (confirm_->isEnabled())
            confirm_->setFocus(Qt::OtherFocusReason);
    });
    connect(&session_, &Session::sideboard_requested, this, [this] { _init_from_request(); });
    connect(&session_, &Session::game_over, this, [this](bool you_won, bool) {
        // Locks the edits for the time until the menu opens, although nothing may have been sent.
        // Setting the remaining time to 0 also stops the frame handler.
        rules_.submitted = true;
        _left_ms = 0;
        _time_left = 0;
        _update_timer_label();
        if (you_won)
            set_status(QStringLiteral("You win — your opponent didn't ready up in time."), GREEN);
        else
            set_status(QStringLiteral("You lose — you didn't confirm your deck in time."), LIGHT_RED);
        _render();
        change_later(QLatin1String(screen::MAIN_MENU), GAME_OVER_WAIT_MS);
    });
    connect(&session_, &Session::opponent_left, this, [this] {
        set_status(QStringLiteral("The opponent left."));
        change_later(QLatin1String(screen::MAIN_MENU));
    });
    connect(&session_, &Session::opponent_disconnected, this, [this] {
        set_status(QStringLiteral("Opponent disconnected — waiting for them to reconnect…"), AMBER);
    });
    connect(&session_, &Session::opponent_reconnected, this,
            [this] { set_status(QStringLiteral("Opponent reconnected."), GREEN); });

    // Counts down in whole milliseconds and stops at 0. Running out does nothing here beyond the
    // label: the end of the match comes through game_over.
    on_frame([this](qint64 ms) {
        if (!rules_.request() || _left_ms <= 0)
            return;
        _left_ms = std::max<qint64>(0, _left_ms - ms);
        _time_left = double(_left_ms) / 1000.0;
        _update_timer_label();
    });
    // Called directly as well, because the request may already be waiting in the chain before this
    // screen connects to the signal.
    _init_from_request();
    watch_disconnect();
}

// The order matters: the rules take the request first, then the selectors and tiles are built from
// them, and _render() comes last because new tiles carry no counts yet.
void Sideboard::_init_from_request() {
    rules_.take(chain_.waiting_sideboard());
    if (!rules_.request()) {
        set_status(QStringLiteral("No sideboard request — returning to the menu."));
        // The pools are empty now, so this removes the tiles of an earlier request and _render()
        // turns the confirm button off.
        _build_tiles();
        _render();
        change_later(QLatin1String(screen::MAIN_MENU));
        return;
    }
    set_status(QString());
    // A negative timeout is treated as 0, and with 0 the frame handler never starts counting. 90
    // seconds become 90000 ms.
    _left_ms = std::max<qint64>(0, rules_.request()->timeout_seconds) * 1000;
    _time_left = double(_left_ms) / 1000.0;
    _update_timer_label();
    // Filled once only: the rules keep their hero options and the choice across requests, so a
    // second filling would list each hero twice.
    if (rules_.has_hero_select() && hero_select_->count() == 0) {
        // Adding the first item to an empty combo box changes its current index, which would call
        // select_hero() and _render() before the tiles of this request exist.
        const QSignalBlocker block(hero_select_);
        for (const auto& h : rules_.hero_options())
            hero_select_->addItem(h.klass.isEmpty() ? h.name : QStringLiteral("%1 (%2)").arg(h.name, h.klass));
        hero_select_->setCurrentIndex(rules_.selected_hero());
        hero_caption_->show();
        hero_select_->show();
    }
    {
        // Unlike the heroes, the start items belong to one request and are filled anew. Blocked
        // because clear() and the first addItem() both change the current index.
        const QSignalBlocker block(start_select_);
        start_select_->clear();
        if (rules_.offers_start_item()) {
            start_select_->addItem(QStringLiteral("None (no arena item)"));
            for (const auto& item : rules_.start_items())
                start_select_->addItem(item.label);
        }
        start_row_->setVisible(rules_.offers_start_item());
    }
    _update_header();
    _build_tiles();
    _render();
}

// Needs a request; it is called only after _init_from_request() has checked for one.
void Sideboard::_update_header() {
    const auto& r = *rules_.request();
    const QString turn = r.you_go_first ? QStringLiteral("ON THE PLAY (you go first)")
                                        : QStringLiteral("ON THE DRAW (you go second)");
    if (r.sealed)
        header_->setText(QStringLiteral("Sealed deck building — %1 cards opened   ·   %2").arg(rules_.pool_total()).arg(turn));
    else
        header_->setText(QStringLiteral("Sideboard — %1  vs  %2 (%3)   ·   %4")
                             .arg(text(r.hero), text(r.opponent), text(r.opponent_hero), turn));
}

// Rounds up, so "0:00" appears only when the time is really over: 0.4 gives 0:01 and 64.2 gives
// 1:05. Negative times count as 0.
QString Sideboard::timer_text(double time_left) {
    const qint64 s = qint64(std::ceil(std::max(0.0, time_left)));
    return QStringLiteral("⏱ %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Works on the unrounded time: 60 is green, 59.9 already amber, and red is left for 0 and below.
QColor Sideboard::timer_colour(double time_left) {
    return time_left >= 60 ? GREEN : time_left > 0 ? AMBER : RED;
}

void Sideboard::_update_timer_label() {
    // A request without a positive timeout shows no countdown at all, instead of a red 0:00.
    if (!rules_.request() || rules_.request()->timeout_seconds <= 0) {
        countdown_->clear();
        return;
    }
    countdown_->setText(timer_text(_time_left));
    set_colour(countdown_, timer_colour(_time_left));
}

// Looks up by reference first. The card back used for a missing image is cached too, so a card
// that has none is not looked up again at every rebuild.
QImage Sideboard::_tex_for(const com::CardInfo& card) {
    const QString ref = text(card.ref);
    const auto it = _tex_cache.constFind(ref);
    if (it != _tex_cache.constEnd())
        return *it;
    QImage img = card.image_path.empty() ? QImage() : images_.image(card.image_path);
    if (img.isNull())
        img = _back;
    _tex_cache.insert(ref, img);
    return img;
}

SideboardTile* Sideboard::make_tile(const SideboardRules::Card& card, bool arena, QWidget* parent) {
    const QString ref = text(card->ref);
    QString tip = arena ? QStringLiteral("%1 — %2").arg(text(card->name), SideboardRules::kind(*card)) : text(card->name);
    const bool foil = rules_.is_foil(ref);
    if (foil)
        tip += QStringLiteral("  (Premium Foil)");
    // The prefix keeps the ids of the two areas apart, so a press on an arena tile can't be
    // completed by a release on a deck tile with the same reference.
    auto* tile = new SideboardTile((arena ? QStringLiteral("arena:") : QStringLiteral("deck:")) + ref, _tex_for(*card),
                                   foil, tip, parent);
    // The handlers hold the card by shared pointer, so it lives as long as the tile's connections,
    // even after rules_ has replaced its pools.
    connect(tile, &SideboardTile::pressed, this,
            [this, tile, card, arena](Qt::MouseButton b, QPoint g) { _on_tile_press(tile, card, arena, b, g); });
    connect(tile, &SideboardTile::released, this,
            [this, tile, card, arena](Qt::MouseButton b, QPoint g) { _on_tile_release(tile, card, arena, b, g); });
    connect(tile, &SideboardTile::minus_clicked, this, [this, card, arena] {
        if (rules_.submitted)
            return;
        if (arena)
            rules_.unequip(*card);
        else
            rules_.bump(text(card->ref), -1);
        _render();
    });
    return tile;
}

// Replaces every tile but keeps the scroll position of the deck. The tiles are made in the order
// of arena_cards_ and deck_cards_, and _render() relies on that to pair them by index.
void Sideboard::_build_tiles() {
    const int scroll = deck_scroll_->verticalScrollBar()->value();
    for (auto* list : {&arena_tiles_, &deck_tiles_})
        for (SideboardTile* t : *list) {
            // deleteLater() leaves the old tile alive until control is back in the event loop;
            // hiding it takes it out of sight and out of the layout's space until then.
            t->hide();
            t->deleteLater();
        }
    arena_tiles_.clear();
    deck_tiles_.clear();
    // Copies, not references into rules_: they keep matching the tiles if the rules take another
    // request before the next rebuild.
    arena_cards_ = rules_.arena_pool();
    deck_cards_ = rules_.deck_pool();
    for (const auto& card : arena_cards_) {
        auto* t = make_tile(card, true, arena_scroll_->widget());
        arena_row_->insertWidget(arena_row_->count() - 1, t);
        arena_tiles_.push_back(t);
    }
    for (const auto& card : deck_cards_) {
        auto* t = make_tile(card, false, deck_scroll_->widget());
        deck_flow_->addWidget(t);
        deck_tiles_.push_back(t);
    }
    // The bar's range follows the new tiles only once they are laid out, and setting the value now
    // could cut it to an outdated range. The guarded pointer covers the screen being destroyed
    // before the deferred call runs.
    QPointer<QScrollBar> bar = deck_scroll_->verticalScrollBar();
    loop_.defer([bar, scroll] {
        if (bar)
            bar->setValue(scroll);
    });
}

// Only updates existing tiles and never rebuilds them, so a tile's own click handler can call it
// and the tile stays valid.
void Sideboard::_render() {
    for (size_t i = 0; i < arena_tiles_.size(); ++i) {
        const auto& card = *arena_cards_[i];
        const QString ref = text(card.ref);
        const qint64 count = rules_.equipped(ref), max = rules_.quantity(ref);
        const QString kind = SideboardRules::kind(card);
        // With several copies the badge counts them, as in "×1/2 weapon 1H". A single copy shows
        // just its kind, with a tick once equipped, as in "✔ Head".
        const QString badge = max > 1 ? QStringLiteral("×%1/%2 ").arg(count).arg(max) + kind
                              : count > 0 ? QStringLiteral("✔ ") + kind
                                          : kind;
        // Three looks: full for equipped, paler for what could still be equipped, grey for what
        // the rules refuse now, for example a second helmet or a weapon without a free zone.
        if (count > 0)
            arena_tiles_[i]->set_state(count, badge, WHITE, 1.0);
        else if (rules_.can_equip(card))
            arena_tiles_[i]->set_state(count, badge, WHITE, 0.6);
        else
            arena_tiles_[i]->set_state(count, badge, rgb(0.5, 0.5, 0.5), 0.5);
        arena_tiles_[i]->setVisible(rules_.legal_with_hero(card));
    }
    for (size_t i = 0; i < deck_tiles_.size(); ++i) {
        const auto& card = *deck_cards_[i];
        const QString ref = text(card.ref);
        const qint64 count = rules_.deck_count(ref), max = rules_.quantity(ref);
        deck_tiles_[i]->set_state(count, QStringLiteral("×%1 / %2").arg(count).arg(max), WHITE, count > 0 ? 1.0 : 0.5);
        const bool legal = rules_.legal_with_hero(card);
        // isVisibleTo() asks about the tile relative to its container, so the comparison also
        // holds while the screen itself is not shown; isVisible() would then be false for every
        // tile.
        if (deck_tiles_[i]->isVisibleTo(deck_scroll_->widget()) != legal)
            deck_tiles_[i]->setVisible(legal);
    }
    const qint64 total = rules_.deck_total(), min = rules_.min_deck(), max = rules_.max_deck();
    const qint64 zones = rules_.weapon_zones_used();
    // Equal limits leave a single allowed size, so the text says so: "Deck 58/60 (exactly 60)".
    if (max > 0 && max == min)
        counter_->setText(QStringLiteral("Deck %1/%2 (exactly %3) · weapon zones %4/%5")
                              .arg(total).arg(min).arg(min).arg(zones).arg(SideboardRules::WEAPON_ZONES));
    else
        counter_->setText(QStringLiteral("Deck %1/%2 · weapon zones %3/%4")
                              .arg(total).arg(min).arg(zones).arg(SideboardRules::WEAPON_ZONES));
    const bool valid = rules_.request() && rules_.valid();
    set_colour(counter_, valid ? LIGHT_GREEN : LIGHT_RED);
    confirm_->setEnabled(!rules_.submitted && valid);
    // The selectors show the rules' choice, the one that is sent, and are locked while a
    // choice is out.
    {
        // Setting the index would otherwise signal a change and run _render() again from within
        // itself.
        const QSignalBlocker block(hero_select_);
        if (hero_select_->count() > 0)
            hero_select_->setCurrentIndex(rules_.selected_hero());
        hero_select_->setEnabled(!rules_.submitted);
    }
    {
        const QSignalBlocker block(start_select_);
        if (start_select_->count() > 0)
            start_select_->setCurrentIndex(rules_.selected_start_item() + 1);
        start_select_->setEnabled(!rules_.submitted);
    }
}

// Both limits must hold. A press held too long or moved too far, such as a drag, changes nothing.
bool Sideboard::_is_tap(QPoint global) const {
    const QPoint d = global - _tap_pos;
    return loop_.now_ms() - _tap_time <= _TAP_MAX_MS && std::hypot(d.x(), d.y()) <= _TAP_MOVE_MAX;
}

// The right button acts at once on the press. The left one is only remembered here and acts on
// release, when it is known whether it was a tap.
void Sideboard::_on_tile_press(SideboardTile* tile, const SideboardRules::Card& card, bool arena, Qt::MouseButton b,
                               QPoint global) {
    if (rules_.submitted)
        return;
    if (b == Qt::RightButton) {
        if (arena)
            rules_.unequip(*card);
        else
            rules_.bump(text(card->ref), -1);
        _render();
    } else if (b == Qt::LeftButton) {
        _tap_id = tile->id();
        _tap_time = loop_.now_ms();
        _tap_pos = global;
    }
}

void Sideboard::_on_tile_release(SideboardTile* tile, const SideboardRules::Card& card, bool arena, Qt::MouseButton b,
                                 QPoint global) {
    // The release counts only for the tile that took the last left press, and not if the selection
    // was sent in between.
    if (rules_.submitted || b != Qt::LeftButton || _tap_id != tile->id())
        return;
    if (_is_tap(global)) {
        if (arena)
            rules_.equip(*card);
        else
            rules_.bump(text(card->ref), 1);
        _render();
    }
    // Forgotten whether it was a tap or not, so one press adds at most one card.
    _tap_id.clear();
}

// Checks again what the button's enabled state already expresses, so no call can send twice or
// send an invalid selection.
void Sideboard::_on_submit() {
    if (rules_.submitted || !rules_.request() || !rules_.valid())
        return;
    const auto p = rules_.payload();
    if (!session_.send_sideboard_choice(p.match_id, p.arena_refs, p.deck_cards, p.hero_ref, p.dash_start_item)) {
        // Nothing went out: the selection stays editable and can be confirmed again.
        set_status(QLatin1String(NOT_CONNECTED), LIGHT_RED);
        return;
    }
    // Reached only once the send has succeeded: the chain is told that this match's step is
    // answered, and then the edits are locked. Locking earlier would leave the screen stuck after
    // a failed send.
    chain_.answered(PregameStep::SIDEBOARD, p.match_id);
    rules_.submitted = true;
    set_status(QStringLiteral("Selection sent — waiting for the opponent…"), WHITE);
    _render();
}

// Tests the scroll area before its tiles, because a tile scrolled out of view still counts as
// visible to Qt and its rectangle may lie over other widgets. Once the point is inside one area,
// the other is not searched.
CardTile* Sideboard::_cell_under(QPoint global) const {
    const std::pair<QScrollArea*, const std::vector<SideboardTile*>*> areas[] = {{arena_scroll_, &arena_tiles_},
                                                                                  {deck_scroll_, &deck_tiles_}};
    for (const auto& [area, tiles] : areas) {
        if (!area || !area->isVisible() || !QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).contains(global))
            continue;
        for (SideboardTile* t : *tiles)
            if (t->isVisible() && QRect(t->mapToGlobal(QPoint(0, 0)), t->size()).contains(global))
                return t->copy_at(global);
        return nullptr;
    }
    return nullptr;
}

} // namespace kestrune
