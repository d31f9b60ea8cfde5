// Card images by reference: a plain reference finds "<ref>.png" once per screen; any other
// shows the back without a file being looked at, even where a file of that name exists.
#include "events/ref_images.h"

#include "cards/card_images.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

QColor centre(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }

void write_image(const QString& path, QColor colour) {
    QImage img(60, 84, QImage::Format_ARGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(path, "PNG"));
}

} // namespace

TEST(RefImages, OnlyPlainReferencesReachTheFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write_image(dir.filePath("back.png"), Qt::blue);
    write_image(dir.filePath("CARD1.png"), Qt::red);
    // Files a refused name would reach if it were looked up.
    ASSERT_TRUE(QDir(dir.path()).mkpath("a"));
    write_image(dir.filePath("a/b.png"), Qt::red);
    write_image(dir.filePath("a\\b.png"), Qt::red);
    write_image(dir.filePath("...png"), Qt::red);
    write_image(dir.filePath(".png"), Qt::red);
    write_image(dir.filePath("x\x01.png"), Qt::red);

    CardImages images(dir.path());
    RefImages refs(images);
    for (const char* bad : {"a/b", "a\\b", "..", "", "x\x01", "../a/b", "line\nbreak"}) {
        SCOPED_TRACE(bad);
        const QImage img = refs.image_for(std::string(bad));
        EXPECT_EQ(img.cacheKey(), refs.back().cacheKey());
        EXPECT_EQ(centre(img), QColor(Qt::blue));
    }
    EXPECT_EQ(refs.file_lookups(), 0);

    EXPECT_EQ(centre(refs.image_for(std::string("CARD1"))), QColor(Qt::red));
    EXPECT_EQ(centre(refs.image_for(std::string("CARD1"))), QColor(Qt::red));
    EXPECT_EQ(refs.image_for(std::string("NOT_SHIPPED")).cacheKey(), refs.back().cacheKey());
    EXPECT_EQ(refs.image_for(std::string("NOT_SHIPPED")).cacheKey(), refs.back().cacheKey());
    // Two cards with one reference share one lookup, a miss included.
    EXPECT_EQ(refs.file_lookups(), 2);
}
