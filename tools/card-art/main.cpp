// Draws the client's placeholder card art and writes it under assets/: the card back, a
// small set of card images with the board's name index, and the card-face borders and art
// that the face renderer reads. Run by hand after a change; its output is committed.
//
//   card-art [assets folder]      (default: the source tree's assets/)
//
// Each group of images is one function that adds its entries to the list; a new group (the
// board's, say) is one more function called from main.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Asset {
    QString path; // relative to the assets folder
    QSize size;
    std::function<void(QPainter&, QSizeF)> draw;
};

struct Output {
    std::vector<Asset> images;
    QJsonObject card_index; // card name -> file name in card_images/
};

const QColor INK(28, 24, 20);
const QColor PARCHMENT(236, 226, 204);

void set_font(QPainter& p, int px, bool bold = false, bool italic = false) {
    QFont f = p.font();
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
}

// --- Card back and card images (card_images/)

void draw_back(QPainter& p, QSizeF s) {
    const QRectF r(QPointF(0, 0), s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(34, 30, 58));
    p.drawRoundedRect(r, 14, 14);
    p.setPen(QPen(QColor(196, 164, 92), 5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(10, 10, -10, -10), 10, 10);
    const QPointF c = r.center();
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - 90);
    diamond.lineTo(c.x() + 60, c.y());
    diamond.lineTo(c.x(), c.y() + 90);
    diamond.lineTo(c.x() - 60, c.y());
    diamond.closeSubpath();
    p.setBrush(QColor(72, 60, 120));
    p.drawPath(diamond);
    p.setPen(QColor(196, 164, 92));
    set_font(p, 34, true);
    p.drawText(QRectF(c.x() - 60, c.y() - 30, 120, 60), Qt::AlignCenter, QStringLiteral("K"));
}

// A plain face: name bar, a coloured art panel by pitch, a type line and a text box.
void draw_card_image(QPainter& p, QSizeF s, const QString& name, const QString& type, const QColor& pitch,
                     const QString& text) {
    const QRectF r(QPointF(0, 0), s);
    p.setPen(QPen(INK, 4));
    p.setBrush(PARCHMENT);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(pitch);
    p.drawRect(QRectF(14, 10, s.width() - 28, 8));
    p.setBrush(pitch.darker(160));
    p.drawRect(QRectF(16, 52, s.width() - 32, s.height() * 0.42));
    p.setBrush(pitch.lighter(130));
    p.drawEllipse(QPointF(s.width() / 2, 52 + s.height() * 0.21), 42, 42);
    p.setPen(INK);
    set_font(p, 16, true);
    p.drawText(QRectF(16, 20, s.width() - 32, 30), Qt::AlignCenter, name);
    set_font(p, 12, true);
    const qreal type_y = 58 + s.height() * 0.42;
    p.drawText(QRectF(16, type_y, s.width() - 32, 20), Qt::AlignCenter, type);
    set_font(p, 12);
    p.drawText(QRectF(22, type_y + 26, s.width() - 44, s.height() - type_y - 40), Qt::TextWordWrap, text);
}

void add_card_images(Output& out) {
    const QSize size(250, 350);
    out.images.push_back({QStringLiteral("card_images/back.png"), size, draw_back});
    struct Face {
        const char* name;
        const char* file;
        const char* type;
        QColor pitch;
        const char* text;
    };
    const Face faces[] = {
        {"Ember Strike", "ember_strike.png", "Action - Attack", QColor(200, 64, 52), "Deal 3 damage. Go again."},
        {"Tidal Ward", "tidal_ward.png", "Defense Reaction", QColor(64, 112, 200), "Prevent the next 2 damage."},
        {"Gilded Thought", "gilded_thought.png", "Instant", QColor(214, 186, 70), "Draw a card."},
        {"Ironbark Maul", "ironbark_maul.png", "Weapon - Hammer", QColor(120, 120, 120), "Once per turn, attack."},
        {"Rook Plate", "rook_plate.png", "Equipment - Chest", QColor(120, 120, 120), "Blade Break."},
        {"Warden Ashe", "warden_ashe.png", "Hero", QColor(150, 96, 60), "At the start of your turn, gain 1 life."},
    };
    for (const Face& f : faces) {
        const QString name = QString::fromUtf8(f.name), type = QString::fromUtf8(f.type), text = QString::fromUtf8(f.text);
        const QColor pitch = f.pitch;
        out.images.push_back({QStringLiteral("card_images/") + QString::fromUtf8(f.file), size,
                              [=](QPainter& p, QSizeF s) { draw_card_image(p, s, name, type, pitch, text); }});
        out.card_index.insert(name, QString::fromUtf8(f.file));
    }
}

// --- Card-face borders (card_borders/<school>/<variant>.png) and art (card_arts/)

