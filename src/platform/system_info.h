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

} // namespace kestrune
