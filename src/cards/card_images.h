// The card images every card screen shares: faces looked up by a card's `image_path`, then by
// its name in the image index ("index.json" beside the images), then the card back. Each file
// is decoded once (a miss is remembered too) and scaled once per display size.
//
// The images live under one root folder: the program's resources (":/card_images") by
// default; tests give a folder of their own. Names from the server pass the plain-file-name
// check before they are looked up, so a lookup never leaves the root.
#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

namespace kestrune {

class CardImages {
public:
    static constexpr char DEFAULT_ROOT[] = ":/card_images";
    static constexpr char BACK_FILE[] = "back.png";
    static constexpr char INDEX_FILE[] = "index.json";
    // Bounds on what names from outside can make the cache hold.
    static constexpr int MAX_CACHED_FILES = 2048;
    // A full table shows one image at up to four sizes, each in up to four turns.
    static constexpr int MAX_SIZES_PER_IMAGE = 16;
    // The scaled copies together; past it they are all dropped and made again as asked.
    static constexpr qint64 MAX_SCALED_BYTES = 256ll * 1024 * 1024;

    // How an image is shown on the screen: its size in device pixels before the turn, a turn
    // by quarter turns (as QTransform::rotate counts them), a foil sheen of an untilted card
    // laid over it (none at strength 0), and a tint its colours are multiplied by (none when
    // fully transparent).
    struct Look {
        QSize size;
        int quarter_turns = 0;
        double foil_intensity = 0.0;
        double foil_scale = 0.0;
        QRgb tint = 0;
        bool operator==(const Look&) const = default;
    };

    explicit CardImages(QString root = QString::fromLatin1(DEFAULT_ROOT));

    // The cache of the program's own images, made on first use.
    static CardImages& shared();

    const QString& root() const { return root_; }

    // The decoded file `file_name` of the root; a null image when the name is not plain, the
    // file is missing or it does not decode.
    QImage image(const QString& file_name);
    QImage image(const std::string& file_name) { return image(QString::fromStdString(file_name)); }

    // The card back: BACK_FILE, or a painted back when even that is missing.
    const QImage& back();

    // The image index: card name -> file name (only string values that are plain names);
    // empty when the file is missing or not a JSON object.
    const QHash<QString, QString>& index();

    // A card's face: its `image_path`, else the index entry of its `name`, else the back.
    QImage face(const std::string& image_path, const std::string& name);
    // Whether `image` is the back (painted or not), so callers can tell a face from a back.
    bool is_back(const QImage& image) { return !image.isNull() && image.cacheKey() == back().cacheKey(); }

    // `image` scaled smoothly to `size` (device pixels), kept for the next request of that size.
    QPixmap scaled(const QImage& image, QSize size) { return look(image, Look{size}); }
    // `image` as `look` shows it, made once and kept, so that painting it is a plain copy of
    // pixels at any place on the screen. Turns other than quarter turns count modulo four.
    // `opaque_inset`, when given, receives how far in from every edge the look is fully
    // opaque (what lies beneath that core never shows), or -1 when it has no such core.
    QPixmap look(const QImage& image, const Look& look, int* opaque_inset = nullptr);

    // How far in from every edge `image` is fully opaque, or -1 when no rect within a quarter
    // of its smaller side from the edges is.
    static int opaque_inset_of(const QImage& image);
    // The same for a fully transparent core (a frame drawn around nothing).
    static int clear_inset_of(const QImage& image);

    // Bytes held by the decoded images and their scaled copies (for measurements).
    qint64 bytes_held() const;
    // Forgets everything but the root.
    void clear();

    // The back painted by the program, shown when no back image can be read.
    static QImage painted_back(QSize size = QSize(546, 762));

private:
    struct Scaled {
        Look look;
        QPixmap pixmap;
        int opaque_inset = -1;
    };

    QString root_;
    QHash<QString, QImage> files_; // a null image is a remembered miss
    QHash<qint64, std::vector<Scaled>> scaled_; // by the image's cache key
    qint64 scaled_bytes_ = 0;
    QHash<QString, QString> index_;
    QImage back_;
    bool index_loaded_ = false;
    bool back_loaded_ = false;
};

} // namespace kestrune
