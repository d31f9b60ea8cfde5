// A card on a board: its face (through the software card shader), a soft shadow that slides
// outward near the window's edges, a hit area on collision layer 1, the tilt toward the
// pointer, the foil sheen, the dissolve, and the sway a drag gives it. The card manager that
// owns the board moves, grows, raises and tilts it; the node only paints and keeps its state.
//
// Coordinates: the node's own units are the face image's pixels, origin at the card's
// centre; the board sets the node's scale so every card shows at its board size.
#pragma once

#include "cards/card_shader.h"
#include "platform/tween.h"
#include "protocol/com.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPainterPath>
#include <QPointer>

#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace kestrune {

class CardImages;
class FrameLoop;

// A pointer event over a card's hit area, in board coordinates.
struct CardPointerEvent {
    enum Kind { MOTION, PRESS, RELEASE };
    Kind kind = MOTION;
    QPointF board_pos;
    Qt::MouseButton button = Qt::NoButton;
};

// What a board attaches to a node for its other parts to read; the node never reads it.
struct CardTags {
    std::optional<qint64> instance_id; // face-up cards and the own face-down arsenal
    bool placed = false;
    std::optional<double> base_scale;
    bool foil = false;
    std::vector<std::shared_ptr<com::AbilityInfo>> abilities;
    QString owner_name;   // heroes
    QString zone_view;    // "gy:<seat>", "ban:<seat>", "soul:<seat>"
    bool arsenal_play = false;
    QImage preview_texture;
    QString zone;         // where the board drew it ("hand", "opp0:arena", "chain"...)
};

// The looks a board adds above the face: border, tint, numbers, chips, counter lines.
struct CardDecor {
    std::optional<QColor> tint;
    std::optional<QColor> border;
    double border_factor = 1.0; // the image's width / 546
    struct Text {
        QString text;
        QColor colour;
        int font_size = 0;
        int outline = 0;
        QRectF box;         // in the node's own units
        Qt::Alignment align = Qt::AlignCenter;
    };
    std::vector<Text> badges;  // above the face, below the border
    std::vector<Text> labels;  // above the face and the border (numbers, chips)
};

