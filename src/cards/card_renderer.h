// Bakes card faces off screen into 1024 × 1536 images and keeps them by card instance id.
// A bake answers after two frame events (the next frame, then the end of that frame), as an
// off-screen target that is drawn with the frame would; a cached face answers at once.
#pragma once

#include "cards/card_face.h"
#include "platform/frame_loop.h"

#include <QHash>
#include <QImage>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrune::cards {

class CardRenderer : public QObject {
    Q_OBJECT
public:
    static constexpr QSize RENDER{1024, 1536};
    // One cached face: RENDER in 32-bit pixels (6 MiB), plus a small QImage header.
    static constexpr qsizetype BYTES_PER_ENTRY = qsizetype(RENDER.width()) * RENDER.height() * 4;

    explicit CardRenderer(FrameLoop& loop, QString assets_root = ASSETS_ROOT, QObject* parent = nullptr);

    // The face of `record`: from the cache when its non-zero id is there, else baked. Gives a
    // null image when the renderer is destroyed while the bake waits for its frames.
    QCoro::Task<QImage> render_card(CardFaceRecord record);
    void clear_cache();

    qsizetype cache_size() const { return cache_.size(); }
    int bakes() const { return bakes_; }

    // Draws a filled face into a new transparent RENDER image, scaled from the native size.
    static QImage paint_face(const Card& face);

private:
    FrameLoop& loop_;
    QString root_;
    QHash<qint64, QImage> cache_;
    int bakes_ = 0;
};

} // namespace kestrune::cards
