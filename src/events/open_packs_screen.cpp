/*
 * Lets the player request a number of boosters of one set and turn them over one by one. A press
 * clears the old results and sends the request, the reply adds one section with a face-down tile
 * per booster, and a left click on that tile replaces it with the cards. request_ holds the state
 * of the request and decides when Open is enabled, what the status says and how many boosters of a
 * reply are shown. sections_ owns the order of the boosters on screen, while tiles_ lists the
 * face-up tiles of all sections for the card preview.
 */
#include "events/open_packs_screen.h"

#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "events/event_widgets.h"
#include "events/pack_tile.h"
#include "shell/settings.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/social_corner.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestrune {

OpenPacks::OpenPacks(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings,
                     CardImages& images, QWidget* parent)
    : QWidget(parent), screens_(screens), session_(session), images_(images) {
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    QLabel* title = event_title(this, 1.6);
    title->setText(QStringLiteral("Open boosters"));
    column->addWidget(title);

    auto* form = new QHBoxLayout();
    auto* set_caption = new QLabel(QStringLiteral("Set:"), this);
    set_list_ = new QComboBox(this);
    set_list_->setObjectName(QStringLiteral("set_list"));
    set_list_->addItems(packs::SET_LABELS);
    set_caption->setBuddy(set_list_);
    auto* count_caption = new QLabel(QStringLiteral("Boosters:"), this);
    count_box_ = new QSpinBox(this);
    count_box_->setObjectName(QStringLiteral("count_box"));
    count_box_->setRange(packs::MIN_COUNT, packs::MAX_COUNT);
    count_box_->setValue(packs::MIN_COUNT);
    count_caption->setBuddy(count_box_);
    open_button_ = new QPushButton(QStringLiteral("Open"), this);
    open_button_->setObjectName(QStringLiteral("open_button"));
    open_button_->setDefault(true);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("back_button"));
    form->addWidget(set_caption);
    form->addWidget(set_list_);
    form->addSpacing(12);
    form->addWidget(count_caption);
    form->addWidget(count_box_);
    form->addSpacing(12);
    form->addWidget(open_button_);
    form->addWidget(back);
    form->addStretch(1);
    column->addLayout(form);

    status_ = plain_label(this);
    status_->setObjectName(QStringLiteral("status_label"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("results"));
    scroll_->setWidgetResizable(true);
    auto* results = new QWidget(scroll_);
    sections_layout_ = new QVBoxLayout(results);
    // This stretch stays the last item and holds the sections at the top; _pack_section() relies
    // on it when it inserts.
    sections_layout_->addStretch(1);
    scroll_->setWidget(results);
    // The viewport, not this screen, has the width the tiles must fit, so its resizes are watched
    // in eventFilter().
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);

    preview_ = new CardPreview(this, loop, settings, PREVIEW_LAYER);
    // The lambda looks through tiles_ at each call, so that list may hold only tiles that still
    // exist; _clear_sections() sees to that.
    preview_->setup(scroll_, [this](QPoint g) { return tile_under(tiles_, scroll_, g); });

    connect(open_button_, &QPushButton::clicked, this, &OpenPacks::_on_open_pressed);
    // Enter in the form opens, as the button would (and not while a request is out).
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            // The shortcut does not go through the button, so the button's disabled state has to
            // be tested here.
            if (open_button_->isEnabled())
                _on_open_pressed();
        });
    }
    connect(back, &QPushButton::clicked, this,
            [this] { screens_.change_from(this, QLatin1String(screen::MAIN_MENU)); });
    connect(&session_, &Session::boosters_opened, this, &OpenPacks::_on_boosters_opened);
    connect(&session_, &Session::disconnected, this, [this] {
        request_.disconnected();
        _show_request_state();
    });
    set_list_->setFocus();
}

// Copies the state of request_ to the widgets. It has to follow every change of request_, or the
// button and the status show the state before.
void OpenPacks::_show_request_state() {
    open_button_->setEnabled(request_.open_enabled());
    status_->setText(request_.status());
}

void OpenPacks::_on_open_pressed() {
    // request_ decides whether this press may send. Old boosters are cleared only then, so a
    // refused press leaves them on screen.
    if (request_.press(session_.is_session_open()) == OpenRequest::Press::SEND) {
        _clear_sections();
        if (!session_.send_open_boosters(packs::selected_set(set_list_->currentIndex()),
                                         packs::bounded_count(count_box_->value())))
            request_.send_failed();
    }
    _show_request_state();
}

