#include "shell/settings.h"

#include "platform/config_store.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

const QString kSection = QStringLiteral("options");

// Finite values are clamped into range; a value that is no number at all (a NaN, an
// infinity, or a text in a hand-edited file) gives `fallback`.
double clamp_scale(const QVariant& v, double fallback) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || v.typeId() == QMetaType::QString)
        return fallback;
    return std::clamp(d, Settings::PREVIEW_SCALE_MIN, Settings::PREVIEW_SCALE_MAX);
}

} // namespace

Settings::Settings(const QString& folder, QObject* parent)
    : QObject(parent), path_(QDir(folder).filePath(QString::fromLatin1(FILE_NAME))) {
    _load();
}

void Settings::_load() {
    ConfigStore store;
    if (!store.load(path_))
        return;
    const QVariant a = store.value(kSection, QStringLiteral("autopass"));
    if (a.typeId() == QMetaType::Bool)
        autopass_ = a.toBool();
    else if (a.typeId() == QMetaType::LongLong)
        autopass_ = a.toLongLong() != 0;
    preview_scale_ = clamp_scale(store.value(kSection, QStringLiteral("preview_scale"), preview_scale_),
                                 PREVIEW_SCALE_DEFAULT);
}

void Settings::_save() {
    ConfigStore store;
    store.set_value(kSection, QStringLiteral("autopass"), autopass_);
    store.set_value(kSection, QStringLiteral("preview_scale"), preview_scale_);
    // A failed write leaves the old file whole; the value holds in memory for the rest of
    // the run, and the failure is kept for the Options to say and written to the runtime log
    // (once until a write succeeds again, so that a dragged slider does not flood it).
    const bool failed = !store.save(path_);
    if (failed && !save_failed_)
        qWarning("Settings could not be written to %s; the options hold for this run only.", qPrintable(path_));
    save_failed_ = failed;
}

void Settings::set_autopass(bool v) {
    autopass_ = v;
    _save();
    emit changed();
}

void Settings::set_preview_scale(double v) {
    // A NaN has no place in the range: keep the value in use.
    if (!std::isnan(v))
        preview_scale_ = std::clamp(v, PREVIEW_SCALE_MIN, PREVIEW_SCALE_MAX);
    _save();
    emit changed();
}

} // namespace kestrune
