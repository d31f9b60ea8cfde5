#include "cards/card_node.h"

#include "cards/card_images.h"
#include "platform/frame_loop.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrune {

namespace {

constexpr double SHADOW_ALPHA = 0.45;
constexpr qsizetype DECOR_PICTURES_MAX = 512;
// The shadow's soft edge, as a share of the card's width on each side.
constexpr double SHADOW_SPREAD = 0.045;

// One soft shadow for every card, drawn once and scaled by the image cache per display size.
const QImage& shadow_image() {
    static const QImage img = [] {
        const QSizeF face(CardNode::DEFAULT_W, CardNode::DEFAULT_H);
        const double grow = face.width() * SHADOW_SPREAD;
        QImage out(QSize(int(face.width() + 2 * grow), int(face.height() + 2 * grow)),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r(grow, grow, face.width(), face.height());
        const double radius = face.width() * 0.05;
        for (int i = 0; i < 3; ++i) {
            p.setBrush(QColor(0, 0, 0, int(255 * SHADOW_ALPHA / 3)));
            const double g = (i + 1) * grow / 3;
            p.drawRoundedRect(r.adjusted(-g, -g, g, g), radius + g, radius + g);
        }
        return out;
    }();
    return img;
}

QPainterPath text_path(const CardDecor::Text& t) {
    QFont font;
    font.setPixelSize(std::max(1, t.font_size));
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, t.text);
    const QRectF r = path.boundingRect();
    double x = t.box.left() - r.left();
    if (t.align & Qt::AlignHCenter)
        x = t.box.center().x() - r.center().x();
    else if (t.align & Qt::AlignRight)
        x = t.box.right() - r.right();
    double y = t.box.top() - r.top();
    if (t.align & Qt::AlignVCenter)
        y = t.box.center().y() - r.center().y();
    return path.translated(x, y);
}

} // namespace

CardNode::CardNode(FrameLoop& loop, CardImages* images, QGraphicsItem* parent)
    : QGraphicsObject(parent), loop_(loop), images_(images ? images : &CardImages::shared()) {
    update_bounds();
}

CardNode::~CardNode() = default;

void CardNode::set_texture(const QImage& image) {
    texture_ = image;
    if (!image.isNull() && image.width() > 0 && image.height() > 0)
        size_ = QSizeF(image.size());
    update_bounds();
    update();
}

void CardNode::enter_board() {
    if (entered_)
        return;
    entered_ = true;
    if (!texture_.isNull())
        size_ = QSizeF(texture_.size());
    angle_x_max = angle_x_max * std::numbers::pi / 180.0;
    angle_y_max = angle_y_max * std::numbers::pi / 180.0;
    // Every node has parameters of its own; the foil shows only when asked before entering.
    if (foil_active) {
        face_.foil_intensity = foil_intensity_value;
        face_.foil_scale = foil_scale_value;
    }
    update_bounds();
    update();
}

void CardNode::set_tilt(double x_rot, double y_rot) {
    if (face_.x_rot == x_rot && face_.y_rot == y_rot && shadow_x_rot_ == x_rot && shadow_y_rot_ == y_rot)
        return;
    face_.x_rot = shadow_x_rot_ = x_rot;
    face_.y_rot = shadow_y_rot_ = y_rot;
    update();
}

std::optional<double> CardNode::shadow_offset(double screen_x, double half_width, double max_offset) {
    if (!(half_width > 0.0))
        return std::nullopt;
    const double d = screen_x - half_width;
    const double t = std::clamp(std::abs(d / half_width), 0.0, 1.0);
    const double sign = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    return sign * max_offset * t;
}

void CardNode::set_shadow_offset(double x) {
    if (x == shadow_x_)
        return;
    shadow_x_ = x;
    update();
}

QRectF CardNode::face_rect() const {
    return QRectF(-size_.width() / 2, -size_.height() / 2, size_.width(), size_.height());
}

QRectF CardNode::hit_rect() const { return face_rect(); }

bool CardNode::hits(QPointF board_pos) const {
    return hit_enabled && scene() && hit_rect().contains(mapFromScene(board_pos));
}

void CardNode::destroy() {
    tween_destroy.stop();
    face_.dissolving = true;
    tween_destroy.start(loop_, 2000, QEasingCurve::InOutCubic, [this](double t) {
        face_.dissolve_value = Tween::lerp(1.0, 0.0, t);
        update();
    });
    const double from = shadow_opacity_;
    tween_shadow_fade_.start(loop_, 1000, QEasingCurve::Linear, [this, from](double t) {
        shadow_opacity_ = Tween::lerp(from, 0.0, t);
        update();
    });
}

