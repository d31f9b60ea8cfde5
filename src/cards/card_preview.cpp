/*
 * Shows an enlarged card over its parent widget and turns it as the pointer moves. A preview
 * starts either from the dwell check, which polls for a tile under the pointer once setup() has
 * run, or from a direct open(); both end in _present(), which lays out and shows the widget. The
 * frame callback drives the rest: it advances the dimming, then runs the keep-open check while a
 * preview is up, or the dwell check in managed mode while none is. _hide() clears the source and
 * dwell state, so the next dwell starts from zero.
 */
#include "cards/card_preview.h"

#include "cards/card_images.h"
#include "cards/card_tile.h"
#include "platform/frame_loop.h"
#include "platform/system_info.h"
#include "shell/settings.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace kestrune {

CardPreview::CardPreview(QWidget* screen, FrameLoop& loop, const Settings& settings, int order)
    : CardPreview(screen, loop, settings, order, os_name() == QLatin1String("Android")) {}

CardPreview::CardPreview(QWidget* screen, FrameLoop& loop, const Settings& settings, int order, bool android)
    : QWidget(screen), loop_(loop), settings_(settings), order_(order), android_(android) {
    // The widget covers the whole parent, so without this it would take the mouse events meant for
    // the tiles beneath. The pointer is polled each frame instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("card_preview"));
    params_.foil_scale = 1.0;
    pointer_ = [] { return QCursor::pos(); };
    // With this default, Android never starts a dwell and closes an opened preview on the next
    // frame, so a touch source has to come in through set_pointer().
    touch_held_ = [] { return false; };
    if (screen) {
        setGeometry(screen->rect());
        screen->installEventFilter(this);
    }
    hide();
    frame_cb_ = loop_.add_frame_callback([this](qint64 ms) { _frame(ms); });
}

// The callback captures this, so it must be removed before the object goes, and the loop has to
// outlive the preview.
CardPreview::~CardPreview() { loop_.remove_frame_callback(frame_cb_); }

bool CardPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (_previewing)
            _layout();
    }
    return QWidget::eventFilter(watched, event);
}

void CardPreview::set_pointer(std::function<QPoint()> global_pos, std::function<bool()> touch_held) {
    pointer_ = std::move(global_pos);
    touch_held_ = std::move(touch_held);
}

void CardPreview::setup(QAbstractScrollArea* scroll, CellProvider cell_provider) {
    _managed = true;
    _scroll = scroll;
    _cell_provider = std::move(cell_provider);
}

QPoint CardPreview::pointer_local() const { return mapFromGlobal(pointer_()); }

QRectF CardPreview::rect_of(QWidget* w) const {
    return QRectF(QRect(mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size()));
}

int CardPreview::scroll_value() const { return _scroll ? _scroll->verticalScrollBar()->value() : 0; }

void CardPreview::_frame(qint64 ms) {
    // -1 means no fade is running. The cap at 1.0 makes the last step land exactly on ANDROID_DIM,
    // and dim_ then keeps that value until the next _present().
    if (dim_elapsed_ >= 0) {
        dim_elapsed_ += ms;
        dim_ = ANDROID_DIM * std::min(1.0, double(dim_elapsed_) / double(ANDROID_DIM_MS));
        if (dim_elapsed_ >= ANDROID_DIM_MS)
            dim_elapsed_ = -1;
        update();
    }
    if (_previewing)
        _keep_open_check();
    else if (_managed)
        _dwell_step(ms);
}

void CardPreview::_dwell_step(qint64 ms) {
    if (!_cell_provider || !_scroll)
        return;
    if (android_ && !touch_held_()) {
        _dwell_rect = nullptr;
        return;
    }
    const QPoint global = pointer_();
    CardTile* tile = _cell_provider(global);
    if (!tile || tile->image().isNull()) {
        _dwell_rect = nullptr;
        return;
    }
    const QPoint d = global - _dwell_anchor;
    // The distance is taken from where the dwell began, not from the previous frame, so slow drift
    // adds up and restarts the timer too. The first frame on a tile only sets the anchor; with the
    // desktop delay of 0 the preview therefore opens on the second frame.
    if (tile != _dwell_rect || std::hypot(d.x(), d.y()) > PREVIEW_DEADZONE) {
        _dwell_rect = tile;
        _dwell_anchor = global;
        _dwell_time = 0.0;
        return;
    }
    _dwell_time += double(ms) / 1000.0;
    const double delay = android_ ? PREVIEW_DELAY : 0.0;
    if (_dwell_time >= delay) {
        // Set before _present(), which reads the foil flag and the source rectangle from this
        // tile.
        _source_node = tile;
        _preview_scroll = scroll_value();
        _present(tile->image(), QString());
    }
}

