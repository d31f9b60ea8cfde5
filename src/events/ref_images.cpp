/*
 * Turns a card reference into a picture through a cache of its own, with the card back for a
 * refused name or a null image.
 */
#include "events/ref_images.h"

#include "cards/card_images.h"
#include "platform/plain_name.h"

namespace kestrune {

RefImages::RefImages(CardImages& images) : images_(images), back_(images.back()) {}

QImage RefImages::image_for(const std::string& ref) { return image_for(QString::fromStdString(ref)); }

QImage RefImages::image_for(const QString& ref) {
    const auto it = by_ref_.constFind(ref);
    if (it != by_ref_.constEnd())
        return *it;
    QImage img;
    if (is_plain_file_name(ref)) {
        ++file_lookups_;
        img = images_.image(ref + QStringLiteral(".png"));
    }
    if (img.isNull())
        img = back_;
    // Emptied whole before the insert, so the cache never holds more than MAX_REMEMBERED entries.
    if (by_ref_.size() >= MAX_REMEMBERED)
        by_ref_.clear();
    by_ref_.insert(ref, img);
    return img;
}

} // namespace kestrune
