#include "cards/card_images.h"

#include "cards/card_shader.h"
#include "platform/plain_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrune {

namespace {

// The index is a small file of ours; a bigger one is not read at all.
constexpr qint64 INDEX_MAX_BYTES = 4 * 1024 * 1024;

} // namespace

CardImages::CardImages(QString root) : root_(std::move(root)) {}

CardImages& CardImages::shared() {
    static CardImages images;
    // Its pixmaps go while the application still exists, not after it with the statics.
    static const bool cleared_on_exit = [] {
        qAddPostRoutine([] { images.clear(); });
        return true;
    }();
    (void)cleared_on_exit;
    return images;
}

QImage CardImages::image(const QString& file_name) {
    // Only plain names are ever kept, so a name found needs no second check.
    const auto it = files_.constFind(file_name);
    if (it != files_.constEnd())
        return *it;
    if (!is_plain_file_name(file_name))
        return {};
    if (files_.size() >= MAX_CACHED_FILES) {
        // Names from outside must not grow the cache without end: misses go first, then all.
        files_.removeIf([](const auto& entry) { return entry.value().isNull(); });
        if (files_.size() >= MAX_CACHED_FILES) {
            files_.clear();
            scaled_.clear();
            scaled_bytes_ = 0;
        }
    }
    QImage decoded(QDir(root_).filePath(file_name));
    if (!decoded.isNull() && decoded.format() != QImage::Format_ARGB32_Premultiplied)
        decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    files_.insert(file_name, decoded);
    return decoded;
}

const QImage& CardImages::back() {
    if (!back_loaded_) {
        back_loaded_ = true;
        back_ = image(QString::fromLatin1(BACK_FILE));
        if (back_.isNull())
            back_ = painted_back();
    }
    return back_;
}

const QHash<QString, QString>& CardImages::index() {
    if (index_loaded_)
        return index_;
    index_loaded_ = true;
    QFile file(QDir(root_).filePath(QString::fromLatin1(INDEX_FILE)));
    if (!file.open(QIODevice::ReadOnly) || file.size() > INDEX_MAX_BYTES)
        return index_;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(INDEX_MAX_BYTES));
    if (!doc.isObject())
        return index_;
    const QJsonObject obj = doc.object();
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        const QString value = it.value().toString();
        if (is_plain_file_name(value))
            index_.insert(it.key(), value);
    }
    return index_;
}

QImage CardImages::face(const std::string& image_path, const std::string& name) {
    if (!image_path.empty()) {
        QImage img = image(image_path);
        if (!img.isNull())
            return img;
    }
    if (!name.empty()) {
        const auto& idx = index();
        const auto it = idx.constFind(QString::fromStdString(name));
        if (it != idx.constEnd()) {
            QImage img = image(*it);
            if (!img.isNull())
                return img;
        }
    }
    return back();
}

namespace {

qint64 pixmap_bytes(const QPixmap& p) { return qint64(p.width()) * p.height() * (p.depth() / 8); }

} // namespace

namespace {

// How far in from every edge every pixel of `source` passes `keep`, or -1 when no rect within
// a quarter of its smaller side from the edges does.
template <typename Keep>
int inset_where(const QImage& source, Keep keep) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    const int limit = std::min(w, h) / 4;
    auto at = [&img, &keep](int x, int y) { return keep(qAlpha(reinterpret_cast<const QRgb*>(img.constScanLine(y))[x])); };
    // The first ring in from the edge that passes all round, then everything within it.
    int m = 0;
    for (; m <= limit; ++m) {
        bool ring = true;
        for (int x = m; ring && x < w - m; ++x)
            ring = at(x, m) && at(x, h - 1 - m);
        for (int y = m; ring && y < h - m; ++y)
            ring = at(m, y) && at(w - 1 - m, y);
        if (ring)
            break;
    }
    if (m > limit)
        return -1;
    for (int y = m; y < h - m; ++y)
        for (int x = m; x < w - m; ++x)
            if (!at(x, y))
                return -1;
    return m;
}

} // namespace

int CardImages::opaque_inset_of(const QImage& image) {
    return inset_where(image, [](int alpha) { return alpha == 255; });
}

int CardImages::clear_inset_of(const QImage& image) {
    return inset_where(image, [](int alpha) { return alpha == 0; });
}

