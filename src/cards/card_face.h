// A card face drawn from card data instead of a finished card image: the 256 × 384 face
// with its named elements (texts, the art and the border template), filled from one record.
// The art and the borders come with the client's assets; a file that is not there keeps
// what the face shows by default.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringView>

class QPainter;

namespace kestrune::cards {

// What a face is filled from; callers build it. Empty texts mean "none".
struct CardFaceRecord {
    QString name;
    QString card_type;    // the type line; also chooses the border variant
    QString textbox;      // rules text
    QString flavour_text;
    QString cost;
    QString fuel;
    QString power;        // also chooses the border variant
    QString image_path;   // the art's file name under "card_arts"
    QString school;       // chooses the border folder
    qint64 instance_id = 0; // the renderer's cache key; 0: never cached
};

// One named element of the face: a text, or an image for the art and the template.
struct FaceElement {
    QString text;
    bool visible = true;
    QImage image;
    QString image_file; // the asset file the image came from, empty for the default
};

// The client's shipped assets, as a Qt resource of this library.
inline const QString ASSETS_ROOT = QStringLiteral(":/");

// "card_borders/<folder>/<variant>.png" for the record's school, type and power.
QString border_template_path(const CardFaceRecord& record);

class Card {
public:
    static constexpr QSize NATIVE{256, 384};
    static constexpr QStringView NAMES[] = {u"NameLabel", u"TypeLabel", u"Textbox", u"FlavourLabel", u"CostLabel",
                                            u"FuelLabel", u"PowerLabel", u"Illustration", u"Template"};

    // `assets_root` holds "card_arts" and "card_borders".
    explicit Card(QString assets_root = ASSETS_ROOT);

    void setup(const CardFaceRecord& record);
    // The element of that name; an unknown name gives an empty, hidden element.
    const FaceElement& element(QStringView name) const;
    // Draws the face in its native 256 × 384 coordinates.
    void paint(QPainter& painter) const;

    // Decoded asset images by path, "missing" included, so that no face decodes one twice.
    static QImage load_asset(const QString& path);

private:
    enum Id { NameLabel, TypeLabel, Textbox, FlavourLabel, CostLabel, FuelLabel, PowerLabel, Illustration, Template, Count };
    void set_image(Id id, const QString& folder, const QString& file_name);

    QString root_;
    FaceElement elements_[Count];
};

} // namespace kestrune::cards
