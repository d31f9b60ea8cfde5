/*
 * Runs the deck screen as two views in one widget, a list of stored decks and an editor, of which
 * one is hidden at a time. Edits go into `rules_`, then palette, deck panel and count line are
 * redrawn from it and the deck is kept as unsaved, both in the session and in a file. The kept
 * copy goes when the player cancels or a save is accepted, and otherwise can be opened again.
 * Catalog and deck list arrive as session signals in either order, so what needs both waits for
 * the second. Saving is asynchronous: `saving_`, `lost_` and `save_when_connected_` carry it
 * across a lost connection.
 */
#include "decks/decks_screen.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "decks/card_palette.h"
#include "decks/deck_panel.h"
#include "decks/import_dialog.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

namespace kestrune {

namespace {

using decks::DeckRules;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// An invalid colour clears the style sheet, so the widget goes back to the colour it inherits.
void set_colour(QWidget* w, const QColor& c) {
    w->setStyleSheet(c.isValid() ? colour_style(c) : QString());
}

// These arrays run parallel by index: position i here is also `dropdowns_[i]`, the i-th filter
// field set by the handler and the i-th list of choices. A new entry or a changed order has to be
// made in all of them.
constexpr std::array<const char*, 4> FILTER_NAMES = {"filter_class", "filter_type", "filter_subtype", "filter_keyword"};
constexpr std::array<const char*, 4> FILTER_ALL = {"All classes", "All types", "All subtypes", "All keywords"};
constexpr std::array<const char*, 4> NUM_CAPTIONS = {"Cost", "Pitch", "Power", "Defense"};
constexpr std::array<const char*, 4> NUM_NAMES = {"cost", "pitch", "power", "defense"};
// Paired by index with `PaletteFilters::OPERATORS`. Index 2, "=", is the one chosen when the
// fields are built and whenever the filters are rebuilt.
constexpr std::array<const char*, 5> OP_SIGNS = {"≤", "<", "=", ">", "≥"};

} // namespace

// ---- PitchHistogram ----

PitchHistogram::PitchHistogram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pitch_histogram"));
    setMinimumHeight(decks::HIST_H + 34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const std::array<const char*, 3> letters = {"R", "Y", "B"};
    const std::array<QColor, 3> colours = {QColor::fromRgbF(0.86f, 0.26f, 0.24f), QColor::fromRgbF(0.92f, 0.82f, 0.32f),
                                           QColor::fromRgbF(0.36f, 0.56f, 0.96f)};
    for (int i = 0; i < 3; ++i) {
        auto* col = new QVBoxLayout();
        col->setSpacing(2);
        // The stretch takes the free height above, so the three bars stand on one base line and
        // grow upwards.
        col->addStretch(1);
        auto* count = new QLabel(QStringLiteral("0"), this);
        count->setObjectName(QStringLiteral("pitch_count_%1").arg(QLatin1String(letters[size_t(i)])));
        count->setAlignment(Qt::AlignHCenter);
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("pitch_bar_%1").arg(QLatin1String(letters[size_t(i)])));
        bar->setFixedSize(26, 2);
        // A plain widget paints its palette's window colour only with this set; without it the bar
        // would not show its colour.
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, colours[size_t(i)]);
        bar->setPalette(pal);
        auto* letter = new QLabel(QLatin1String(letters[size_t(i)]), this);
        letter->setAlignment(Qt::AlignHCenter);
        col->addWidget(count, 0, Qt::AlignHCenter);
        col->addWidget(bar, 0, Qt::AlignHCenter);
        col->addWidget(letter, 0, Qt::AlignHCenter);
        row->addLayout(col);
        counts_[size_t(i)] = count;
        bars_[size_t(i)] = bar;
    }
}

void PitchHistogram::set_counts(const std::array<qint64, 3>& counts) {
    // The 1 keeps the scale above zero for a deck with no pitched cards, where all three counts
    // are 0.
    const qint64 most = std::max({counts[0], counts[1], counts[2], qint64(1)});
    for (size_t i = 0; i < 3; ++i) {
        counts_[i]->setText(QString::number(counts[i]));
        bars_[i]->setFixedHeight(decks::pitch_bar_height(counts[i], most));
    }
}

// ---- Decks ----

