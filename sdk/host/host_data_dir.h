#pragma once
// The user's data folder: where the memory-card images (and a controller
// mapping file, gamecontrollerdb.txt) live. It is --data-dir when given, else
// $XDG_DATA_HOME/<project>, else ~/.local/share/<project>, the same folder
// whatever the program is called.
#include <string>

// Empty when no folder can be found (no --data-dir, XDG_DATA_HOME or home).
std::string HostDataDir();

// The image slot A uses when no --card-a is given; empty without a data folder.
std::string HostDefaultCardImage();