void OpenPacks::_on_boosters_opened(const BoosterPackList& packs) {
    // The reply may show fewer boosters than it holds; request_ sets the number.
    const qsizetype shown = request_.reply(qsizetype(packs.size()));
    _show_request_state();
    for (qsizetype i = 0; i < shown; ++i)
        if (packs[size_t(i)])
            _pack_section(packs[size_t(i)], i + 1);
}

// Adds one closed booster. The cards stay in s.pack and get their tiles only when it is opened, so
// unopened boosters load no card images.
void OpenPacks::_pack_section(const std::shared_ptr<com::BoosterPack>& pack, qsizetype number) {
    Section s;
    s.pack = pack;
    s.number = number;
    s.box = new QWidget(scroll_->widget());
    s.box->setObjectName(QStringLiteral("pack_section"));
    auto* v = new QVBoxLayout(s.box);
    s.header = plain_label(s.box);
    s.header->setObjectName(QStringLiteral("pack_header"));
    // The header is made without a card count until the booster is opened.
    s.header->setText(packs::section_header(number, 0, false));
    v->addWidget(s.header);
    s.grid = new QGridLayout();
    s.grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->addLayout(s.grid);
    s.face_down = new PackTile(images_.back(), false, s.box);
    s.face_down->setObjectName(QStringLiteral("face_down"));
    s.face_down->setCursor(Qt::PointingHandCursor);
    s.face_down->setToolTip(QStringLiteral("Click to open"));
    s.grid->addWidget(s.face_down, 0, 0);
    // The section gets this index when it is pushed below. The lambda keeps the index and not a
    // reference, since adding more sections may move the earlier ones in memory.
    const size_t index = sections_.size();
    connect(s.face_down, &PackTile::pressed, this, [this, index](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            _reveal_pack(index);
    });
    // Inserts before the closing stretch: with two sections the layout holds three items, and the
    // new one goes to position 2.
    sections_layout_->insertWidget(sections_layout_->count() - 1, s.box);
    s.box->show();
    sections_.push_back(s);
}

// Opens a booster once. The revealed flag is set before anything else, so a second press on the
// same tile does not add the cards again.
void OpenPacks::_reveal_pack(size_t index) {
    if (index >= sections_.size() || sections_[index].revealed)
        return;
    Section& s = sections_[index];
    s.revealed = true;
    // The press is still being delivered to the face-down tile: it goes later.
    s.face_down->hide();
    s.face_down->deleteLater();
    s.face_down = nullptr;
    const auto cards = s.pack->cards();
    // The header gets the full number of cards, even when fewer tiles are made because of
    // MAX_PACK_CARDS.
    s.header->setText(packs::section_header(s.number, qsizetype(cards.size()), true));
    const qsizetype shown = std::min(qsizetype(cards.size()), packs::MAX_PACK_CARDS);
    for (qsizetype c = 0; c < shown; ++c) {
        const auto& card = cards[size_t(c)];
        // Each card's own mark decides its foil look; the booster's foil position is not used.
        auto* tile = new PackTile(images_.image_for(card->ref), card->foil, s.box);
        // The section needs the tile to arrange its own grid, the common list to find it under the
        // pointer. The tile itself belongs to the section's box.
        s.cards.push_back(tile);
        tiles_.push_back(tile);
    }
    // Remembered so that eventFilter() can tell whether a later resize changes the number of
    // columns.
    columns_ = tile_columns(s.grid, scroll_->viewport());
    place_tiles(s.grid, s.cards, columns_);
}

// Rearranges the tiles when the viewport's width allows another number of columns. Most resizes
// change nothing here, and the grids are then left alone.
bool OpenPacks::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scroll_->viewport() || event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    // The first section's grid stands for all of them. Without sections the old value is kept, so
    // nothing is rearranged.
    const int columns = sections_.empty() ? columns_ : tile_columns(sections_.front().grid, scroll_->viewport());
    if (columns != columns_) {
        columns_ = columns;
        for (Section& s : sections_)
            place_tiles(s.grid, s.cards, columns_);
    }
    // The event is only observed; returning true would keep the viewport from handling its own
    // resize.
    return false;
}

// Removes all boosters. The preview is closed and tiles_ emptied first, because both refer to
// tiles that go with the boxes.
void OpenPacks::_clear_sections() {
    preview_->close();
    tiles_.clear();
    for (Section& s : sections_) {
        // deleteLater() waits for the event loop, so the box is hidden at once. Its deletion takes
        // the header, the grid and the tiles with it.
        s.box->hide();
        s.box->deleteLater();
    }
    sections_.clear();
}

} // namespace kestrune