Decks::Decks(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings, CardImages& images,
             QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session), images_(images), unsaved_file_(data_dir()) {
    setObjectName(QStringLiteral("decks_screen"));
    back_ = images_.back();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0); // each view keeps the social corner clear its own way
    _build_list_view(root);
    _build_editor_view(root);
    // `editor_showing` reads this hidden state, and several handlers do nothing while it is set,
    // so the screen starts in the list.
    editor_view_->hide();
    hero_menu_ = new QMenu(this);
    hero_menu_->setObjectName(QStringLiteral("hero_menu"));
    connect(hero_menu_, &QMenu::triggered, this, [this](QAction* action) {
        const int i = action->data().toInt();
        // The action carries an index into `heroes()`, and the catalog may have been replaced
        // while the menu was open, so the index is checked again before use.
        if (i < 0 || size_t(i) >= rules_.heroes().size())
            return;
        rules_.new_deck(qs(rules_.heroes()[size_t(i)]->name));
        // The name goes in before `_enter_editor`, which ends by keeping the deck under the name
        // in this field.
        name_field_->setText(QStringLiteral("New deck"));
        _enter_editor();
    });

    // Comes after `_build_editor_view`, which creates the palette handed over here.
    preview_ = new CardPreview(this, loop_, settings);
    preview_->setup(palette_, [this](QPoint g) { return _cell_under(g); });

    // Without an open session the screen stops here: no session signal is connected and nothing is
    // requested, so the offline line stays.
    if (!session_.is_session_open()) {
        _set_status(QString::fromUtf8(OFFLINE));
        return;
    }
    connect(&session_, &Session::decks_received, this, &Decks::_on_decks);
    // A deck left unsaved (the connection lost, the screen left) comes back in the editor.
    reopen_unsaved_ = session_.unsaved_deck() != nullptr;
    // The deck to reopen was only noted above; it is opened here because the editor's palette and
    // rules need the catalog.
    connect(&session_, &Session::collection_received, this, [this](const CardInfoList& cards) {
        rules_.set_catalog(cards);
        // Cleared only while it still says loading, so a message set in the meantime survives.
        if (status_->text() == QString::fromUtf8(LOADING))
            status_->clear();
        // The exchange lets this happen once, so a later catalog does not put an old deck over the
        // one being edited.
        if (std::exchange(reopen_unsaved_, false) && session_.unsaved_deck()) {
            // A reference of its own keeps the deck alive while `_open_stored` reads it, since
            // that call ends by giving the session a new unsaved deck.
            const std::shared_ptr<com::Deck> kept = session_.unsaved_deck();
            _open_stored(*kept);
        }
        // Runs after the reopening above: if that opened the editor, the copy in the file is not
        // offered on top of it.
        _offer_kept_new_deck();
    });
    connect(&session_, &Session::save_deck_result, this,
            [this](bool ok, const QString& error, qint64) { _on_save_result(ok, error); });
    connect(&session_, &Session::disconnected, this, &Decks::_on_connection_lost);
    connect(&session_, &Session::connected, this, &Decks::_on_connected);
    connect(&session_, &Session::connection_failed, this, &Decks::_on_connection_failed);
    _set_status(QString::fromUtf8(LOADING));
    // Requested only after the signals are connected, so no answer can be missed.
    session_.get_collection();
    session_.get_decks();
}

Decks::~Decks() = default;

// Asks whether the view itself was hidden, not whether it is on screen, so the answer is right
// even before the whole screen is shown.
bool Decks::editor_showing() const { return !editor_view_->isHidden(); }

