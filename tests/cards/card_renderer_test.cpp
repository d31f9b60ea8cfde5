// Baking card faces after their frames, and the cache by instance id.
#include "cards/card_renderer.h"

#include "support/coro.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::cards;

namespace {

// Records differ only in id and name, so two images with different names differ by the name alone.
CardFaceRecord record(qint64 id, const char* name = "Ember Strike") {
    CardFaceRecord r;
    r.name = QString::fromUtf8(name);
    r.card_type = QStringLiteral("Attack");
    r.power = QStringLiteral("3");
    r.image_path = QStringLiteral("ember_field.png");
    r.instance_id = id;
    return r;
}

bool drawn(const QImage& image) {
    return image.size() == CardRenderer::RENDER && qAlpha(image.pixel(512, 768)) == 255 &&
           qAlpha(image.pixel(0, 0)) == 0; // a rounded border leaves the corner transparent
}

} // namespace

TEST(CardRenderer, BakesAfterItsFramesAndCachesByNonZeroId) {
    FrameLoop loop;
    CardRenderer renderer(loop);
    auto first = test::run_task(renderer.render_card(record(7)));
    // The task has started but waits for a frame, so the result is there only after tick(). In
    // **first the first star reaches the optional and the second the image.
    EXPECT_FALSE(first->has_value());
    loop.tick();
    ASSERT_TRUE(first->has_value());
    EXPECT_TRUE(drawn(**first));
    EXPECT_EQ(renderer.bakes(), 1);

    auto again = test::run_task(renderer.render_card(record(7, "Another name")));
    ASSERT_TRUE(again->has_value()); // at once, without baking
    // The old image comes back although the name has changed: the cache goes by the id and does
    // not look at the record's other fields.
    EXPECT_EQ(**again, **first);
    EXPECT_EQ(renderer.bakes(), 1);

    // An id of 0 is baked at every request and never kept.
    for (int i = 0; i < 2; ++i) {
        auto uncached = test::run_task(renderer.render_card(record(0)));
        EXPECT_FALSE(uncached->has_value());
        loop.tick();
        EXPECT_TRUE(uncached->has_value());
    }
    // One bake for id 7 and two for id 0. Just the image of id 7 is kept.
    EXPECT_EQ(renderer.bakes(), 3);
    EXPECT_EQ(renderer.cache_size(), 1);

    renderer.clear_cache();
    auto after_clear = test::run_task(renderer.render_card(record(7)));
    EXPECT_FALSE(after_clear->has_value());
    loop.tick();
    EXPECT_TRUE(after_clear->has_value());
    // Clearing the cache does not reset the count, so the new bake makes it 3 + 1 = 4.
    EXPECT_EQ(renderer.bakes(), 4);
}

TEST(CardRenderer, TwoRequestsForOneIdBothBakeAndTheLastStays) {
    FrameLoop loop;
    CardRenderer renderer(loop);
    auto a = test::run_task(renderer.render_card(record(9, "First")));
    auto b = test::run_task(renderer.render_card(record(9, "Second")));
    // Both requests are made before this tick, so neither can find the other's image in the cache.
    loop.tick();
    ASSERT_TRUE(a->has_value() && b->has_value());
    EXPECT_EQ(renderer.bakes(), 2);
    EXPECT_NE(**a, **b);
    auto cached = test::run_task(renderer.render_card(record(9)));
    ASSERT_TRUE(cached->has_value());
    // The third request carries the default name, yet it gets the image of "Second", which
    // replaced that of "First".
    EXPECT_EQ(**cached, **b);
}

TEST(CardRenderer, ABakeWhoseRendererIsGoneGivesNothing) {
    FrameLoop loop;
    auto renderer = std::make_unique<CardRenderer>(loop);
    auto result = test::run_task(renderer->render_card(record(5)));
    // The bake is still waiting for its frame here. The loop outlives the renderer, so the task
    // resumes and must finish with a null image, not touch the renderer or leave its caller
    // waiting.
    renderer.reset();
    loop.tick();
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->isNull());
}
