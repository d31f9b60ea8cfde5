// The player's two options, kept in "settings.cfg" in the per-user data folder. Loaded once
// when made; every setter rewrites the file at once, so the file holds the values in use.
#pragma once

#include <QObject>
#include <QString>

namespace kestrune {

class Settings : public QObject {
    Q_OBJECT
public:
    static constexpr char FILE_NAME[] = "settings.cfg";
    static constexpr double PREVIEW_SCALE_MIN = 0.2;
    static constexpr double PREVIEW_SCALE_MAX = 0.9;
    static constexpr double PREVIEW_SCALE_DEFAULT = 0.65;

    // `folder` is the per-user data folder; the file is FILE_NAME inside it.
    explicit Settings(const QString& folder, QObject* parent = nullptr);

    const QString& PATH() const { return path_; }
    bool autopass() const { return autopass_; }
    double preview_scale() const { return preview_scale_; }

    void set_autopass(bool v);
    void set_preview_scale(double v);
    // Whether the last change could not be written: the file keeps its older values, and the
    // values in use hold for the rest of the run only.
    bool save_failed() const { return save_failed_; }

signals:
    void changed();

private:
    void _load();
    void _save();

    QString path_;
    bool autopass_ = false;
    double preview_scale_ = PREVIEW_SCALE_DEFAULT;
    bool save_failed_ = false;
};

} // namespace kestrune