void Decks::_build_list_view(QVBoxLayout* root) {
    list_view_ = new QWidget(this);
    list_view_->setObjectName(QStringLiteral("list_view"));
    auto* column = new QVBoxLayout(list_view_);
    keep_clear_of_social_corner(column);
    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("My decks"), list_view_);
    set_font_px(title, 24);
    top->addWidget(title, 1);
    auto* new_deck = named_button(list_view_, QStringLiteral("New deck"), "new_deck_button");
    auto* import = named_button(list_view_, QStringLiteral("Import"), "import_button");
    auto* back = named_button(list_view_, QStringLiteral("Back"), "back_button");
    top->addWidget(new_deck);
    top->addWidget(import);
    top->addWidget(back);
    column->addLayout(top);
    status_ = line_label(list_view_);
    status_->setWordWrap(true);
    status_->setObjectName(QStringLiteral("status_label"));
    column->addWidget(status_);
    auto* scroll = new QScrollArea(list_view_);
    scroll->setObjectName(QStringLiteral("deck_list"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    rows_ = new QWidget(scroll);
    rows_layout_ = new QVBoxLayout(rows_);
    // The stretch keeps the rows at the top and must stay the last item: `_rebuild_rows` clears
    // all but one item and inserts the new rows before it.
    rows_layout_->addStretch(1);
    scroll->setWidget(rows_);
    column->addWidget(scroll, 1);
    root->addWidget(list_view_);

    connect(new_deck, &QPushButton::clicked, this, &Decks::_on_new_deck);
    connect(import, &QPushButton::clicked, this, &Decks::_open_import_dialog);
    connect(back, &QPushButton::clicked, this, [this] { screens_.change_to_deferred(QLatin1String(screen::MAIN_MENU)); });
}

void Decks::_build_editor_view(QVBoxLayout* root) {
    editor_view_ = new QWidget(this);
    editor_view_->setObjectName(QStringLiteral("editor_view"));
    auto* column = new QVBoxLayout(editor_view_);

    auto* top = new QHBoxLayout();
    name_field_ = new QLineEdit(editor_view_);
    name_field_->setObjectName(QStringLiteral("name_field"));
    name_field_->setPlaceholderText(QStringLiteral("Deck name"));
    name_field_->setMinimumWidth(160);
    top->addWidget(name_field_);
    hero_label_ = line_label(editor_view_);
    hero_label_->setWordWrap(true);
    hero_label_->setObjectName(QStringLiteral("hero_label"));
    hero_label_->setWordWrap(true); // a long hero name takes a second line on a small window
    top->addWidget(hero_label_, 1);
    count_label_ = plain_label(editor_view_);
    count_label_->setObjectName(QStringLiteral("count_label"));
    top->addWidget(count_label_, 1);
    histogram_ = new PitchHistogram(editor_view_);
    top->addWidget(histogram_);
    auto* export_button = named_button(editor_view_, QStringLiteral("Export"), "export_button");
    auto* save = named_button(editor_view_, QStringLiteral("Save"), "save_button");
    auto* cancel = named_button(editor_view_, QStringLiteral("Cancel"), "cancel_button");
    top->addWidget(export_button);
    top->addWidget(save);
    top->addWidget(cancel);
    // The bar is as tall as the pitch histogram: the corner fits at its end.
    keep_corner_in_top_bar(top, column->contentsMargins());
    column->addLayout(top);

    edit_status_ = line_label(editor_view_);
    edit_status_->setWordWrap(true);
    edit_status_->setObjectName(QStringLiteral("edit_status"));
    column->addWidget(edit_status_);

    search_ = new QLineEdit(editor_view_);
    search_->setObjectName(QStringLiteral("search_field"));
    search_->setPlaceholderText(QStringLiteral("Search a card…"));
    column->addWidget(search_);

    auto* filters = new QHBoxLayout();
    for (size_t i = 0; i < 4; ++i) {
        auto* box = new QComboBox(editor_view_);
        box->setObjectName(QLatin1String(FILTER_NAMES[i]));
        filters->addWidget(box);
        dropdowns_[i] = box;
        // `activated` fires for the player's choice only, not when the code sets an index.
        connect(box, &QComboBox::activated, this, [this, i](int index) {
            // Index 0 is the "All …" entry, which stands for an empty value and so for no filter.
            QString value = index > 0 ? dropdowns_[i]->itemData(index).toString() : QString();
            QString* targets[] = {&filters_._filter_class, &filters_._filter_type, &filters_._filter_subtype,
                                  &filters_._filter_keyword};
            *targets[i] = value;
            _render_palette();
        });
    }
    sort_button_ = named_button(editor_view_, QStringLiteral("Sort: A→Z"), "sort_button");
    filters->addWidget(sort_button_);
    filters->addStretch(1);
    column->addLayout(filters);

    auto* numbers = new QHBoxLayout();
    for (size_t i = 0; i < 4; ++i) {
        numbers->addWidget(new QLabel(QLatin1String(NUM_CAPTIONS[i]), editor_view_));
        auto* ops = new QComboBox(editor_view_);
        ops->setObjectName(QStringLiteral("op_%1").arg(QLatin1String(NUM_NAMES[i])));
        // The sign is only what is shown; the filter gets the operator stored as the item's data.
        for (size_t k = 0; k < OP_SIGNS.size(); ++k)
            ops->addItem(QString::fromUtf8(OP_SIGNS[k]), QLatin1String(decks::PaletteFilters::OPERATORS[k]));
        ops->setCurrentIndex(2);
        auto* value = new QLineEdit(editor_view_);
        value->setObjectName(QStringLiteral("value_%1").arg(QLatin1String(NUM_NAMES[i])));
        value->setFixedWidth(48);
        value->setPlaceholderText(QStringLiteral("–"));
        numbers->addWidget(ops);
        numbers->addWidget(value);
        comparators_[i] = ops;
        values_[i] = value;
        connect(ops, &QComboBox::activated, this, [this, i](int index) {
            filters_._num[i].op = comparators_[i]->itemData(index).toString();
            _render_palette();
        });
        // `textChanged` also fires when code clears the field, which is why `_rebuild_filters`
        // blocks it there.
        connect(value, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            filters_._num[i].target = decks::PaletteFilters::parse_target(text);
            _render_palette();
        });
    }
    numbers->addStretch(1);
    column->addLayout(numbers);

    split_ = new QSplitter(Qt::Vertical, editor_view_);
    split_->setObjectName(QStringLiteral("editor_split"));
    palette_ = new CardPalette(
        rules_, images_, [this](const com::CardInfo& c) { return _tex_for(c); }, [this] { return loop_.now_ms(); },
        split_);
    split_->addWidget(palette_);
    auto* deck_box = new QWidget(split_);
    auto* deck_column = new QVBoxLayout(deck_box);
    deck_column->setContentsMargins(0, 0, 0, 0);
    deck_column->addWidget(new QLabel(QStringLiteral("Deck"), deck_box));
    deck_scroll_ = new QScrollArea(deck_box);
    deck_scroll_->setObjectName(QStringLiteral("deck_scroll"));
    deck_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    deck_scroll_->setWidgetResizable(true);
    // Leaves room for one full stack: a tile of 134 and two offsets of 13 make 160, and 40 more
    // gives 200.
    deck_scroll_->setMinimumHeight(_CardStack::DECK_TILE_H + 2 * _CardStack::STACK_DY + 40);
    // The screen itself is passed as the ghost's host. A child is clipped to its parent, so a
    // ghost inside the scroll area could not be dragged out of it.
    deck_panel_ = new DeckPanel(
        rules_, images_, [this](const com::CardInfo& c) { return _tex_for(c); }, this, deck_scroll_);
    deck_scroll_->setWidget(deck_panel_);
    deck_column->addWidget(deck_scroll_, 1);
    split_->addWidget(deck_box);
    // The factors share out height gained or lost on a resize, 3 to 2; the first sizes are set in
    // `_enter_editor`.
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 2);
    column->addWidget(split_, 1);
    root->addWidget(editor_view_);

    connect(search_, &QLineEdit::textChanged, this, [this] { _render_palette(); });
    connect(sort_button_, &QPushButton::clicked, this, [this] {
        // Palette and deck panel share this order, so both are redrawn. The deck itself has not
        // changed, so nothing is kept.
        rules_._sort_by_pitch = !rules_._sort_by_pitch;
        sort_button_->setText(rules_._sort_by_pitch ? QStringLiteral("Sort: Pitch") : QStringLiteral("Sort: A→Z"));
        _render_palette();
        _render_deck_panel();
    });
    // The limits are applied in `_bump`, so the step may change less than asked or nothing; the
    // redraw shows whatever the rules hold afterwards.
    connect(palette_, &CardPalette::bump, this, [this](const QString& ref, int step) {
        rules_._bump(ref, step);
        _redraw();
    });
    connect(deck_panel_, &DeckPanel::changed, this, [this] { _redraw(); });
    connect(deck_panel_, &DeckPanel::drag_started, this, [this] { preview_->close(); });
    connect(export_button, &QPushButton::clicked, this, &Decks::_on_export_pressed);
    connect(save, &QPushButton::clicked, this, &Decks::_on_save_deck);
    connect(cancel, &QPushButton::clicked, this, &Decks::_on_cancel);
    // `textEdited` fires for typing only. Where code sets the name, `_enter_editor` follows and
    // keeps the deck itself.
    connect(name_field_, &QLineEdit::textEdited, this, [this] { _keep_unsaved(); });
}

