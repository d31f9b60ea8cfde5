// The check that every file name from outside input passes before it becomes part of a path
// (an image name from the server, a download's name, an account's folder).
#pragma once

#include <QStringView>

namespace kestrune {

// The longest name accepted; longer names are refused rather than cut.
inline constexpr qsizetype PLAIN_NAME_MAX = 255;

// Whether `name` is a plain file name: not empty, at most PLAIN_NAME_MAX characters, not
// "." or "..", and without path separators ('/', '\\'), drive or stream marks (':') and
// control characters. A plain name joined to a folder always names a file inside it.
bool is_plain_file_name(QStringView name);

} // namespace kestrune
