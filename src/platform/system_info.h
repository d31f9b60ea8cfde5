// Facts about the system the client runs on, as the updater and the bug report name them.
#pragma once

#include <QString>

namespace kestrune {

// The operating system's name: "Linux", "Windows", "Android", "FreeBSD", "NetBSD",
// "OpenBSD", "BSD" (other BSDs), "macOS", "iOS", or else the kernel's own name.
// The update manifest lists its packages under these names.
QString os_name();

// Whether `name` is one of the Unix-like systems whose install replaces the executable.
bool is_unix_like(const QString& name);

// The running program's own executable file, absolute.
QString executable_path();

// The device's model name as the system reports it (on desktops the firmware's product
// name when it gives one, else the system's product name).
QString os_model();

// The operating system's locale code, such as "en_US" (not the interface language).
QString system_locale();

// The primary screen's size in pixels as "<width>x<height>"; "0x0" without a screen.
QString screen_size_text();

// The runtime's own version text (the Qt library's version), or "" when it gives none.
QString engine_version();

} // namespace kestrune