// ---- The deck list ----

// Status lines are ours; an outside part in them comes isolated (see _on_save_result).
void Decks::_set_status(const QString& text) { status_->setText(cut_text(text, MAX_STATUS)); }

void Decks::_set_edit_status(const QString& text, const QColor& colour) {
    edit_status_->setText(cut_text(text, MAX_STATUS));
    set_colour(edit_status_, colour);
}

void Decks::_on_decks(const DeckList& decks) {
    _decks.clear();
    for (const auto& d : decks) {
        // Null entries are skipped and do not use up a place, so the cap counts decks that can
        // really be shown.
        if (int(_decks.size()) >= MAX_DECK_ROWS)
            break;
        if (d)
            _decks.push_back(d);
    }
    // Set for an empty list too: this tells a player who has no decks from a list that has not
    // come yet, and only the former gets the "No decks yet" line.
    decks_pushed_ = true;
    _rebuild_rows();
    _offer_kept_new_deck();
}

// Called when the catalog arrives and when the deck list arrives, and gets past the first check
// only once both are there.
void Decks::_offer_kept_new_deck() {
    if (kept_new_deck_checked_ || rules_.catalog_empty() || !decks_pushed_)
        return;
    // Set before the other checks, so the kept deck is considered once per screen even if it is
    // turned down below. Otherwise the next deck list could open the editor unasked.
    kept_new_deck_checked_ = true;
    if (editor_showing())
        return;
    const std::shared_ptr<com::Deck> kept = unsaved_file_.kept(session_.username());
    // Only a deck without an id, one never stored, is offered here. A kept edit of a stored deck
    // waits until `_edit_listed` opens that deck.
    if (!kept || kept->deck_id != 0)
        return;
    // Saved after all (its answer came while no editor was open): nothing to offer.
    for (const auto& d : _decks) {
        // The stored deck has an id and the kept one has 0, so the comparison uses a copy with its
        // id set to 0.
        com::Deck as_new = *d;
        as_new.deck_id = 0;
        if (decks::same_edit(as_new, *kept)) {
            unsaved_file_.drop();
            return;
        }
    }
    _open_stored(*kept);
    // Comes after `_open_stored`, because entering the editor clears this line.
    _set_edit_status(QString::fromUtf8(RESTORED), STATUS_NOTICE);
}