void CardPreview::open(const QImage& image, const QString& caption, bool foil, QWidget* source) {
    if (image.isNull())
        return;
    _manual_foil = foil;
    _source_node = nullptr;
    if (source && source->isVisible())
        _source_rect = rect_of(source);
    else {
        const QPoint p = pointer_local();
        _source_rect = QRectF(p.x() - SOURCE_HALF_W, p.y() - SOURCE_HALF_H, 2 * SOURCE_HALF_W, 2 * SOURCE_HALF_H);
    }
    _present(image, caption);
}

void CardPreview::_present(const QImage& image, const QString& caption) {
    _previewing = true;
    _dwell_rect = nullptr;
    image_ = image;
    face_ = QPixmap::fromImage(image);
    const bool foil = _manual_foil || (_source_node && _source_node->property("foil").toBool());
    params_.foil_intensity = foil ? FOIL_INTENSITY : 0.0;
    params_.foil_scale = FOIL_SCALE;
    caption_ = caption;
    _layout();
    const QRectF source = _source_node ? rect_of(_source_node) : _source_rect;
    // The pointer's place in this rectangle gives the tilt. When an Android touch already lies on
    // the enlarged card, the card itself is used instead of the source; this needs card_rect_ from
    // the _layout() call above.
    _map_rect = android_ && card_rect_.contains(pointer_local()) ? card_rect_ : source;
    _tilt_for_pointer();
    dim_ = 0.0;
    dim_elapsed_ = android_ ? 0 : -1;
    show();
    raise();
    update();
}

void CardPreview::_layout() {
    const QSizeF screen(size());
    const QSizeF image(image_.size());
    const QRectF source = _source_node ? rect_of(_source_node) : _source_rect;
    // Beside its source on a desktop, and kept within the window at every tilt the pointer
    // can give it (the tilt leans the card out of its rectangle).
    const auto placement =
        android_ ? preview_layout::android(screen, image)
                 : preview_layout::keep_tilt_inside(
                       preview_layout::desktop(screen, image, source, settings_.preview_scale()), screen);
    if (image.height() <= 0)
        return;
    card_rect_ = placement.rect();
    caption_rect_ = caption_shown() ? preview_layout::caption_rect(card_rect_) : QRectF();
}

void CardPreview::_tilt_for_pointer() {
    const auto t = preview_layout::tilt(_map_rect, QPointF(pointer_local()), {params_.x_rot, params_.y_rot});
    // Repaints only on a change, so a resting pointer costs no redraw.
    if (t.x_rot != params_.x_rot || t.y_rot != params_.y_rot) {
        params_.x_rot = t.x_rot;
        params_.y_rot = t.y_rot;
        update();
    }
}

// A managed preview closes once its tile is gone or hidden, or the list has scrolled. After that,
// Android closes when the touch ends, and a desktop closes when the pointer leaves _map_rect, but
// only if managed: an unmanaged one keeps its last tilt and stays until close().
void CardPreview::_keep_open_check() {
    if (_managed) {
        const bool gone = !_source_node || !_source_node->isVisible();
        if (gone || scroll_value() != _preview_scroll) {
            _hide();
            return;
        }
    }
    if (android_) {
        if (touch_held_())
            _tilt_for_pointer();
        else
            _hide();
        return;
    }
    if (_map_rect.contains(QPointF(pointer_local())))
        _tilt_for_pointer();
    else if (_managed)
        _hide();
}

CardTile* CardPreview::source() const { return _source_node.data(); }

void CardPreview::close() { _hide(); }

void CardPreview::_hide() {
    _previewing = false;
    _source_node = nullptr;
    _dwell_rect = nullptr;
    _dwell_time = 0.0;
    hide();
}

void CardPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (dim_ > 0)
        p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(dim_ * 255))));
    if (card_rect_.isEmpty() || face_.isNull())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Converted on the first paint that gets this far and shared by all previews from then on.
    static const QPixmap back = QPixmap::fromImage(CardImages::shared().back());
    paint_card(p, card_rect_, face_, back, params_);
    if (!caption_shown())
        return;
    QFont f = font();
    f.setPixelSize(40);
    QPainterPath path;
    const QFontMetricsF fm(f);
    const QString text = fm.elidedText(caption_, Qt::ElideRight, caption_rect_.width());
    const double x = caption_rect_.center().x() - fm.horizontalAdvance(text) / 2;
    // drawn text starts at its baseline, so this centres ascent and descent together: with 38 and
    // 10 the baseline sits 14 below the centre, and the text reaches 24 above and 24 below it.
    const double y = caption_rect_.center().y() + (fm.ascent() - fm.descent()) / 2;
    path.addText(QPointF(x, y), f, text);
    // The pen straddles the outline, 4 pixels to either side. Filling afterwards covers the inner
    // half; the other order would thin the letters.
    p.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.fillPath(path, QColor::fromRgbF(1.0f, 0.85f, 0.3f));
}

} // namespace kestrune
