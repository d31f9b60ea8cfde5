#include "cards/card_images.h"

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
    if (!is_plain_file_name(file_name))
        return {};
    const auto it = files_.constFind(file_name);
    if (it != files_.constEnd())
        return *it;
    if (files_.size() >= MAX_CACHED_FILES) {
        // Names from outside must not grow the cache without end: misses go first, then all.
        files_.removeIf([](const auto& entry) { return entry.value().isNull(); });
        if (files_.size() >= MAX_CACHED_FILES) {
            files_.clear();
            scaled_.clear();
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

QPixmap CardImages::scaled(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty())
        return {};
    std::vector<Scaled>& sizes = scaled_[image.cacheKey()];
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        if (it->size == size) {
            if (it + 1 != sizes.end())
                std::rotate(it, it + 1, sizes.end()); // most recent last
            return sizes.back().pixmap;
        }
    }
    if (int(sizes.size()) >= MAX_SIZES_PER_IMAGE)
        sizes.erase(sizes.begin());
    const QImage resized =
        size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sizes.push_back({size, QPixmap::fromImage(resized)});
    return sizes.back().pixmap;
}

qint64 CardImages::bytes_held() const {
    qint64 total = 0;
    for (const QImage& img : files_)
        total += img.sizeInBytes();
    if (!back_.isNull() && !files_.contains(QString::fromLatin1(BACK_FILE)))
        total += back_.sizeInBytes();
    for (const auto& sizes : scaled_)
        for (const Scaled& s : sizes)
            total += qint64(s.pixmap.width()) * s.pixmap.height() * (s.pixmap.depth() / 8);
    return total;
}

void CardImages::clear() {
    files_.clear();
    scaled_.clear();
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
