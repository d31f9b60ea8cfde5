// File names that come from outside (a card reference, an image path from the server):
// only a plain name of one file is used, and the path made from it stays in its folder.
#pragma once

#include <QString>
#include <QStringView>

namespace kestrune {

// The longest name accepted; a longer one is refused rather than cut.
inline constexpr qsizetype PLAIN_NAME_MAX = 255;

// Not empty, at most PLAIN_NAME_MAX characters, not "." or "..", no "/" or "\\", no ":"
// (drive letters, resource roots) and no control character or line break.
bool is_plain_file_name(QStringView name);

// `folder` + "/" + `name` when `name` is a plain file name and the cleaned path still lies
// inside `folder`; empty otherwise.
QString path_in_folder(const QString& folder, const QString& name);

} // namespace kestrune
