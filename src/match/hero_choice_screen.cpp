/*
 * Leads the player from closed boosters to a hero choice. The constructor takes the waiting
 * request from the chain once and builds either the hero buttons or the row of boosters. Each
 * opening in _open_pack advances _next_pack, which decides the enabled booster, the count in the
 * status line and the moment the heroes appear. A click on a hero goes through _choose to the
 * session and then marks the step as answered in the chain. Opened tiles gather in tiles_, where
 * the preview finds the one under the pointer.
 */
#include "match/hero_choice_screen.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "shell/session.h"
#include "ui/dark_palette.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/pregame_chain.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// Columns of a booster's wrapping row in a view `width` pixels wide.
int columns_for(int width) { return std::max(1, (width - 12) / (HeroChoice::TILE_W + 6)); }

} // namespace

HeroChoice::HeroChoice(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain,
                       const Settings& settings, CardImages& images, QWidget* parent)
    : PregameScreen(loop, screens, session, chain, parent), images_(images) {
    _back = images_.back();
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    // Without a request the constructor stops early, so scroll_, preview_ and the other widget
    // pointers stay null and no session signal is connected.
    const auto request = request_ = chain_.waiting_hero_choice();
    if (!request) {
        show_no_pending_match(column);
        return;
    }
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    set_font_px(title_, 36);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(make_status(this));

    pack_row_ = new QWidget(this);
    pack_row_->setObjectName(QStringLiteral("pack_row"));
    pack_layout_ = new QHBoxLayout(pack_row_);
    column->addWidget(pack_row_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("packs_scroll"));
    scroll_->setWidgetResizable(true);
    auto* opened = new QWidget(scroll_);
    sections_ = new QVBoxLayout(opened);
    // The stretch stays the last item of sections_; _open_pack inserts in front of it, which keeps
    // the opened boosters at the top and in opening order.
    sections_->addStretch(1);
    scroll_->setWidget(opened);
    column->addWidget(scroll_, 1);

    hero_column_ = new QVBoxLayout();
    column->addLayout(hero_column_);
    add_back_to_menu(column);

    preview_ = new CardPreview(this, loop_, settings);
    preview_->setup(scroll_, [this](QPoint g) { return _cell_under(g); });

    _packs = request->packs();
    // The cut falls on this screen's own list. With 70 boosters, 64 are offered, and the heroes
    // appear once those 64 are open.
    if (qsizetype(_packs.size()) > MAX_PACKS)
        _packs.resize(size_t(MAX_PACKS));
    if (_packs.empty()) {
        title_->setText(request->current_hero_ref.empty() ? QStringLiteral("Choose your hero")
                                                         : QStringLiteral("Change your hero?"));
        pack_row_->hide();
        _build_hero_buttons(request);
    } else {
        title_->setText(QStringLiteral("Open your boosters"));
        _build_pack_backs();
    }

    // The heroes stay offered when the opponent leaves: the server may still take the choice.
    connect(&session_, &Session::opponent_left, this,
            [this] { end_match(QStringLiteral("Your opponent left."), STATUS_NOTICE); });
    // The flag is needed besides the loop because the hero buttons may not exist yet: boosters can
    // still be opened after the match is over, and _open_pack then disables the heroes it builds.
    watch_game_over([this] {
        match_over_ = true;
        for (QPushButton* b : hero_buttons_)
            b->setEnabled(false);
    });
    // Comes last because it may report a lost connection at once. That needs the status line and
    // the menu button, and its text must replace the progress text set above.
    watch_disconnect();
}

// Counts from _next_pack: with 3 boosters and 1 open, 2 are left. When none is left the text is
// emptied.
void HeroChoice::_refresh_open_status() {
    const qsizetype left = qsizetype(_packs.size()) - _next_pack;
    set_progress(left > 0 ? QStringLiteral("Click a booster to open it — %1 left. Your hero is chosen once everything is open.")
                              .arg(left)
                        : QString());
}

// Rebuilds the whole row from _next_pack, so that index must be up to date before the call.
void HeroChoice::_build_pack_backs() {
    _refresh_open_status();
    while (QLayoutItem* item = pack_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion is deferred because this can run inside the click of one of these very
            // buttons, by way of _open_pack. Hiding takes the old button off the screen meanwhile.
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller; the closing stretch is an item without
        // a widget and is freed here too.
        delete item;
    }
    const QPixmap back = images_.scaled(_back, QSize(TILE_W, TILE_H));
    for (qsizetype i = 0; i < qsizetype(_packs.size()); ++i) {
        auto* b = new QPushButton(pack_row_);
        b->setObjectName(QStringLiteral("pack_button"));
        b->setFixedSize(TILE_W, TILE_H);
        b->setIcon(QIcon(back));
        b->setIconSize(QSize(TILE_W - 12, TILE_H - 12)); // within the button's frame in any style
        b->setToolTip(QStringLiteral("Booster %1").arg(i + 1));
        // Boosters open strictly in order: one button is enabled at a time, and _open_pack checks
        // the index again.
        b->setEnabled(i == _next_pack);
        connect(b, &QPushButton::clicked, this, [this, i] { _open_pack(i); });
        pack_layout_->addWidget(b);
    }
    pack_layout_->addStretch(1);
}

// Looks a picture up by the card's ref and remembers the result. A failed lookup is remembered as
// the card back, so later copies of that card do not ask the image cache again.
QImage HeroChoice::_tex_for(const com::CardInfo& card) {
    const QString ref = text(card.ref);
    const auto it = _tex_cache.constFind(ref);
    if (it != _tex_cache.constEnd())
        return *it;
    // The name is checked as a plain file name by the image cache; anything else is the back.
    QImage img = ref.isEmpty() ? QImage() : images_.image(ref + QStringLiteral(".png"));
    if (img.isNull())
        img = _back;
    _tex_cache.insert(ref, img);
    return img;
}