void CardNode::set_decor(CardDecor decor) {
    decor_ = std::move(decor);
    decor_key_.clear();
    decor_cached_ = {};
    const bool empty = !decor_.border && decor_.badges.empty() && decor_.labels.empty();
    if (!empty) {
        // Raw numbers and the texts: cheap to build, equal exactly for equal looks. The key is
        // written in one go (a node is made for every card of every snapshot).
        constexpr qsizetype NUM = sizeof(double) / sizeof(QChar);
        qsizetype length = decor_.border ? 2 * NUM : 0;
        for (const auto* list : {&decor_.badges, &decor_.labels}) {
            length += 1;
            for (const auto& t : *list)
                length += 9 * NUM + t.text.size();
        }
        decor_key_.resize(length);
        QChar* out = decor_key_.data();
        auto num = [&out](double v) {
            std::memcpy(static_cast<void*>(out), &v, sizeof v);
            out += NUM;
        };
        if (decor_.border) {
            num(decor_.border->rgba());
            num(decor_.border_factor);
        }
        for (const auto* list : {&decor_.badges, &decor_.labels}) {
            *out++ = QChar(0xfffe);
            for (const auto& t : *list) {
                num(t.colour.rgba());
                num(t.font_size);
                num(t.outline);
                num(int(t.align));
                num(t.box.x());
                num(t.box.y());
                num(t.box.width());
                num(t.box.height());
                num(double(t.text.size()));
                std::copy(t.text.cbegin(), t.text.cend(), out);
                out += t.text.size();
            }
        }
    }
    // Bounds by look, so that the font's metrics are asked once per look.
    static QHash<QString, QRectF> bounds;
    if (empty) {
        decor_rect_ = QRectF();
    } else if (const auto it = bounds.constFind(decor_key_); it != bounds.constEnd()) {
        decor_rect_ = *it;
    } else {
        if (bounds.size() >= DECOR_PICTURES_MAX)
            bounds.clear();
        decor_rect_ = decor_bounds();
        bounds.insert(decor_key_, decor_rect_);
    }
    update_bounds();
    update();
}

void CardNode::update_bounds() {
    QRectF r = face_rect();
    // The shadow slides up to its largest offset either way and drops below the face.
    r = r.united(face_rect().translated(-std::abs(max_offset_shadow), SHADOW_DROP));
    r = r.united(face_rect().translated(std::abs(max_offset_shadow), SHADOW_DROP));
    if (!decor_rect_.isEmpty())
        r = r.united(decor_rect_);
    // The tilt's perspective can push a near corner out a little.
    r = r.adjusted(-r.width() * 0.12, -r.height() * 0.12, r.width() * 0.12, r.height() * 0.12);
    if (r != bounds_) {
        prepareGeometryChange();
        bounds_ = r;
    }
}

QRectF CardNode::boundingRect() const { return bounds_; }

QRectF CardNode::decor_bounds() const {
    QRectF r;
    if (decor_.border) {
        const double f = decor_.border_factor;
        r = QRectF(-302 * f, -413 * f, 604 * f, 826 * f);
    }
    for (const auto* list : {&decor_.badges, &decor_.labels})
        for (const auto& t : *list) {
            // The box the text is aligned in, grown by the outline and by the text's own
            // extent where it overflows the box.
            QFont font;
            font.setPixelSize(std::max(1, t.font_size));
            font.setBold(true);
            const QRectF text = QFontMetricsF(font).boundingRect(t.text);
            QRectF box = t.box;
            if (text.width() > box.width())
                box.adjust(-(text.width() - box.width()), 0, text.width() - box.width(), 0);
            if (text.height() > box.height())
                box.adjust(0, -(text.height() - box.height()), 0, text.height() - box.height());
            r = r.united(box.adjusted(-t.outline, -t.outline, t.outline, t.outline));
        }
    return r;
}

