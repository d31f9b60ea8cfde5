// The card preview overlay: one card enlarged over the screen so that its text can be read.
// A screen makes one for itself and keeps it for its own life. Managed by a scrolling list
// (`setup`: it watches the pointer every frame and opens after a rest on a card tile) or
// driven by its owner (`open`, `close`). On a desktop the card stands beside its source on the
// side with more room, `preview_scale` of the screen high, tilting toward the pointer; on
// Android it is centred over a dimmed screen and shows only while the finger is down.
#pragma once

#include "cards/card_shader.h"
#include "cards/preview_layout.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace kestrune {

class CardTile;
class FrameLoop;
class Settings;

class CardPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double FOIL_INTENSITY = 0.3;
    static constexpr double FOIL_SCALE = 0.4;
    static constexpr double PREVIEW_DELAY = 0.5;
    static constexpr double PREVIEW_DEADZONE = 35.0;
    static constexpr double TILT_MAX = preview_layout::TILT_MAX;
    static constexpr int SOURCE_HALF_W = 110;
    static constexpr int SOURCE_HALF_H = 150;
    static constexpr double ANDROID_DIM = 0.82;
    static constexpr qint64 ANDROID_DIM_MS = 100;
    static constexpr int DEFAULT_ORDER = 10;

    // The card tile under a point in global coordinates, or null.
    using CellProvider = std::function<CardTile*(QPoint global)>;

    // Covers `screen` (and follows its size); hidden at first. `android` selects the touch
    // behaviour (by default: the system's name).
    CardPreview(QWidget* screen, FrameLoop& loop, const Settings& settings, int order = DEFAULT_ORDER);
    CardPreview(QWidget* screen, FrameLoop& loop, const Settings& settings, int order, bool android);
    ~CardPreview() override;

    int order() const { return order_; }
    void setup(QAbstractScrollArea* scroll, CellProvider cell_provider);
    void open(const QImage& image, const QString& caption = {}, bool foil = false, QWidget* source = nullptr);
    void close();
    bool is_previewing() const { return _previewing; }

    // Where the pointer is and whether a touch is held (the system's cursor and no touch by
    // default; tests and touch input give their own).
    void set_pointer(std::function<QPoint()> global_pos, std::function<bool()> touch_held);

    // What is shown, for the owner's tests.
    QRectF card_rect() const { return card_rect_; }
    QString caption() const { return caption_; }
    bool caption_shown() const { return !caption_.isEmpty(); }
    QRectF caption_rect() const { return caption_rect_; }
    const CardShaderParams& shader() const { return params_; }
    double dim_opacity() const { return dim_; }
    CardTile* source() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _frame(qint64 ms);
    void _dwell_step(qint64 ms);
    void _keep_open_check();
    void _present(const QImage& image, const QString& caption);
    void _hide();
    void _layout();
    void _tilt_for_pointer();
    QPoint pointer_local() const;
    QRectF rect_of(QWidget* w) const;
    int scroll_value() const;

    FrameLoop& loop_;
    const Settings& settings_;
    int order_;
    bool android_;
    int frame_cb_ = 0;
    std::function<QPoint()> pointer_;
    std::function<bool()> touch_held_;

    bool _managed = false;
    QPointer<QAbstractScrollArea> _scroll;
    CellProvider _cell_provider;
    bool _previewing = false;
    QPointer<CardTile> _source_node;
    QRectF _source_rect;
    QRectF _map_rect;
    QPointer<CardTile> _dwell_rect;
    double _dwell_time = 0.0;
    QPoint _dwell_anchor;
    int _preview_scroll = 0;
    bool _manual_foil = false;

    QImage image_;
    QPixmap face_;
    CardShaderParams params_;
    QRectF card_rect_;
    QString caption_;
    QRectF caption_rect_;
    double dim_ = 0.0;
    qint64 dim_elapsed_ = -1;
};

} // namespace kestrune
