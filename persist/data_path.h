// The per-user data folder that holds settings.txt and the high-score tables.
#pragma once

#include <string>

// Full UTF-8 path of a data file. The folder is the per-user data folder
// (APPDATA on Windows; $XDG_DATA_HOME, else ~/.local/share, elsewhere) plus
// "Lumivex", created on every call; when it cannot be made, the application
// directory is used instead.
std::string DataPath(const std::string& fileName);