// Opens a deck from the list, but a kept edit with the same id comes first when it differs from
// the listed deck, so unsaved changes are not lost by pressing Edit.
void Decks::_edit_listed(const com::Deck& deck) {
    const std::shared_ptr<com::Deck> kept = unsaved_file_.kept(session_.username());
    if (kept && kept->deck_id == deck.deck_id && deck.deck_id != 0) {
        if (!decks::same_edit(*kept, deck)) {
            _open_stored(*kept);
            _set_edit_status(QString::fromUtf8(RESTORED), STATUS_NOTICE);
            return;
        }
        unsaved_file_.drop(); // the list holds it already: it was saved
    }
    _open_stored(deck);
}

// Both copies must go. The session's would be reopened by the next screen that is built, and the
// file's would be offered by `_offer_kept_new_deck` or `_edit_listed`.
void Decks::_forget_unsaved() {
    session_.forget_unsaved_deck();
    unsaved_file_.drop();
}

void Decks::_rebuild_rows() {
    // Stops at one item, the stretch at the end.
    while (rows_layout_->count() > 1) {
        QLayoutItem* item = rows_layout_->takeAt(0);
        if (QWidget* w = item->widget()) {
            // `deleteLater` waits for the event loop, so the old row is hidden at once; otherwise
            // it would show along with the new ones for a moment.
            w->hide();
            w->deleteLater();
        }
        // `takeAt` hands the layout item over to the caller, and deleting it does not delete the
        // widget.
        delete item;
    }
    int at = 0;
    if (_decks.empty() && decks_pushed_) {
        auto* none = new QLabel(QStringLiteral("No decks yet. Create one!"), rows_);
        none->setObjectName(QStringLiteral("no_decks"));
        rows_layout_->insertWidget(at++, none);
    }
    for (const auto& deck : _decks) {
        auto* row = new QWidget(rows_);
        row->setObjectName(QStringLiteral("deck_row"));
        auto* h = new QHBoxLayout(row);
        // Each name keeps its own direction inside its place, the row's columns left-aligned.
        auto* name = line_label(row);
        name->setWordWrap(true);
        name->setObjectName(QStringLiteral("deck_name"));
        name->setText(isolated(deck->name, MAX_STATUS));
        h->addWidget(name, 2);
        if (!deck->hero.empty()) {
            auto* hero = line_label(row);
            hero->setWordWrap(true);
            hero->setObjectName(QStringLiteral("deck_hero"));
            hero->setText(isolated(deck->hero, MAX_STATUS));
            h->addWidget(hero, 2);
        }
        // `quantity` already includes the inventory copies, so the number shown is the whole pool.
        // The sum stops at `MAX_QUANTITY` instead of overflowing.
        qint64 total = 0;
        for (qsizetype i = 0; i < deck->cards_size(); ++i) {
            if (const auto& c = deck->_cards[size_t(i)])
                total = decks::add_quantity(total, c->quantity);
        }
        auto* count = new QLabel(QStringLiteral("%1 cards").arg(total), row);
        count->setObjectName(QStringLiteral("deck_count"));
        h->addWidget(count, 1);
        auto* edit = named_button(row, QStringLiteral("Edit"), "edit_button");
        auto* del = named_button(row, QStringLiteral("Delete"), "delete_button");
        h->addWidget(edit);
        h->addWidget(del);
        // The buttons do not keep the deck alive. Once its list has been replaced, `lock` can give
        // null and the click does nothing; while it succeeds, the deck lives until the handler
        // ends, even if `_decks` changes meanwhile.
        std::weak_ptr<com::Deck> weak = deck;
        connect(edit, &QPushButton::clicked, this, [this, weak] {
            if (auto d = weak.lock())
                _edit_listed(*d);
        });
        connect(del, &QPushButton::clicked, this, [this, weak] {
            if (auto d = weak.lock())
                _confirm_delete(*d);
        });
        rows_layout_->insertWidget(at++, row);
    }
}

