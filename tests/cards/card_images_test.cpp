// The image lookup over a folder of generated images: the order of the lookup, the refused
// names, the index's forms, the painted back, and one decode and one scaling per size.
#include "cards/card_images.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

class CardImagesTest : public ::testing::Test {
protected:
    // The tests only work with a folder they can write to, so a fatal check here stops the test
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A one-colour image of `width` x (width * 762 / 546) pixels.
    void write_image(const QString& name, QColor colour, int width = 546) {
        // The product is taken before the division, so that integer arithmetic keeps the card's
        // proportions: 546 gives 762 and 1092 gives 1524, while 762 / 546 on its own would be 1.
        QImage img(width, width * 762 / 546, QImage::Format_ARGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(dir_.filePath(name)));
    }
    void write_file(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QColor centre(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }

    QTemporaryDir dir_;
};

TEST_F(CardImagesTest, LooksUpTheImagePathThenTheIndexThenTheBack) {
    write_image("back.png", Qt::blue);
    write_image("own.png", Qt::red);
    write_image("indexed.png", Qt::green);
    // One good entry and three that lead to no image: an empty name, a value that is not a string,
    // and a name with no file behind it.
    write_file("index.json", R"({"Indexed card": "indexed.png", "Empty": "", "Number": 3, "Gone": "gone.png"})");
    CardImages images(dir_.path());
    struct Case {
        const char* image_path;
        const char* name;
        QColor expected;
    };
    // The second row shows that a path which fails to load falls through to the index, not
    // straight to the back. The rows after the third run out of both and end at the blue back.png.
    const Case cases[] = {
        {"own.png", "Indexed card", Qt::red},  // the card's own image wins over the index
        {"missing.png", "Indexed card", Qt::green},
        {"", "Indexed card", Qt::green},
        {"", "Empty", Qt::blue},
        {"", "Number", Qt::blue},
        {"", "Gone", Qt::blue},
        {"", "Unknown", Qt::blue},
        {"../own.png", "", Qt::blue},          // names from the server must be plain names
        {"sub/own.png", "", Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image_path) + " / " + c.name);
        const QImage face = images.face(c.image_path, c.name);
        EXPECT_EQ(centre(face), c.expected);
        // Blue is used for back.png alone, so the colour tells whether the back was given, and
        // is_back must agree with it in every row.
        EXPECT_EQ(images.is_back(face), c.expected == QColor(Qt::blue));
    }
}