// Adds the booster's cards as a new section, then moves _next_pack on and shows either the
// remaining boosters or the heroes.
void HeroChoice::_open_pack(qsizetype i) {
    if (i != _next_pack || i >= qsizetype(_packs.size()))
        return;
    const auto& pack = _packs[size_t(i)];
    auto* section = new QWidget(scroll_->widget());
    section->setObjectName(QStringLiteral("pack_section"));
    auto* v = new QVBoxLayout(section);
    QLabel* caption = plain_label(section);
    caption->setText(QStringLiteral("Booster %1").arg(i + 1));
    v->addWidget(caption);
    auto* grid = new QGridLayout();
    v->addLayout(grid);
    // A view 800 pixels wide gives (800 - 12) / 124 = 6 columns, so card 8, counted from 0, lands
    // in row 1, column 2. The count is at least 1, which keeps the divisions below valid, and it
    // is fixed at opening: a later resize does not rearrange the section.
    const int cols = columns_for(scroll_->viewport()->width());
    const auto cards = pack->cards();
    for (qsizetype c = 0; c < std::min(qsizetype(cards.size()), MAX_PACK_CARDS); ++c) {
        const auto& card = *cards[size_t(c)];
        // foil_index counts from 0 like c; a value outside the shown cards marks none as foil.
        const bool foil = c == pack->foil_index;
        auto* cell = new QWidget(section);
        cell->setObjectName(QStringLiteral("card_cell"));
        cell->setFixedSize(TILE_W, TILE_H);
        cell->setToolTip(plain_tooltip(text(card.name) + (foil ? QStringLiteral("  (Premium Foil)") : QString())));
        auto* tile = new CardTile(cell);
        tile->set_image(_tex_for(card));
        tile->set_foil(foil);
        tiles_.push_back(tile);
        grid->addWidget(cell, int(c / cols), int(c % cols));
    }
    sections_->insertWidget(sections_->count() - 1, section);
    // Must precede _build_pack_backs, which reads it for the number left and for the button to
    // enable.
    ++_next_pack;
    if (_next_pack >= qsizetype(_packs.size())) {
        pack_row_->hide();
        set_progress(QStringLiteral("Your card-pool is open — now pick the hero you will play."));
        _build_hero_buttons(request_);
        if (match_over_)
            for (QPushButton* b : hero_buttons_)
                b->setEnabled(false);
    } else {
        _build_pack_backs();
    }
}

// The getters count from 1 while i and the sizes count from 0, hence i + 1. The name and class
// lists may be shorter than the options: a missing name falls back to the ref, a missing class to
// nothing.
QString HeroChoice::hero_label(const com::HeroChoiceRequest& r, qsizetype i) {
    const QString ref = text(r.get_hero_options(i + 1));
    const QString name = i < r.hero_option_names_size() ? text(r.get_hero_option_names(i + 1)) : ref;
    const QString klass = i < r.hero_option_classes_size() ? text(r.get_hero_option_classes(i + 1)) : QString();
    const bool current = ref == text(r.current_hero_ref);
    // One arg call with three texts fills the places in a single pass, so a "%2" inside a name is
    // not taken for a place.
    return QStringLiteral("%1 — %2%3").arg(name, klass, current ? QStringLiteral("  ★ current") : QString());
}

void HeroChoice::_build_hero_buttons(const std::shared_ptr<com::HeroChoiceRequest>& request) {
    for (QPushButton* b : hero_buttons_) {
        b->hide();
        b->deleteLater();
    }
    hero_buttons_.clear();
    if (!request)
        return;
    for (qsizetype i = 0; i < std::min(request->hero_options_size(), MAX_HEROES); ++i) {
        auto* b = new QPushButton(button_text(hero_label(*request, i)), this);
        b->setObjectName(QStringLiteral("hero_button"));
        set_font_px(b, 22);
        // The id and the ref are copied into the click handler, so a button keeps answering the
        // match it was built for.
        const qint64 match_id = request->match_id;
        const QString ref = text(request->get_hero_options(i + 1));
        connect(b, &QPushButton::clicked, this, [this, match_id, ref] { _choose(match_id, ref); });
        hero_column_->addWidget(b);
        hero_buttons_.push_back(b);
    }
}

// Sending comes first. If it fails, the buttons stay enabled for another try and the chain still
// counts the step as open; after success they are disabled, so no second choice can be clicked.
void HeroChoice::_choose(qint64 match_id, const QString& hero_ref) {
    if (!session_.send_hero_choice(match_id, hero_ref)) {
        set_status(QLatin1String(NOT_CONNECTED));
        return;
    }
    chain_.answered(PregameStep::HERO_CHOICE, match_id);
    // Uses set_status, not set_progress, since a hero can still be chosen after the opponent left,
    // when progress texts are held back.
    set_status(QStringLiteral("Hero locked in — waiting for your opponent…"));
    for (QPushButton* b : hero_buttons_)
        b->setEnabled(false);
}

CardTile* HeroChoice::_cell_under(QPoint global) const {
    if (!scroll_ || !scroll_->isVisible())
        return nullptr;
    // Tiles scrolled out of view still have a global position, so a point outside the scroll area
    // is refused before they are searched.
    if (!QRect(scroll_->mapToGlobal(QPoint(0, 0)), scroll_->size()).contains(global))
        return nullptr;
    for (CardTile* t : tiles_)
        if (t->isVisible() && QRect(t->mapToGlobal(QPoint(0, 0)), t->size()).contains(global))
            return t->image().isNull() ? nullptr : t;
    return nullptr;
}

} // namespace kestrune
