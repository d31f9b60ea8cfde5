// The per-user data folder: where the token, settings, keys, replays and bug reports live.
#pragma once

#include <QString>

namespace kestrune {

// The folder (QStandardPaths::AppDataLocation unless overridden), created on demand, owner-
// only (0700). Empty when there is no such location on this system.
QString data_dir();

// Points data_dir() at another folder (a temporary one in tests); empty restores the default.
void set_data_dir_for_tests(const QString& path);

} // namespace kestrune
