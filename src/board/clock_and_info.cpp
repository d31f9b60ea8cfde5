// The chess clock column, the three info lines and the card preview's dwell and hold.
#include "board/board_rules.h"
#include "board/game_board.h"
#include "board/info_lines.h"
#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "platform/frame_loop.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {

namespace rules = board_rules;

// Overwrites the local countdown with the snapshot's times, so any drift that _tick_clock built up
// lasts only until the next snapshot.
void GameBoard::_sync_clock(const com::GameState& gs) {
    if (!_clock_vb)
        return;
    if (!gs.clock_enabled) {
        _clock_vb->hide();
        // Seat -1 is what makes _tick_clock return early, so nothing is counted down while the
        // clock is off.
        _clock_running_seat = -1;
        return;
    }
    _clock_vb->show();
    _clock_vb->raise();
    _clock_running_seat = gs.clock_running_seat < 0 ? -1 : gs.clock_running_seat;
    // Emptied first, so a seat that this snapshot doesn't carry reads as 0.0 in
    // _refresh_clock_labels instead of keeping an old time.
    _clock_ms.clear();
    const qint64 me = rules::my_seat(&gs);
    if (me >= 0)
        _clock_ms.insert(me, double(gs.clock_you_ms));
    const auto opponents = KESTRUNE_LIVE(gs, opponents);
    for (const auto& o : opponents)
        if (o)
            _clock_ms.insert(o->seat, double(o->clock_ms));
    if (_clock_labels.empty()) {
        // Made once, for the seats of the first clocked snapshot; as many as the table draws.
        std::vector<qint64> seats;
        // The cap applies to opponents alone. The own seat is appended after them, so the column
        // can hold MAX_SEATS + 1 labels.
        for (const auto& o : opponents)
            if (o && seats.size() < size_t(table::MAX_SEATS))
                seats.push_back(o->seat);
        if (me >= 0)
            seats.push_back(me);
        for (qint64 seat : seats) {
            QLabel* l = new QLabel(_clock_vb);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignCenter);
            QFont f = l->font();
            f.setPixelSize(34);
            l->setFont(f);
            // With no offset and a blur of 6 the shadow spreads evenly, giving the text a dark
            // rim. The label owns the effect once it is set.
            auto* outline = new QGraphicsDropShadowEffect(l);
            outline->setOffset(0);
            outline->setBlurRadius(6);
            outline->setColor(Qt::black);
            l->setGraphicsEffect(outline);
            l->setProperty("seat", seat);
            _clock_vb->layout()->addWidget(l);
            _clock_labels.emplace_back(seat, l);
        }
        // Needed only in the snapshot that creates the labels, because the column has just grown
        // from empty.
        layout_controls();
    }
    _refresh_clock_labels();
}

void GameBoard::_tick_clock(double delta) {
    if (_replay_mode || !_state || _state->over || _clock_running_seat < 0)
        return;
    auto it = _clock_ms.find(_clock_running_seat);
    if (it != _clock_ms.end())
        *it = std::max(0.0, *it - delta * 1000.0);
    _refresh_clock_labels();
}

void GameBoard::_refresh_clock_labels() {
    const qint64 me = rules::my_seat(_state.get());
    for (const auto& [seat, label] : _clock_labels) {
        const double ms = _clock_ms.value(seat, 0.0);
        const QString text = QStringLiteral("%1 %2  %3")
                                 .arg(seat == me ? QStringLiteral("★") : QStringLiteral("●"),
                                      info_lines::seat_name(_state.get(), seat), info_lines::fmt_clock(ms));
        // This runs every frame while a clock is running, so the text is set only when the
        // formatted time or name has changed.
        if (label->text() != text)
            label->setText(text);
        const QColor c = info_lines::clock_color(ms, seat == _clock_running_seat);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    }
}