TEST_F(CardImagesTest, RefusesNamesThatAreNotPlainFileNames) {
    write_image("card.png", Qt::red);
    CardImages images(dir_.path());
    // Covers the empty name, the two dot names, both kinds of slash, a drive prefix and control
    // characters. All of them must give a null image even though the folder holds a readable
    // card.png.
    for (const char* name : {"", ".", "..", "../card.png", "/etc/passwd", "a\\b.png", "c:card.png", "card\n.png",
                             "card\x01.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(images.image(QString::fromUtf8(name)).isNull());
    }
    // 300 characters is longer than the 255 bytes that common file systems allow for one name.
    EXPECT_TRUE(images.image(QString(300, QLatin1Char('a'))).isNull());
    // The control case: the same object loads the plain name, so the nulls above do not come from
    // a folder that cannot be read.
    EXPECT_FALSE(images.image(QStringLiteral("card.png")).isNull());
}

TEST_F(CardImagesTest, AnIndexThatIsNotAnObjectIsEmpty) {
    // An array is valid JSON but has no names to look up, the second text does not parse, and the
    // third is an empty file. A new CardImages is built for every text, so no index is carried
    // over from the one before.
    for (const QByteArray& bytes : {QByteArray("[\"a.png\"]"), QByteArray("{broken"), QByteArray()}) {
        write_file("index.json", bytes);
        CardImages images(dir_.path());
        EXPECT_TRUE(images.index().isEmpty()) << bytes.constData();
    }
    // This folder is never created, so a missing index must count as an empty one too.
    CardImages nothing(dir_.filePath("absent"));
    EXPECT_TRUE(nothing.index().isEmpty());
}

TEST_F(CardImagesTest, WithoutABackImageTheBackIsPainted) {
    CardImages images(dir_.path());
    const QImage back = images.back();
    ASSERT_FALSE(back.isNull());
    // QImage compares by pixels here, so painted_back() has to paint the same picture at every
    // call.
    EXPECT_EQ(back, CardImages::painted_back());
    // The face falls past a missing path and a name that is in no index, and the painted back it
    // ends at must be recognised just as a back loaded from a file is.
    EXPECT_TRUE(images.is_back(images.face("missing.png", "nobody")));
}

TEST_F(CardImagesTest, DecodesOnceRemembersMissesAndScalesOncePerSize) {
    write_image("card.png", Qt::red, 1092);
    CardImages images(dir_.path());
    // Kept for its cacheKey: copies that share the same pixel data have the same key, while a
    // second decode would get a new one, even with equal pixels.
    const QImage first = images.image(QStringLiteral("card.png"));
    EXPECT_TRUE(images.image(QStringLiteral("missing.png")).isNull());
    // Gone from the disk: the cache still answers, the decoded image and the miss alike.
    ASSERT_TRUE(QFile::remove(dir_.filePath("card.png")));
    // The file that was missing now exists, so a null answer below can only come from the
    // remembered miss.
    write_image("missing.png", Qt::green);
    EXPECT_EQ(images.image(QStringLiteral("card.png")).cacheKey(), first.cacheKey());
    EXPECT_TRUE(images.image(QStringLiteral("missing.png")).isNull());

    const QPixmap small = images.scaled(first, QSize(137, 191));
    EXPECT_EQ(small.size(), QSize(137, 191));
    EXPECT_EQ(images.scaled(first, QSize(137, 191)).cacheKey(), small.cacheKey());
    // 273 x 381 is another size of the same image, so it must get a pixmap of its own and not the
    // small one stretched.
    EXPECT_NE(images.scaled(first, QSize(273, 381)).cacheKey(), small.cacheKey());
    // A size with no width has nothing to scale to and gives a null pixmap.
    EXPECT_TRUE(images.scaled(first, QSize(0, 10)).isNull());
    // Sizes are bounded per image; the oldest goes first.
    for (int w = 10; w < 10 + CardImages::MAX_SIZES_PER_IMAGE; ++w)
        images.scaled(first, QSize(w, w));
    // The loop asked for MAX_SIZES_PER_IMAGE other sizes, all square, so none of them was 137 x
    // 191. That pushed the first pixmap out, and asking again scales anew under a new key.
    EXPECT_NE(images.scaled(first, QSize(137, 191)).cacheKey(), small.cacheKey());
    // The total counts the scaled pixmaps on top of the decoded image, so it must exceed the image
    // alone.
    EXPECT_GT(images.bytes_held(), qint64(first.sizeInBytes()));
}

TEST_F(CardImagesTest, ManyDistinctMissesStayBounded) {
    write_image("card.png", Qt::red);
    CardImages images(dir_.path());
    images.image(QStringLiteral("card.png"));
    for (int i = 0; i < CardImages::MAX_CACHED_FILES + 10; ++i)
        images.image(QStringLiteral("miss_%1.png").arg(i));
    // The file is still on disk, so this holds whether its entry outlived the misses or is decoded
    // again.
    EXPECT_FALSE(images.image(QStringLiteral("card.png")).isNull());
    // The limit is one decoded card, 546 x 762 x 4 = 1,664,208 bytes, so remembered misses must
    // add nothing to the count.
    EXPECT_LE(images.bytes_held(), qint64(QImage(546, 762, QImage::Format_ARGB32).sizeInBytes()));
}

} // namespace