void Decks::_on_new_deck() {
    // The heroes come from the catalog, so before it arrives there is nothing to choose from.
    if (rules_.heroes().empty()) {
        _set_status(QString::fromUtf8(NOT_LOADED));
        return;
    }
    hero_menu_->clear();
    const size_t n = std::min(rules_.heroes().size(), size_t(MAX_HEROES));
    for (size_t i = 0; i < n; ++i) {
        QAction* a = hero_menu_->addAction(button_text(qs(rules_.heroes()[i]->name)));
        a->setData(int(i));
    }
    // Returns at once; the choice arrives through the `triggered` handler connected in the
    // constructor.
    hero_menu_->popup(QCursor::pos());
}

// Rules and name are filled first, since `_enter_editor` draws from the one and keeps the deck
// with both.
void Decks::_open_stored(const com::Deck& deck) {
    rules_.open_deck(deck);
    name_field_->setText(qs(deck.name));
    _enter_editor();
}

void Decks::_confirm_delete(const com::Deck& deck) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Delete deck"),
                                QStringLiteral("Delete deck \"%1\"?").arg(isolated(deck.name, MAX_STATUS)),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("delete_dialog"));
    // Enter keeps the deck: deleting takes a deliberate OK.
    box->setDefaultButton(QMessageBox::Cancel);
    // Otherwise the box could take markup in a deck's name for formatting.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the id is captured: the box does not block, and the deck may be gone by the time it is
    // answered.
    const qint64 id = deck.deck_id;
    connect(box, &QMessageBox::accepted, this, [this, id] {
        // Only a failed request is reported here. The row stays until a new deck list arrives,
        // since the rows are rebuilt from that alone.
        if (!session_.delete_deck(id))
            _set_status(QString::fromUtf8(NOT_CONNECTED));
    });
    box->open();
}

// ---- The editor ----