// Dereferences _state without a check, so it may be called only once a snapshot is held.
void GameBoard::_update_info() {
    const auto opponents = KESTRUNE_LIVE(*_state, opponents);
    QStringList lines;
    QStringList extra;
    constexpr int EXTRA_NAMES_MAX = 12;
    for (size_t i = 0; i < opponents.size(); ++i) {
        if (!opponents[i])
            continue;
        // The index counts empty entries too, so an empty one among the first MAX_SEATS uses up
        // its place and no later opponent moves into it.
        if (int(i) < table::MAX_SEATS)
            lines << info_lines::opponent_line(*opponents[i]);
        else if (extra.size() < EXTRA_NAMES_MAX)
            extra << info_lines::shown_name(opponents[i]->username);
    }
    // Seats beyond the drawn ones are named on one line, not given a line each.
    if (opponents.size() > size_t(table::MAX_SEATS)) {
        QString more = QStringLiteral("Also at the table: ") + extra.join(QStringLiteral(", "));
        // With 15 opponents beyond the drawn ones, all present, 12 are named and the line ends in
        // "and 3 more".
        const qsizetype unnamed = qsizetype(opponents.size()) - table::MAX_SEATS - extra.size();
        if (unnamed > 0)
            more += QStringLiteral(" and %1 more").arg(unnamed);
        lines << more;
    }
    opponent_label_->setText(lines.join(QLatin1Char('\n')));
    turn_label_->setText(info_lines::turn_line(*_state));
    // Without an own seat in the snapshot the label keeps its former text.
    if (_state->you)
        you_label_->setText(info_lines::you_line(*_state));
}

// Gives the card the preview may open for, or null while a card is dragged, the result or vision
// window is up, or the pointer is off the viewport.
CardNode* GameBoard::preview_candidate() const {
    // The board's pointer position is stale while a window, menu or control has the pointer.
    if (card_being_dragged || game_over_panel_->isVisible() || vision_backdrop_->isVisible() ||
        !viewport()->underMouse())
        return nullptr;
    // Called without a point, the raycast uses the pointer's board position.
    return raycast_check_for_card();
}

void GameBoard::_process(double delta) {
    CardManager::_process(delta);
    _tick_clock(delta);
    if (!preview_)
        return;
    // A hovered window texture takes precedence: while there is one, no card under the pointer is
    // considered.
    const bool window = !_hovered_window_tex.isNull();
    CardNode* card = window ? nullptr : preview_candidate();
    if (preview_->is_previewing()) {
        // The preview stays while the pointer stays on what it was opened for.
        const bool same = preview_has_source_ && (window ? preview_window_key_ == _hovered_window_tex.cacheKey()
                                                         : (preview_card_ && card == preview_card_.data()));
        // Closing also clears the dwell, and the frame ends here, so the next target starts its
        // wait from nothing on a later frame.
        if (!same)
            _hide_preview();
        return;
    }
    const void* key = window ? static_cast<const void*>(&_hovered_window_tex) : card;
    const QPointF pointer = QPointF(mapFromGlobal(QCursor::pos()));
    const double delay = is_touch() ? PreviewDwell::TOUCH_DELAY : 0.0;
    // Past this point `card` is used unchecked when no window texture is hovered, so step() must
    // not return true for a null key.
    if (!dwell_.step(key, pointer, delta, delay))
        return;
    if (window) {
        _show_preview_tex(_hovered_window_tex, false, nullptr, _hovered_window_tex.cacheKey(), {});
        return;
    }
    // A card's own preview texture wins over the one it shows on the board.
    const QImage image = !card->tags.preview_texture.isNull() ? card->tags.preview_texture : card->texture();
    // A card back is never enlarged.
    if (image.isNull() || deps_.images.is_back(image))
        return;
    _show_preview_tex(image, card->tags.foil, card, 0, card->tags.owner_name);
}

void GameBoard::_show_preview_tex(const QImage& image, bool foil, CardNode* card, qint64 window_key,
                                  const QString& caption) {
    if (image.isNull())
        return;
    dwell_.clear();
    preview_card_ = card;
    preview_window_key_ = window_key;
    // A window key of 0 means no window. With neither card nor window the preview has no source,
    // and _process closes it on its next run.
    preview_has_source_ = card || window_key != 0;
    preview_->open(image, caption, foil);
}

// Forgets the source even when there is no preview widget, and can be called when nothing is open.
void GameBoard::_hide_preview() {
    dwell_.clear();
    preview_card_ = nullptr;
    preview_window_key_ = 0;
    preview_has_source_ = false;
    if (preview_)
        preview_->close();
}

} // namespace kestrune
