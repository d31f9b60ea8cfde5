// The hand-off of a downloaded package to Android's package installer, through the
// program's own installer class on the Android side.
#pragma once

#include <QString>

#include <memory>

namespace kestrune {

class AndroidInstaller {
public:
    virtual ~AndroidInstaller() = default;

    // Whether the installer class can be reached from this program.
    virtual bool available() const = 0;

    // Starts the system installer on the package at `absolute_path`: "" once it has been
    // started, otherwise a text that describes the error (shown to the player).
    virtual QString install_apk(const QString& absolute_path) = 0;
};

// This build's installer. Outside Android it is never available.
std::unique_ptr<AndroidInstaller> make_android_installer();

} // namespace kestrune
