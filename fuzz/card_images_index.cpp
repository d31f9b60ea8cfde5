// A card_images/index.json, whatever it holds: the index keeps only plain file names, and a
// face looked up through it is an image, or the card back.
#include "fuzz_process.h"
#include "cards/card_images.h"
#include "platform/plain_name.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace kestrune;

namespace {

struct Rig {
    fuzz::Process process{true};
    QGuiApplication app{process.argc, process.argv};
    QTemporaryDir dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = [] {
        auto* r = new Rig;
        // One real face beside the index, so that a name it maps to this file finds an image.
        QImage face(8, 12, QImage::Format_ARGB32);
        face.fill(Qt::darkRed);
        face.save(QDir(r->dir.path()).filePath(QStringLiteral("face.png")));
        return r;
    }();
    {
        QFile f(QDir(rig->dir.path()).filePath(QString::fromLatin1(CardImages::INDEX_FILE)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CardImages images(rig->dir.path());
    const QHash<QString, QString>& index = images.index();
    int looked_up = 0;
    for (auto it = index.begin(); it != index.end() && looked_up < 8; ++it, ++looked_up) {
        if (!is_plain_file_name(it.value()))
            std::abort();
        const QImage image = images.face(std::string(), it.key().toStdString());
        if (image.isNull())
            std::abort();
    }
    // A name the index does not hold shows the back.
    const std::string unknown = "\x01 no such card";
    if (!index.contains(QString::fromStdString(unknown)) && !images.is_back(images.face(std::string(), unknown)))
        std::abort();
    return 0;
}
