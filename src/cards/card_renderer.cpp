/*
 * Paints a card face into an image off screen and keeps the result by instance id, so a later
 * request for that id is answered without suspending. A bake fills the face first, waits for the
 * next frame and then for the calls deferred to its end, and only then paints and stores.
 */
#include "cards/card_renderer.h"

#include "platform/awaitables.h"

#include <QPainter>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace kestrune::cards {

namespace {

// co_await end_of_frame(loop): resumes among the calls deferred to the end of the frame.
class EndOfFrame {
public:
    explicit EndOfFrame(FrameLoop& loop) : loop_(loop) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { loop_.defer([h] { h.resume(); }); }
    void await_resume() const noexcept {}

private:
    FrameLoop& loop_;
};

} // namespace

CardRenderer::CardRenderer(FrameLoop& loop, QString assets_root, QObject* parent)
    : QObject(parent), loop_(loop), root_(std::move(assets_root)) {}

QImage CardRenderer::paint_face(const Card& face) {
    QImage image(RENDER, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(qreal(RENDER.width()) / Card::NATIVE.width(), qreal(RENDER.height()) / Card::NATIVE.height());
    face.paint(painter);
    painter.end();
    return image;
}

QCoro::Task<QImage> CardRenderer::render_card(CardFaceRecord record) {
    const qint64 key = record.instance_id;
    // Records with id 0 are baked on each request and never stored, since unrelated cards with
    // that id would otherwise get one another's picture.
    if (key != 0) {
        const auto it = cache_.constFind(key);
        if (it != cache_.cend())
            co_return *it;
    }
    auto face = std::make_unique<Card>(root_);
    face->setup(record);
    QPointer<CardRenderer> self(this);
    // Taken out of the member before the first wait: this object may be destroyed meanwhile, and
    // the second wait must not reach loop_ through it.
    FrameLoop& loop = loop_;
    co_await next_frame(loop);
    EndOfFrame end_of_frame(loop);
    co_await end_of_frame;
    // The renderer may have gone while the frames passed; nothing of it is touched then.
    if (!self)
        co_return QImage();
    QImage image = paint_face(*face);
    ++bakes_;
    if (key != 0)
        cache_.insert(key, image);
    co_return image;
}

void CardRenderer::clear_cache() { cache_.clear(); }

} // namespace kestrune::cards