void Decks::_enter_editor() {
    // The common last step of every way into the editor: new, stored, restored and imported decks.
    // Callers fill the rules and the name field before it and set their own status line after it,
    // because the line is cleared here.
    hero_label_->setText(QStringLiteral("Hero: %1").arg(cut_text(rules_.hero_tag(), MAX_STATUS)));
    _set_edit_status(QString(), QColor());
    {
        // Blocked so that clearing the search does not draw the palette with the filters of the
        // last deck.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    list_view_->hide();
    // The view has to be shown before `_keep_unsaved` at the end, which does nothing while the
    // editor is hidden.
    editor_view_->show();
    if (!split_sized_) {
        // The palette takes three fifths of the height at first; the player moves the divider.
        split_->setSizes({3000, 2000});
        // Done once, so the divider stays where the player left it when another deck is opened.
        split_sized_ = true;
    }
    // Must come before the palette is drawn, which uses the filters reset here.
    _rebuild_filters();
    _render_palette();
    _render_deck_panel();
    // A deck entered is shown from its top, not where the last one was left scrolled.
    deck_scroll_->verticalScrollBar()->setValue(0);
    _keep_unsaved();
}

void Decks::_show_list() {
    preview_->close();
    editor_view_->hide();
    list_view_->show();
}

void Decks::_rebuild_filters() {
    // Filter values and the fields showing them are reset in one go; if only one side were reset,
    // the palette would be filtered by something the player cannot see.
    filters_.reset();
    const decks::PaletteFilters::Choices choices = decks::PaletteFilters::collect_choices(rules_);
    const std::array<const QStringList*, 4> lists = {&choices.classes, &choices.types, &choices.subtypes,
                                                     &choices.keywords};
    for (size_t i = 0; i < 4; ++i) {
        QComboBox* box = dropdowns_[i];
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(QLatin1String(FILTER_ALL[i]));
        for (const QString& v : *lists[i]) {
            // The count includes the "All …" entry, so up to `MAX_CHOICES` values fit: with a cap
            // of 2, the third value finds a count of 3 and stops.
            if (box->count() > MAX_CHOICES)
                break;
            // The item shows the text after `outside_text`, but carries the unchanged value as its
            // data, and that is what the filter gets.
            box->addItem(outside_text(v, MAX_STATUS), v);
        }
        box->setCurrentIndex(0);
        // With nothing but the "All …" entry there is nothing to choose, so the box is hidden.
        box->setVisible(box->count() > 1);
        const QSignalBlocker block_op(comparators_[i]);
        comparators_[i]->setCurrentIndex(2);
        // Without the blocker each cleared number field would draw the palette again, up to four
        // times before `_enter_editor` draws it anyway.
        const QSignalBlocker block_value(values_[i]);
        values_[i]->clear();
    }
}

void Decks::_render_palette() {
    // The palette points into the catalog it was drawn from; that catalog is kept alive until
    // the next drawing, since a new one may arrive in between (and is shown only then).
    CardInfoList drawn_from = rules_.catalog();
    palette_->set_cards(filters_.palette(rules_, search_->text()));
    // Replaced only after `set_cards`, so the old catalog is let go once the palette no longer
    // shows cards from it.
    palette_catalog_ = std::move(drawn_from);
}

void Decks::_render_deck_panel() {
    deck_panel_->render();
    const decks::CountLine c = rules_.count_line();
    count_label_->setText(c.line.text);
    set_colour(count_label_, c.line.colour);
    histogram_->set_counts(rules_.pitch_counts());
}

// For changes to the copies. A new sort order needs only the two drawings, and a typed name needs
// only `_keep_unsaved`.
void Decks::_redraw() {
    _render_palette();
    _render_deck_panel();
    _keep_unsaved();
}

void Decks::_keep_unsaved() {
    // With the editor hidden, the rules still hold the last deck; keeping it then would bring back
    // a deck just saved or cancelled as unsaved.
    if (!editor_showing())
        return;
    // A new object each time, so whoever still holds an earlier kept deck does not see it change.
    auto deck = std::make_shared<com::Deck>();
    deck->deck_id = qint64(rules_._edit_deck_id);
    deck->name = name_field_->text().toStdString();
    deck->hero = rules_._hero.toStdString();
    for (const decks::DeckEntry& e : rules_.entries()) {
        auto card = deck->add_cards();
        // The key goes into `ref` even when it was a card name. `open_deck` prefers `ref`, so the
        // same key comes back; `quantity` is the total including the inventory, as `open_deck`
        // reads it.
        card->ref = e.key.toStdString();
        card->quantity = e.total;
        card->inventory_quantity = e.inventory;
    }
    // A failed write is only logged; the session still gets its copy below, so the deck can come
    // back while the session object lives.
    if (!unsaved_file_.keep(session_.username(), *deck))
        qWarning("The unsaved deck could not be kept in %s", qPrintable(unsaved_file_.path()));
    // Last, because the move gives `deck` away.
    session_.keep_unsaved_deck(std::move(deck));
}

void Decks::_on_cancel() {
    _forget_unsaved();
    saving_ = false;
    // Left set, this would send whatever deck is in the editor at the next connection, though the
    // player gave up the save it was meant for.
    save_when_connected_ = false;
    _show_list();
}

void Decks::_on_save_deck() {
    // Kept before anything is sent, so the deck outlives a connection lost halfway.
    _keep_unsaved();
    // Taken only after a connection this screen saw break. `_on_connected` then calls this method
    // again, and `_on_connection_failed` gives the wait up.
    if (lost_ && !session_.is_session_open()) {
        // The deck waits in the editor while the session comes back, then goes out.
        save_when_connected_ = true;
        _set_edit_status(QString::fromUtf8(RECONNECTING), QColor());
        session_.reconnect();
        return;
    }
    std::vector<DeckCardEntry> cards;
    for (const decks::DeckEntry& e : rules_.entries())
        cards.push_back({e.key, e.total, e.inventory});
    // In the ground's own text colour, readable whatever the palette.
    _set_edit_status(QString::fromUtf8(SAVING), QColor());
    // Id 0 goes out for a deck that was never stored. True only means that an answer is to be
    // waited for; the result comes in `_on_save_result`. False is reported at once.
    saving_ = session_.save_deck(qint64(rules_._edit_deck_id), decks::save_name(name_field_->text()), rules_._hero,
                                 cards, rules_._is_blitz_deck());
    if (!saving_)
        _set_edit_status(QString::fromUtf8(NOT_CONNECTED), DeckRules::LIGHT_RED);
}

void Decks::_on_save_result(bool ok, const QString& error) {
    // After a cancel the answer finds the editor hidden and is ignored.
    if (!editor_showing())
        return;
    saving_ = false;
    if (ok) {
        // Only an accepted save drops the kept copies. After a rejection the editor stays open
        // with the deck, and the copies stay too.
        _forget_unsaved();
        _set_edit_status(QString(), QColor());
        _show_list();
        return;
    }
    _set_edit_status(QStringLiteral("Deck rejected: %1").arg(isolated(error, MAX_STATUS)), DeckRules::LIGHT_RED);
}

void Decks::_on_connection_lost() {
    // Noted even while the list is showing, so a save pressed later in the editor knows it has to
    // reconnect.
    lost_ = true;
    if (!editor_showing())
        return;
    _keep_unsaved();
    // Only a save under way or waiting gets the message; a player who is merely editing is not
    // disturbed. The flag found set is cleared in the same step.
    if (std::exchange(saving_, false) || std::exchange(save_when_connected_, false))
        _set_edit_status(QString::fromUtf8(CONNECTION_LOST), DeckRules::LIGHT_RED);
}

void Decks::_on_connected() {
    // Cleared before the save is repeated, so `_on_save_deck` goes on to send instead of waiting
    // again.
    lost_ = false;
    if (std::exchange(save_when_connected_, false) && editor_showing())
        _on_save_deck();
}

void Decks::_on_connection_failed() {
    // Gives the waiting save up: a later connection will not send the deck until Save is pressed
    // again. A failure with no save waiting shows nothing here.
    if (std::exchange(save_when_connected_, false) && editor_showing())
        _set_edit_status(QString::fromUtf8(CONNECTION_LOST), DeckRules::LIGHT_RED);
}

void Decks::_open_import_dialog() {
    // An import turns card names into catalog records, so it is refused until there is a catalog.
    if (rules_.catalog_empty()) {
        _set_status(DeckRules::CATALOG_LOADING);
        return;
    }
    // Built at first use and then reused, so the signal is connected once; connecting at every
    // opening would run the import several times per press.
    if (!import_dialog_) {
        import_dialog_ = new ImportDialog(this);
        connect(import_dialog_, &ImportDialog::import_pressed, this, &Decks::_on_import_pressed);
    }
    import_dialog_->open_empty();
}

void Decks::_on_import_pressed() {
    const decks::ImportResult result = rules_.import_decklist(import_dialog_->text());
    // On failure the dialog stays open with its text and shows the reason, and the deck in the
    // rules is as it was.
    if (!result.ok) {
        import_dialog_->set_status(result.status);
        return;
    }
    // Set before `_enter_editor`, which keeps the imported deck under this name.
    name_field_->setText(result.deck_name);
    import_dialog_->hide();
    _enter_editor();
    // Follows `_enter_editor`, which clears the line; set earlier, the note on lines not taken
    // would be lost.
    if (!result.edit_status.text.isEmpty())
        _set_edit_status(result.edit_status.text, result.edit_status.colour);
}

void Decks::_on_export_pressed() {
    const decks::StatusLine line = rules_.export_to_clipboard(name_field_->text());
    _set_edit_status(line.text, line.colour);
}

// ---- Images and the card preview ----

QImage Decks::_tex_for(const com::CardInfo& card) const {
    // The shared cache keeps each file decoded once under the file's own name, so cards that
    // have no reference still each show their own image.
    if (!card.image_path.empty()) {
        // A null image falls through to the card back, as does a card without a path.
        const QImage img = images_.image(card.image_path);
        if (!img.isNull())
            return img;
    }
    return back_;
}

CardTile* Decks::_cell_under(QPoint global) const {
    if (!editor_showing())
        return nullptr;
    // The viewport is tested before the tiles. Tiles scrolled out of view still have a position,
    // which can lie under other parts of the screen, and would otherwise be found there.
    if (palette_->viewport()->rect().contains(palette_->viewport()->mapFromGlobal(global)))
        return palette_->tile_at(global);
    if (deck_scroll_->viewport()->rect().contains(deck_scroll_->viewport()->mapFromGlobal(global)))
        return deck_panel_->cell_under(global);
    return nullptr;
}

} // namespace kestrune