namespace {

// A face with transparent corners of `corner` pixels and `hole` an optional transparent pixel.
QImage cornered(QSize size, int corner, std::optional<QPoint> hole = std::nullopt) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(200, 100, 50));
    // Clears a square in all four corners by mirroring: in a 40 x 60 image (2, 1) also clears (37,
    // 1), (2, 58) and (37, 58). With a corner of 0 the loop does not run and the image stays
    // opaque.
    for (int y = 0; y < corner; ++y)
        for (int x = 0; x < corner; ++x)
            for (const QPoint p : {QPoint(x, y), QPoint(size.width() - 1 - x, y), QPoint(x, size.height() - 1 - y),
                                   QPoint(size.width() - 1 - x, size.height() - 1 - y)})
                img.setPixel(p, 0);
    if (hole)
        img.setPixel(*hole, 0);
    return img;
}

} // namespace

TEST(CardImagesLookTest, OpaqueInsetIsWhereNothingBeneathShows) {
    struct Case {
        QImage image;
        int inset;
    };
    // With corners of 3 the rectangle from (3, 3) to (36, 56) holds no clear pixel, hence 3. -1
    // means that no inset will do: 15 is more than 40 / 4 = 10.
    const Case cases[] = {
        {cornered(QSize(40, 60), 0), 0},
        {cornered(QSize(40, 60), 3), 3},
        {cornered(QSize(40, 60), 3, QPoint(20, 30)), -1}, // a hole in the middle
        {cornered(QSize(40, 60), 15), -1},                // corners past a quarter of the width
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardImages::opaque_inset_of(c.image), c.inset);
}

TEST(CardImagesLookTest, ALookIsTheFaceTurnedTintedAndLitOnce) {
    // No folder is needed, since look() is handed the face itself.
    CardImages images(QStringLiteral("/nonexistent"));
    QImage face(40, 60, QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor(200, 100, 50));
    // The clear corner serves three checks below: the inset of 1, no tint on it and no sheen on
    // it.
    face.setPixel(0, 0, qRgba(0, 0, 0, 0));
    face.setPixel(39, 0, qRgb(10, 250, 10)); // top-right marker

    const QPixmap plain = images.look(face, {QSize(40, 60)});
    const QPixmap turned = images.look(face, {QSize(40, 60), 1});
    EXPECT_EQ(turned.size(), QSize(60, 40));
    // A quarter turn clockwise on the screen takes the top-right corner to the bottom right.
    EXPECT_EQ(turned.toImage().pixel(59, 39), qRgb(10, 250, 10));
    // Five quarter turns are one full turn and one more, so they must share the cached pixmap of a
    // single turn.
    EXPECT_EQ(images.look(face, {QSize(40, 60), 5}).cacheKey(), turned.cacheKey());
    EXPECT_EQ(images.look(face, {QSize(40, 60), 1}).cacheKey(), turned.cacheKey());
    EXPECT_NE(plain.cacheKey(), turned.cacheKey());

    int inset = 0;
    // The tint multiplies channel by channel: 200 * 128 / 255 is about 100, 100 * 255 / 255 stays
    // 100, and 50 * 0 is 0. Red is allowed 1 either way for rounding.
    const QImage tinted = images.look(face, {QSize(40, 60), 0, 0.0, 0.0, qRgb(128, 255, 0)}, &inset).toImage();
    EXPECT_EQ(inset, 1);
    const QColor mid = tinted.pixelColor(20, 30);
    EXPECT_NEAR(mid.red(), 100, 1);
    EXPECT_EQ(mid.green(), 100);
    EXPECT_EQ(mid.blue(), 0);
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0); // a transparent corner takes no tint

    const QImage lit = images.look(face, {QSize(40, 60), 0, 0.8, 0.4}).toImage();
    int brighter = 0;
    // Row 0 and columns 0 and 39 are left out, which keeps the clear corner and the green marker
    // out of the count. That leaves 59 x 38 = 2242 pixels, of which more than 500 must be lighter
    // than the plain face.
    for (int y = 1; y < 60; ++y)
        for (int x = 1; x < 39; ++x)
            brighter += lit.pixelColor(x, y).lightness() > QColor(200, 100, 50).lightness();
    EXPECT_GT(brighter, 500);
    EXPECT_EQ(qAlpha(lit.pixel(0, 0)), 0); // nor any sheen
}