QPixmap CardImages::look(const QImage& image, const Look& wanted, int* opaque_inset) {
    if (opaque_inset)
        *opaque_inset = -1;
    if (image.isNull() || wanted.size.isEmpty())
        return {};
    Look key = wanted;
    key.quarter_turns = ((wanted.quarter_turns % 4) + 4) % 4;
    if (!(key.foil_intensity > 0.0))
        key.foil_intensity = key.foil_scale = 0.0;
    std::vector<Scaled>& sizes = scaled_[image.cacheKey()];
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        if (it->look == key) {
            if (it + 1 != sizes.end())
                std::rotate(it, it + 1, sizes.end()); // most recent last
            if (opaque_inset)
                *opaque_inset = sizes.back().opaque_inset;
            return sizes.back().pixmap;
        }
    }
    QImage shown = key.size == image.size()
                       ? image
                       : image.scaled(key.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (key.foil_intensity > 0.0) {
        // The sheen stays on the card: where the face is transparent, so is the look.
        QImage lit = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&lit);
        paint_foil_sheen(p, QRectF(lit.rect()), key.foil_intensity, key.foil_scale);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, shown);
        p.end();
        shown = lit;
    }
    if (qAlpha(key.tint) != 0) {
        // Multiplied as the tint would be over the card on the screen; the card's own alpha
        // stays, so a transparent corner does not take the tint's colour.
        shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int tr = qRed(key.tint), tg = qGreen(key.tint), tb = qBlue(key.tint);
        for (int y = 0; y < shown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = line[x];
                line[x] = qRgba(qRed(c) * tr / 255, qGreen(c) * tg / 255, qBlue(c) * tb / 255, qAlpha(c));
            }
        }
    }
    if (key.quarter_turns != 0)
        shown = shown.transformed(QTransform().rotate(90.0 * key.quarter_turns));
    QPixmap made = QPixmap::fromImage(shown);
    const qint64 bytes = pixmap_bytes(made);
    if (scaled_bytes_ + bytes > MAX_SCALED_BYTES) {
        scaled_.clear();
        scaled_bytes_ = 0;
    }
    std::vector<Scaled>& list = scaled_[image.cacheKey()];
    if (int(list.size()) >= MAX_SIZES_PER_IMAGE) {
        scaled_bytes_ -= pixmap_bytes(list.front().pixmap);
        list.erase(list.begin());
    }
    const int inset = opaque_inset_of(shown);
    list.push_back({key, made, inset});
    scaled_bytes_ += bytes;
    if (opaque_inset)
        *opaque_inset = inset;
    return made;
}

qint64 CardImages::bytes_held() const {
    qint64 total = 0;
    for (const QImage& img : files_)
        total += img.sizeInBytes();
    if (!back_.isNull() && !files_.contains(QString::fromLatin1(BACK_FILE)))
        total += back_.sizeInBytes();
    return total + scaled_bytes_;
}

void CardImages::clear() {
    files_.clear();
    scaled_.clear();
    scaled_bytes_ = 0;
    index_.clear();
    back_ = QImage();
    index_loaded_ = false;
    back_loaded_ = false;
}

QImage CardImages::painted_back(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const qreal r = size.width() * 0.06;
    QLinearGradient fill(outer.topLeft(), outer.bottomRight());
    fill.setColorAt(0, QColor(0x3a, 0x1f, 0x5c));
    fill.setColorAt(1, QColor(0x14, 0x0b, 0x24));
    QPainterPath body;
    body.addRoundedRect(outer, r, r);
    p.fillPath(body, fill);
    p.setPen(QPen(QColor(0xd8, 0xb2, 0x5a), size.width() * 0.025));
    p.drawRoundedRect(outer.adjusted(size.width() * 0.05, size.width() * 0.05, -size.width() * 0.05,
                                     -size.width() * 0.05),
                      r * 0.7, r * 0.7);
    // A diamond in the middle, so the back reads as one even at thumbnail size.
    const QPointF c = outer.center();
    const qreal d = size.width() * 0.22;
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - d * 1.4);
    diamond.lineTo(c.x() + d, c.y());
    diamond.lineTo(c.x(), c.y() + d * 1.4);
    diamond.lineTo(c.x() - d, c.y());
    diamond.closeSubpath();
    p.fillPath(diamond, QColor(0xd8, 0xb2, 0x5a));
    return img;
}

} // namespace kestrune
