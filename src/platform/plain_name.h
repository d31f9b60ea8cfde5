// File names that come from outside (a card reference, an image path from the server):
// only a plain name of one file is used, and the path made from it stays in its folder.
#pragma once

#include <QString>
#include <QStringView>

namespace kestrune {

// Not empty, not "." or "..", no "/" or "\\", no ":" (drive letters, resource roots) and no
// control character.
bool is_plain_file_name(QStringView name);

// `folder` + "/" + `name` when `name` is a plain file name and the cleaned path still lies
// inside `folder`; empty otherwise.
QString path_in_folder(const QString& folder, const QString& name);

} // namespace kestrune
