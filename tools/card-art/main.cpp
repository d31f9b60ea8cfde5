// Draws the client's placeholder card art and writes it under assets/: the card back, a face
// for every card the local game server serves with the board's name index, and the card-face
// borders and art that the face renderer reads. Run by hand after a change; its output is
// committed, with the list of images the build ships (card_images/files.cmake).
//
//   card-art [assets folder]      (default: the source tree's assets/)
//
// Each group of images is one function that adds its entries to the list; a new group (the
// board's, say) is one more function called from main.
#include "support/local_cards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

struct Asset {
    QString path; // relative to the assets folder
    QSize size;
    std::function<void(QPainter&, QSizeF)> draw;
    // Faces carry few colours: kept as an indexed image, they take a third of the bytes.
    bool indexed = false;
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

// The colour of a pitch: red, yellow, blue; grey for a card without pitch.
QColor pitch_colour(qint64 pitch) {
    switch (pitch) {
    case 1:
        return QColor(200, 64, 52);
    case 2:
        return QColor(214, 186, 70);
    case 3:
        return QColor(64, 112, 200);
    default:
        return QColor(120, 120, 120);
    }
}

QString joined(const std::vector<std::string>& words, const char* separator) {
    QStringList out;
    for (const std::string& w : words)
        if (!w.empty())
            out << QString::fromStdString(w);
    return out.join(QLatin1String(separator));
}

// A round badge with a number, for the cost (top right), the power (bottom left) and the
// defence (bottom right).
void draw_badge(QPainter& p, QPointF centre, const QColor& fill, qint64 value) {
    p.setPen(QPen(INK, 2));
    p.setBrush(fill);
    p.drawEllipse(centre, 17, 17);
    p.setPen(fill.lightness() > 140 ? INK : PARCHMENT);
    set_font(p, 17, true);
    p.drawText(QRectF(centre.x() - 17, centre.y() - 17, 34, 34), Qt::AlignCenter, QString::number(value));
}

// A plain face: the pitch strip, the name bar with the cost, a coloured art panel by pitch, the
// type line with the class, a text box with the keywords, power and defence.
void draw_card_image(QPainter& p, QSizeF s, const com::CardInfo& card) {
    const QColor pitch = pitch_colour(card.pitch);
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
    // The pitch as dots under the name, as many as it gives.
    for (qint64 i = 0; i < std::clamp<qint64>(card.pitch, 0, 3); ++i)
        p.drawEllipse(QPointF(s.width() / 2 + (double(i) - double(card.pitch - 1) / 2) * 14, 47), 4, 4);
    p.setPen(INK);
    const QString name = QString::fromStdString(card.name);
    set_font(p, name.size() > 20 ? 13 : 16, true);
    const qreal name_right = card.cost >= 0 ? 48 : 16;
    p.drawText(QRectF(16, 18, s.width() - 16 - name_right, 24), Qt::AlignCenter | Qt::TextWordWrap, name);
    if (card.cost >= 0)
        draw_badge(p, QPointF(s.width() - 30, 32), PARCHMENT.darker(115), card.cost);

    QString type = QString::fromStdString(card.klass);
    if (type == u"Generic")
        type.clear();
    const QString types = joined(card.types(), " "), subtypes = joined(card.subtypes(), " ");
    type = (type.isEmpty() ? types : type + u' ' + types) + (subtypes.isEmpty() ? QString() : QStringLiteral(" – ") + subtypes);
    set_font(p, 12, true);
    const qreal type_y = 58 + s.height() * 0.42;
    p.drawText(QRectF(16, type_y, s.width() - 32, 20), Qt::AlignCenter, type);
    const QString text = joined(card.keywords(), ". ");
    set_font(p, 13);
    p.drawText(QRectF(22, type_y + 26, s.width() - 44, s.height() - type_y - 80), Qt::TextWordWrap | Qt::AlignHCenter,
               text.isEmpty() ? text : text + u'.');
    if (card.power >= 0)
        draw_badge(p, QPointF(34, s.height() - 34), QColor(176, 70, 46), card.power);
    if (card.defense >= 0)
        draw_badge(p, QPointF(s.width() - 34, s.height() - 34), QColor(90, 96, 110), card.defense);
}

void add_card_images(Output& out) {
    const QSize size(250, 350);
    out.images.push_back({QStringLiteral("card_images/back.png"), size, draw_back});
    for (const kestrune::test::LocalFace& f : kestrune::test::local_faces()) {
        const QString file = QString::fromStdString(f.file);
        const auto card = f.card;
        out.images.push_back({QStringLiteral("card_images/") + file, size,
                              [card](QPainter& p, QSizeF s) { draw_card_image(p, s, *card); }, true});
        // The board looks faces up by name: the first card of a name has it.
        const QString name = QString::fromStdString(card->name);
        if (!name.isEmpty() && !out.card_index.contains(name))
            out.card_index.insert(name, file);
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

// The image in 256 colours: the ones it uses most (its flat fills and text), every other pixel
// (the edges' blends) the nearest of them.
QImage indexed(const QImage& argb) {
    QHash<QRgb, int> uses;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            ++uses[line[x]];
    }
    std::vector<std::pair<int, QRgb>> order;
    for (auto it = uses.constBegin(); it != uses.constEnd(); ++it)
        order.push_back({it.value(), it.key()});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> table;
    for (size_t i = 0; i < order.size() && i < 256; ++i)
        table << order[i].second;
    return argb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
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
    if (a.indexed)
        image = indexed(image);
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
    // The images of card_images/ the build ships, listed by name (the build takes no globs).
    QStringList shipped{QStringLiteral("card_images/index.json")};
    for (const Asset& a : out.images)
        if (a.path.startsWith(u"card_images/"))
            shipped << a.path;
    QFile list(root + QStringLiteral("/card_images/files.cmake"));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        list.write(("# Written by tools/card-art: the card images the build ships.\nset(CARD_IMAGE_FILES\n  " +
                    shipped.join(QStringLiteral("\n  ")) + ")\n")
                       .toUtf8()) < 0) {
        std::fprintf(stderr, "card-art: cannot write card_images/files.cmake\n");
        return 1;
    }
    // Faces of cards no longer served go.
    std::set<QString> drawn;
    for (const Asset& a : out.images)
        drawn.insert(a.path.section(u'/', -1));
    for (const QString& old : QDir(root + QStringLiteral("/card_images")).entryList({QStringLiteral("*.png")}, QDir::Files))
        if (!drawn.count(old))
            QFile::remove(root + QStringLiteral("/card_images/") + old);
    QFile index(root + QStringLiteral("/card_images/index.json"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        index.write(QJsonDocument(out.card_index).toJson(QJsonDocument::Indented)) < 0) {
        std::fprintf(stderr, "card-art: cannot write card_images/index.json\n");
        return 1;
    }
    std::printf("card-art: %zu images and the card index written under %s\n", out.images.size(), qPrintable(root));
    return 0;
}
