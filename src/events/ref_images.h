// Card images by card reference for the booster and draft screens: "<ref>.png" among the
// shipped card images, else the card back. Each reference is looked up once per screen (a
// back is remembered too); the decoding is the shared card image cache's.
//
// A reference is a name from the server: one that is not a plain file name (a separator,
// "..", empty, a control character) gets the back without any file being looked at.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <string>

namespace kestrune {

class CardImages;

class RefImages {
public:
    // References remembered per screen; more are still shown, just looked up again.
    static constexpr qsizetype MAX_REMEMBERED = 4096;

    explicit RefImages(CardImages& images);

    QImage image_for(const std::string& ref);
    QImage image_for(const QString& ref);
    const QImage& back() const { return back_; }

    // Lookups handed to the image cache (one per distinct plain reference).
    qint64 file_lookups() const { return file_lookups_; }

private:
    CardImages& images_;
    QImage back_;
    QHash<QString, QImage> by_ref_;
    qint64 file_lookups_ = 0;
};

} // namespace kestrune
