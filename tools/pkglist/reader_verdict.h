#pragma once
// The engine's own package reader run over a file, so the lister's verdict is
// the game's: every message the reader gives while it opens the package and
// loads its layers, and whether it refuses the package outright.
#include <string>
#include <vector>

struct ReaderVerdict {
    bool refused = false;               // the game cannot use the package at all
    std::vector<std::string> messages;  // what the reader reported, one line each
};

// `path` names a regular file (the caller has checked it).
ReaderVerdict ReadWithEngineReader(const std::string& path);
