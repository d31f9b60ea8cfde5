/*
 * Turns a card record into a painted face. setup copies the record's texts into the elements and
 * picks the art and border files, which load_asset reads through a cache shared by all cards.
 * paint then draws whatever the elements hold, back to front, and reads no files itself. The
 * constructor loads the generic border first, so a card has its default before any setup.
 */
#include "cards/card_face.h"

#include "platform/plain_name.h"
#include "platform/text.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace kestrune::cards {

namespace {

// Texts longer than a face can show are cut before they are laid out.
constexpr qsizetype MAX_FACE_TEXT = 1000;

QString bounded(const QString& s) { return outside_text(s, MAX_FACE_TEXT); }

// Asset paths are fixed folder names plus a checked plain file name. Misses are kept too, so
// the cache starts again when many distinct names were asked for.
constexpr qsizetype MAX_CACHED_PATHS = 4096;

QHash<QString, QImage>& image_cache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// Size, bold and italic are set on every call because the painter keeps the font of the text drawn
// before. The pixel size is in face coordinates, so text scales with the painter's transform.
void draw_text(QPainter& p, const FaceElement& e, const QRectF& box, int px, int flags, bool bold = false,
               bool italic = false, const QColor& colour = QColor(24, 20, 16)) {
    if (!e.visible || e.text.isEmpty())
        return;
    QFont font = p.font();
    font.setPixelSize(px);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, flags, e.text);
}

void draw_badge(QPainter& p, const FaceElement& e, const QRectF& box, const QColor& fill) {
    // draw_text makes the same check, but without this one an empty badge would still leave its
    // coloured disc.
    if (!e.visible || e.text.isEmpty())
        return;
    p.setPen(QPen(QColor(20, 16, 12), 1.5));
    p.setBrush(fill);
    p.drawEllipse(box);
    draw_text(p, e, box, 14, Qt::AlignCenter, true, false, Qt::white);
}

} // namespace

QString border_template_path(const CardFaceRecord& r) {
    const QString folder = r.school == u"Pyromancy"   ? QStringLiteral("pyromancy")
                           : r.school == u"Aquamancy" ? QStringLiteral("aquamancy")
                                                      : QStringLiteral("generic");
    QString variant;
    // The type is tested before the power, so an "Equipment" with a power still gets
    // template_equipment. A "Pyromancy" card of another type with power "3" gives
    // "card_borders/pyromancy/template_atk.png". The comparisons are exact, case included.
    if (r.card_type == u"Equipment" || r.card_type == u"Triggered effect" || r.card_type == u"Activated effect")
        variant = QStringLiteral("template_equipment");
    else if (r.card_type == u"Mana Source")
        variant = QStringLiteral("template_src");
    else if (!r.power.isEmpty())
        variant = QStringLiteral("template_atk");
    else
        variant = QStringLiteral("template");
    return QStringLiteral("card_borders/%1/%2.png").arg(folder, variant);
}

QImage Card::load_asset(const QString& path) {
    auto& cache = image_cache();
    auto it = cache.constFind(path);
    // A null image found here is a remembered miss and is returned as such, so a file added later
    // is not seen until the cache is cleared.
    if (it != cache.cend())
        return *it;
    QImage image;
    if (!path.isEmpty() && QFile::exists(path))
        image.load(path);
    // Cards that already took an image keep it after the clear, since QImage shares its pixels by
    // reference count.
    if (cache.size() >= MAX_CACHED_PATHS)
        cache.clear();
    cache.insert(path, image);
    return image;
}

// The root is joined to folder names without a separator, so it must end in a slash, as ":/" does.
Card::Card(QString assets_root) : root_(std::move(assets_root)) {
    // The face's own default border, shown until a record names one that is shipped.
    const QString border = root_ + QStringLiteral("card_borders/generic/template.png");
    elements_[Template].image = load_asset(border);
}

void Card::set_image(Id id, const QString& folder, const QString& file_name) {
    const QString path = path_in_folder(root_ + folder, file_name);
    const QImage image = load_asset(path);
    // A failed load leaves both the image and image_file as they were, so the two always describe
    // the same picture.
    if (image.isNull())
        return;
    elements_[id].image = image;
    elements_[id].image_file = folder + u'/' + file_name;
}

void Card::setup(const CardFaceRecord& r) {
    elements_[NameLabel].text = bounded(r.name);
    elements_[TypeLabel].text = bounded(r.card_type);
    elements_[Textbox].text = bounded(r.textbox);
    elements_[FlavourLabel].text = bounded(r.flavour_text);
    // Visibility follows the record's text: a cost of "0" is not empty and gets its badge, while
    // "" hides it. It is set both ways, so a later setup can show a badge again.
    const std::pair<Id, const QString*> badges[] = {{CostLabel, &r.cost}, {FuelLabel, &r.fuel}, {PowerLabel, &r.power}};
    for (const auto& [id, text] : badges) {
        elements_[id].text = bounded(*text);
        elements_[id].visible = !text->isEmpty();
    }
    if (!r.image_path.isEmpty())
        set_image(Illustration, QStringLiteral("card_arts"), r.image_path);
    const QString border = border_template_path(r);
    // set_image takes folder and file name apart: "card_borders/generic/template.png" splits into
    // "card_borders/generic" and "template.png".
    const qsizetype slash = border.lastIndexOf(u'/');
    set_image(Template, border.first(slash), border.sliced(slash + 1));
}

const FaceElement& Card::element(QStringView name) const {
    // Static because the function returns a reference, which must outlive the call.
    static const FaceElement none{{}, false, {}, {}};
    // The index into NAMES is used for elements_ too, so NAMES and Id must keep the same order.
    for (int i = 0; i < Count; ++i) {
        if (NAMES[i] == name)
            return elements_[i];
    }
    return none;
}

void Card::paint(QPainter& p) const {
    // The helpers change font, pen and brush; the restore at the end gives the caller's painter
    // back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF face(QPointF(0, 0), QSizeF(NATIVE));
    const QRectF art(20, 44, 216, 156);
    if (const QImage& a = elements_[Illustration].image; !a.isNull())
        p.drawImage(art, a);
    else
        p.fillRect(art, QColor(70, 66, 60));
    // The border covers the whole face and is drawn over the art, so the art shows only where the
    // template is transparent. The texts follow, or the border would hide them.
    if (const QImage& t = elements_[Template].image; !t.isNull())
        p.drawImage(face, t);
    else {
        p.setPen(QPen(QColor(40, 34, 28), 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(face.adjusted(3, 3, -3, -3), 12, 12);
    }
    draw_text(p, elements_[NameLabel], QRectF(18, 12, 190, 24), 15, Qt::AlignLeft | Qt::AlignVCenter, true);
    draw_text(p, elements_[TypeLabel], QRectF(18, 206, 220, 20), 11, Qt::AlignHCenter | Qt::AlignVCenter, true);
    draw_text(p, elements_[Textbox], QRectF(22, 232, 212, 86), 11, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    draw_text(p, elements_[FlavourLabel], QRectF(22, 318, 212, 28), 9, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
              false, true, QColor(70, 60, 50));
    draw_badge(p, elements_[CostLabel], QRectF(214, 8, 32, 32), QColor(200, 60, 40));
    draw_badge(p, elements_[FuelLabel], QRectF(12, 344, 32, 32), QColor(60, 120, 200));
    draw_badge(p, elements_[PowerLabel], QRectF(212, 344, 32, 32), QColor(190, 150, 40));
    p.restore();
}

} // namespace kestrune::cards