class CardNode : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double ROTATION_MULTIPLIER = 2.0;
    static constexpr double MAX_ROTATION = std::numbers::pi / 2;
    static constexpr double VELOCITY_NORM = 10000.0;
    // The card scene's own image size (its default face) and shadow drop.
    static constexpr double DEFAULT_W = 546.0;
    static constexpr double DEFAULT_H = 762.0;
    static constexpr double SHADOW_DROP = 40.0;
    enum { Type = UserType + 546 };

    // `images` scales the face for the display (the shared cache when null); `loop` steps the
    // node's own animations (the dissolve).
    explicit CardNode(FrameLoop& loop, CardImages* images = nullptr, QGraphicsItem* parent = nullptr);
    ~CardNode() override;
    int type() const override { return Type; }

    // Settings (set before the node enters the board where they say so).
    double angle_x_max = 15.0; // degrees until the node enters, radians after
    double angle_y_max = 15.0;
    double max_offset_shadow = 120.0;
    bool foil_active = false;  // read once, on entering
    double foil_intensity_value = 0.3;
    double foil_scale_value = 0.4;
    double spring = 150.0;
    double damp = 10.0;
    double velocity_multiplier = 2.0;

    // The face image; `size` follows the image shown, also when it is set after entering.
    void set_texture(const QImage& image);
    const QImage& texture() const { return texture_; }
    QSizeF size() const { return size_; }

    // Steps of entering the board: size, angles to radians, the foil. The manager calls it
    // once, when it adds the node.
    void enter_board();
    bool entered() const { return entered_; }

    // The shader parameters of the face and the shadow (the manager sets both alike).
    const CardShaderParams& face_params() const { return face_; }
    void set_tilt(double x_rot, double y_rot);
    double x_rot() const { return face_.x_rot; }
    double y_rot() const { return face_.y_rot; }
    double shadow_x_rot() const { return shadow_x_rot_; }
    double shadow_y_rot() const { return shadow_y_rot_; }

    // The shadow's sideways offset for a card at `screen_x` with half the window's width
    // `half_width`: 0 at the centre, up to ±max at and beyond the edges; nullopt when the
    // width is not positive (nothing changes then).
    static std::optional<double> shadow_offset(double screen_x, double half_width, double max_offset);
    void set_shadow_offset(double x);
    double shadow_offset_x() const { return shadow_x_; }
    double shadow_opacity() const { return shadow_opacity_; }

    // The hit area (collision layer 1), in the node's own units; off during a drag.
    QRectF hit_rect() const;
    bool hit_enabled = true;
    bool hits(QPointF board_pos) const;

    // Starts the dissolve: 1 -> 0 over 2 s (cubic in-out), the shadow fading in 1 s. The
    // node stays; whoever destroys it removes it.
    void destroy();
    double dissolve_value() const { return face_.dissolve_value; }

    // Sway state, advanced by the manager while the card is dragged.
    double displacement = 0.0;
    double oscillator_velocity = 0.0;
    QPointF last_pos;
    QPointF velocity;

    // One animation handle per kind.
    Tween tween_rot;
    Tween tween_hover;
    Tween tween_destroy;
    Tween tween_handle;
    // The board's own: a card sliding to its place in the hand row.
    Tween tween_move;

    CardTags tags;
    // The node's place among the board's children (later added = higher), set by the board.
    qint64 board_index = -1;
    // When the node was (last) added to the board's scene, which draws equal z values in that
    // order; set by the board.
    qint64 sibling_order = -1;
    void set_decor(CardDecor decor);
    const CardDecor& decor() const { return decor_; }

    // The card's normal scale: the board's `base_scale`, 1 without one.
    double base_scale() const { return tags.base_scale.value_or(1.0); }


    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Raised from the board's hit tracking.
    void emit_hovered() { emit hovered(this); }
    void emit_hovered_off() { emit hovered_off(this); }
    void emit_input(const CardPointerEvent& event) { emit input(this, event); }

signals:
    void hovered(kestrune::CardNode* card);
    void hovered_off(kestrune::CardNode* card);
    void input(kestrune::CardNode* card, const kestrune::CardPointerEvent& event);

private:
    QRectF face_rect() const;
    void update_bounds();
    void paint_decor(QPainter& p) const;
    // The decor drawn at `scale` device pixels per unit, turned by `quarter_turns`, and cut
    // to what it covers: `image` lies at `offset` in a picture of `full` pixels spanning the
    // decor's bounds; `clear` is a transparent core of `image` (inside a border), if any.
    struct DecorPicture {
        QImage image;
        QPoint offset;
        QSize full;
        QRect clear;
    };
    DecorPicture decor_picture(double scale, int quarter_turns) const;
    struct DecorCached {
        double scale = -1.0;
        int quarter_turns = -1;
        DecorPicture picture;
    };
    mutable DecorCached decor_cached_;
    QRectF decor_bounds() const;

    FrameLoop& loop_;
    CardImages* images_;
    QImage texture_;
    QSizeF size_{DEFAULT_W, DEFAULT_H};
    bool entered_ = false;
    CardShaderParams face_;
    double shadow_x_rot_ = 0.0;
    double shadow_y_rot_ = 0.0;
    double shadow_x_ = 0.0;
    double shadow_opacity_ = 1.0;
    Tween tween_shadow_fade_;
    CardDecor decor_;
    // The decor is drawn once per look and display scale into a picture shared by every node
    // that looks the same (stroking outlined text costs more than the whole face), keyed by
    // this text; its bounds come from the font's metrics, so a redraw builds no glyph outline.
    QString decor_key_;
    QRectF decor_rect_;
    QRectF bounds_;
};

} // namespace kestrune

Q_DECLARE_METATYPE(kestrune::CardPointerEvent)
