// The board painted offscreen from one snapshot, read back pixel by pixel: a face, the card
// back, a candidate's border, the tint of a card that is not ready, and the painted back.
#include "board_fixture.h"

#include "cards/card_images.h"
#include "ui/panel_query.h"

#include <QPainter>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class BoardPaintTest : public BoardFixture {
public:
    // The board of the session's current game, opened at 1920 x 1080 (a quarter of the board's
    // units per pixel) with `images`, painted into an image.
    QImage paint_board(CardImages& images) {
        PanelQuery shut;
        GameBoard board({loop_, app_->screens(), app_->session(), app_->settings(), images, shut, QStringLiteral("Linux")});
        board.resize(1920, 1080);
        board.show();
        loop_.tick(0);
        EXPECT_DOUBLE_EQ(board.camera().zoom, 0.25);
        QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        board.render(&p);
        return img;
    }
};

void write_image(const QString& path, QColor colour) {
    QImage img(546, 762, QImage::Format_ARGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(path));
}

void expect_colour(const QImage& img, QPoint at, QColor want, int tolerance = 6) {
    const QColor got = img.pixelColor(at);
    EXPECT_LE(std::abs(got.red() - want.red()), tolerance) << at.x() << "," << at.y() << " " << got.name().toStdString();
    EXPECT_LE(std::abs(got.green() - want.green()), tolerance) << at.x() << "," << at.y() << " " << got.name().toStdString();
    EXPECT_LE(std::abs(got.blue() - want.blue()), tolerance) << at.x() << "," << at.y() << " " << got.name().toStdString();
}

TEST_F(BoardPaintTest, PaintsFacesBacksBordersAndTints) {
    QTemporaryDir art;
    write_image(art.filePath("hero.png"), Qt::red);
    write_image(art.filePath("face.png"), Qt::blue);
    write_image(art.filePath("back.png"), QColor(128, 128, 128));
    CardImages images(art.path());
    make_client(false);
    auto gs = table_state(1, 1);
    gs->add_playable_cards(100);
    auto arena = gs->you->add_arena();
    arena->instance_id = 200;
    arena->image_path = "face.png";
    arena->ready = false;
    app_->session()._dispatch(Net::MSG_GAME_UPDATE, gs->SerializeToBytes());
    const QImage img = paint_board(images);
    // Board units map to pixels at a quarter.
    expect_colour(img, QPoint(960, 780), Qt::red);                  // the own hero's face
    expect_colour(img, QPoint(1207, 780), QColor(128, 128, 128));   // the deck's back
    expect_colour(img, QPoint(960, 965), Qt::blue);                 // the playable hand card
    expect_colour(img, QPoint(904, 965), QColor(64, 255, 115), 12); // its green border
    expect_colour(img, QPoint(797, 612), QColor(0, 0, 199));        // the unready arena card, tinted
    // The opponent's hero has no image at all: the back shows.
    expect_colour(img, QPoint(960, 300), QColor(128, 128, 128));
}

TEST_F(BoardPaintTest, WithoutABackImageThePaintedBackShows) {
    QTemporaryDir art;
    CardImages images(art.path());
    make_client(false);
    app_->session()._dispatch(Net::MSG_GAME_UPDATE, table_state(1, 0)->SerializeToBytes());
    const QImage img = paint_board(images);
    const QImage painted = CardImages::painted_back();
    // The deck back's centre shows the painted back's centre (its gold diamond).
    const QColor want = painted.pixelColor(painted.width() / 2, painted.height() / 2);
    expect_colour(img, QPoint(1207, 780), want, 20);
}

TEST_F(BoardPaintTest, TheAttacksPowerLeavesItsArtInSight) {
    QTemporaryDir art;
    write_image(art.filePath("face.png"), Qt::blue);
    write_image(art.filePath("back.png"), QColor(128, 128, 128));
    CardImages images(art.path());
    make_client(false);
    auto gs = table_state(1, 0);
    auto link = gs->add_chain();
    link->attack = std::make_shared<com::CardInfo>();
    link->attack->instance_id = 300;
    link->attack->image_path = "face.png";
    link->attack->ready = true;
    link->attack->power = 8;
    app_->session()._dispatch(Net::MSG_GAME_UPDATE, gs->SerializeToBytes());
    const QImage img = paint_board(images);
    // The attack stands at (3840, 2160), half size: its art (the upper middle of the face,
    // the part its defenders leave uncovered) is all face colour.
    int covered = 0;
    for (int y = 510; y <= 545; ++y)
        for (int x = 932; x <= 988; ++x)
            covered += img.pixelColor(x, y) != QColor(Qt::blue);
    EXPECT_EQ(covered, 0);
    // The number shows beside it.
    int number = 0;
    for (int y = 490; y <= 545; ++y)
        for (int x = 870; x < 925; ++x)
            number += img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).blue() < 150;
    EXPECT_GT(number, 20);
}

} // namespace