void CardNode::paint_decor(QPainter& p) const {
    auto texts = [&p](const std::vector<CardDecor::Text>& list) {
        for (const auto& t : list) {
            const QPainterPath path = text_path(t);
            if (t.outline > 0)
                p.strokePath(path, QPen(Qt::black, t.outline * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.fillPath(path, t.colour);
        }
    };
    // Badges below the border, numbers and chips above it.
    texts(decor_.badges);
    if (decor_.border) {
        const double f = decor_.border_factor;
        p.save();
        p.setPen(QPen(*decor_.border, 34 * f, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-285 * f, -396 * f, 570 * f, 792 * f));
        p.restore();
    }
    texts(decor_.labels);
}

namespace {

// A painter's transform that only scales (alike on both axes) and turns by quarter turns: the
// number of turns, or nullopt for any other transform.
std::optional<int> quarter_turns_of(const QTransform& t) {
    // Far beyond any screen, whole pixels are not worth counting (nor safe to round).
    if (t.type() > QTransform::TxRotate || !(std::abs(t.dx()) < 1e7) || !(std::abs(t.dy()) < 1e7))
        return std::nullopt;
    const double s = std::hypot(t.m11(), t.m12());
    if (!(s > 0.0) || std::abs(std::hypot(t.m21(), t.m22()) - s) > 1e-6 * s)
        return std::nullopt;
    const double turns = std::atan2(t.m12(), t.m11()) / (std::numbers::pi / 2);
    const double whole = std::round(turns);
    if (std::abs(turns - whole) > 1e-6)
        return std::nullopt;
    const int q = ((int(whole) % 4) + 4) % 4;
    const QTransform ideal = QTransform::fromScale(s, s) * QTransform().rotate(90.0 * q);
    const double tol = 1e-6 * s;
    if (std::abs(ideal.m11() - t.m11()) > tol || std::abs(ideal.m12() - t.m12()) > tol ||
        std::abs(ideal.m21() - t.m21()) > tol || std::abs(ideal.m22() - t.m22()) > tol)
        return std::nullopt;
    return q;
}

// Where an image already at its size and turn on the screen goes to cover `rect` (in the
// painter's current coordinates): its top-left corner on a whole pixel, so drawing is a copy.
QPoint on_pixel(const QTransform& device, const QRectF& rect) {
    const QPointF corner = device.mapRect(rect).topLeft();
    return QPoint(int(std::lround(corner.x())), int(std::lround(corner.y())));
}

// `area` less `hole` (which lies within it, or is empty): at most four rects.
std::vector<QRect> uncovered(const QRect& area, const QRect& hole) {
    if (hole.isEmpty())
        return {area};
    std::vector<QRect> parts;
    auto add = [&parts](const QRect& r) {
        if (!r.isEmpty())
            parts.push_back(r);
    };
    add(QRect(QPoint(area.left(), area.top()), QPoint(area.right(), hole.top() - 1)));
    add(QRect(QPoint(area.left(), hole.bottom() + 1), QPoint(area.right(), area.bottom())));
    add(QRect(QPoint(area.left(), hole.top()), QPoint(hole.left() - 1, hole.bottom())));
    add(QRect(QPoint(hole.right() + 1, hole.top()), QPoint(area.right(), hole.bottom())));
    return parts;
}

} // namespace

void CardNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    const QRectF face = face_rect();
    // The face in the display's own pixels: scaled once per size by the cache, not per paint.
    const QTransform device = p.worldTransform();
    const QSize px(std::max(1, int(std::lround(face.width() * std::hypot(device.m11(), device.m12())))),
                   std::max(1, int(std::lround(face.height() * std::hypot(device.m21(), device.m22())))));
    const QImage& source = texture_.isNull() ? images_->back() : texture_;
    const double grow = face.width() * SHADOW_SPREAD;
    const QRectF shadow_area = face.adjusted(-grow, -grow, grow, grow);
    const QSize shadow_px(std::max(1, int(std::lround(shadow_area.width() * px.width() / face.width()))),
                          std::max(1, int(std::lround(shadow_area.height() * px.height() / face.height()))));
    const double scale = std::hypot(device.m11(), device.m12());

    const bool flat = std::abs(face_.x_rot) < 1e-6 && std::abs(face_.y_rot) < 1e-6 &&
                      std::abs(shadow_x_rot_) < 1e-6 && std::abs(shadow_y_rot_) < 1e-6 && !face_.dissolving;
    const std::optional<int> turns = flat && !p.viewTransformEnabled() ? quarter_turns_of(device) : std::nullopt;
    if (turns) {
        // A card lying flat on a table turned by quarter turns: every layer is an image made
        // once for its look at this size and turn, copied to the screen on whole pixels.
        p.setWorldTransform(QTransform());
        const QRgb tint = decor_.tint ? decor_.tint->rgba() : 0;
        int inset = -1;
        const QPixmap shown = images_->look(source, {px, *turns, face_.foil_intensity, face_.foil_scale, tint}, &inset);
        const QRect face_px(on_pixel(device, face), shown.size());
        if (shadow_opacity_ > 0.0) {
            const double opacity = p.opacity();
            p.setOpacity(opacity * shadow_opacity_);
            const QPixmap shadow = images_->look(shadow_image(), {shadow_px, *turns});
            const QRect shadow_rect(on_pixel(device, shadow_area.translated(shadow_x_, SHADOW_DROP)), shadow.size());
            // The face's opaque core hides the shadow beneath it: only the rest is copied.
            const QRect core = inset < 0 ? QRect() : face_px.adjusted(inset, inset, -inset, -inset) & shadow_rect;
            for (const QRect& part : uncovered(shadow_rect, core))
                p.drawPixmap(part.topLeft(), shadow, part.translated(-shadow_rect.topLeft()));
            p.setOpacity(opacity);
        }
        p.drawPixmap(face_px.topLeft(), shown);
        if (!decor_rect_.isEmpty()) {
            const DecorPicture decor = decor_picture(scale, *turns);
            if (!decor.image.isNull()) {
                const QPoint at = on_pixel(device, decor_rect_) + decor.offset;
                // A border's empty inside is not copied.
                for (const QRect& part : uncovered(decor.image.rect(), decor.clear))
                    p.drawImage(at + part.topLeft(), decor.image, part);
            }
        }
        p.setWorldTransform(device);
        return;
    }

    const QPixmap shown = images_->scaled(source, px);
    const QPixmap back = card_faces_away(face_.x_rot, face_.y_rot) ? images_->scaled(images_->back(), px) : QPixmap();

    const QPointF c = face.center();
    auto tilted = [&](double xr, double yr) {
        if (std::abs(xr) < 1e-6 && std::abs(yr) < 1e-6)
            return QTransform();
        return QTransform::fromTranslate(-c.x(), -c.y()) * card_tilt(face.size(), xr, yr) *
               QTransform::fromTranslate(c.x(), c.y());
    };

    if (shadow_opacity_ > 0.0) {
        p.save();
        p.setTransform(tilted(shadow_x_rot_, shadow_y_rot_) * QTransform::fromTranslate(shadow_x_, SHADOW_DROP) *
                       p.transform());
        p.setOpacity(p.opacity() * shadow_opacity_);
        p.drawPixmap(shadow_area, images_->scaled(shadow_image(), shadow_px),
                     QRectF(QPointF(0, 0), QSizeF(shadow_px)));
        p.restore();
    }

    paint_card(p, face, shown, back, face_);

    if (decor_.tint && !face_.dissolving) {
        p.save();
        p.setTransform(tilted(face_.x_rot, face_.y_rot), true);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(face, *decor_.tint);
        p.restore();
    }
    if (decor_rect_.isEmpty())
        return;
    const DecorPicture decor = decor_picture(scale, 0);
    if (decor.image.isNull())
        return;
    // The cut picture where its part of the whole picture falls within the decor's bounds.
    const double kx = decor_rect_.width() / decor.full.width();
    const double ky = decor_rect_.height() / decor.full.height();
    const QRectF target(decor_rect_.left() + decor.offset.x() * kx, decor_rect_.top() + decor.offset.y() * ky,
                        decor.image.width() * kx, decor.image.height() * ky);
    p.drawImage(target, decor.image, QRectF(decor.image.rect()));
}

CardNode::DecorPicture CardNode::decor_picture(double scale, int quarter_turns) const {
    // A node keeps the picture it drew last, so that a repaint at the same size asks nothing.
    if (decor_cached_.scale == scale && decor_cached_.quarter_turns == quarter_turns)
        return decor_cached_.picture;
    const QString key = decor_key_ + QString::number(scale, 'g', 6) + QLatin1Char('/') + QString::number(quarter_turns);
    // Shared by every node of the same look; bounded, since the looks carry outside texts.
    static QHash<QString, DecorPicture> pictures;
    auto it = pictures.constFind(key);
    if (it == pictures.constEnd()) {
        if (pictures.size() >= DECOR_PICTURES_MAX)
            pictures.clear();
        const QSize size(std::max(1, int(std::ceil(decor_rect_.width() * scale))),
                         std::max(1, int(std::ceil(decor_rect_.height() * scale))));
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(scale, scale);
        lp.translate(-decor_rect_.topLeft());
        paint_decor(lp);
        lp.end();
        if (quarter_turns != 0)
            layer = layer.transformed(QTransform().rotate(90.0 * quarter_turns));
        // Only what the decor covers is copied at each paint (a number's box spans the card).
        QRect used;
        for (int y = 0; y < layer.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            int first = -1, last = -1;
            for (int x = 0; x < layer.width(); ++x)
                if (qAlpha(line[x]) != 0) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            if (first >= 0)
                used |= QRect(first, y, last - first + 1, 1);
        }
        DecorPicture made{used.isEmpty() ? QImage() : layer.copy(used), used.topLeft(), layer.size(), QRect()};
        if (const int inset = made.image.isNull() ? -1 : CardImages::clear_inset_of(made.image); inset >= 0)
            made.clear = made.image.rect().adjusted(inset, inset, -inset, -inset);
        it = pictures.insert(key, std::move(made));
    }
    decor_cached_ = {scale, quarter_turns, *it};
    return *it;
}

} // namespace kestrune