// The border leaves the art window (20, 44, 216 × 156 of the 256 × 384 face) transparent.
void draw_border(QPainter& p, QSizeF s, const QColor& school, const QString& variant) {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(2, 2), s - QSizeF(4, 4)), 12, 12);
    QPainterPath window;
    window.addRect(QRectF(20, 44, 216, 156));
    p.setPen(QPen(INK, 3));
    p.setBrush(school);
    p.drawPath(frame.subtracted(window));
    p.setBrush(PARCHMENT);
    p.setPen(QPen(INK, 1.5));
    p.drawRoundedRect(QRectF(14, 10, 196, 28), 6, 6);  // name bar
    p.drawRoundedRect(QRectF(14, 204, 228, 24), 6, 6); // type line
    const bool equipment = variant == u"template_equipment";
    p.drawRoundedRect(QRectF(16, 230, 224, equipment ? 134 : 118), equipment ? 2 : 8, equipment ? 2 : 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(INK, 2));
    p.drawRect(QRectF(20, 44, 216, 156));
    if (variant == u"template_atk") {
        p.setBrush(school.darker(140));
        p.drawEllipse(QRectF(208, 340, 40, 40));
    } else if (variant == u"template_src") {
        p.setBrush(school.lighter(150));
        QPainterPath gem;
        gem.moveTo(128, 352);
        gem.lineTo(142, 366);
        gem.lineTo(128, 380);
        gem.lineTo(114, 366);
        gem.closeSubpath();
        p.drawPath(gem);
    }
}

void draw_art(QPainter& p, QSizeF s, const QColor& sky, const QColor& ground, int seed) {
    const QRectF r(QPointF(0, 0), s);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, sky.lighter(140));
    g.setColorAt(1, sky);
    p.fillRect(r, g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 200, 200));
    p.drawEllipse(QPointF(s.width() * (0.25 + 0.2 * seed), s.height() * 0.3), 18, 18);
    QPainterPath hills;
    hills.moveTo(0, s.height());
    for (int i = 0; i <= 6; ++i)
        hills.lineTo(s.width() * i / 6.0, s.height() * (0.55 + 0.15 * ((i + seed) % 3) / 2.0));
    hills.lineTo(s.width(), s.height());
    hills.closeSubpath();
    p.setBrush(ground);
    p.drawPath(hills);
}

void add_card_faces(Output& out) {
    const QSize face(256, 384);
    const std::pair<const char*, QColor> schools[] = {
        {"generic", QColor(120, 104, 84)}, {"pyromancy", QColor(176, 70, 46)}, {"aquamancy", QColor(58, 104, 168)}};
    const char* variants[] = {"template", "template_atk", "template_equipment", "template_src"};
    for (const auto& [folder, colour] : schools) {
        for (const char* v : variants) {
            const QString variant = QString::fromUtf8(v);
            const QColor c = colour;
            out.images.push_back({QStringLiteral("card_borders/%1/%2.png").arg(QString::fromUtf8(folder), variant), face,
                                  [=](QPainter& p, QSizeF s) { draw_border(p, s, c, variant); }});
        }
    }
    const QSize art(216, 156);
    const std::tuple<const char*, QColor, QColor> arts[] = {
        {"ember_field.png", QColor(200, 110, 60), QColor(90, 40, 30)},
        {"still_water.png", QColor(90, 140, 200), QColor(30, 60, 90)},
        {"grey_hills.png", QColor(150, 150, 140), QColor(70, 80, 60)},
    };
    int seed = 0;
    for (const auto& [file, sky, ground] : arts) {
        const QColor a = sky, b = ground;
        const int n = seed++;
        out.images.push_back({QStringLiteral("card_arts/") + QString::fromUtf8(file), art,
                              [=](QPainter& p, QSizeF s) { draw_art(p, s, a, b, n); }});
    }
}

bool write_image(const QString& root, const Asset& a) {
    QImage image(a.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    a.draw(p, QSizeF(a.size));
    p.end();
    const QString path = root + u'/' + a.path;
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "PNG", 0); // the strongest compression
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KESTRUNE_ASSETS_DIR);

    Output out;
    add_card_images(out);
    add_card_faces(out);

    for (const Asset& a : out.images) {
        if (!write_image(root, a)) {
            std::fprintf(stderr, "card-art: cannot write %s\n", qPrintable(a.path));
            return 1;
        }
    }
    QFile index(root + QStringLiteral("/card_images/index.json"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        index.write(QJsonDocument(out.card_index).toJson(QJsonDocument::Indented)) < 0) {
        std::fprintf(stderr, "card-art: cannot write card_images/index.json\n");
        return 1;
    }
    std::printf("card-art: %zu images and the card index written under %s\n", out.images.size(), qPrintable(root));
    return 0;
}
