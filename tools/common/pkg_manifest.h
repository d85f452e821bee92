#pragma once
// Reads the plain-text package manifest (see docs/package-tools.md) into a
// package description for the writer.

#include "tools/common/pkg_writer.h"

#include <string>

namespace pkgtool {

// Parses manifest text; relative source paths are taken from baseDir. On
// failure returns false and sets error to "line N: reason".
bool ParseManifest(const std::string& text, const std::string& baseDir, PackageSpec* out, std::string* error);

// Four-character code from a manifest token: up to four characters, padded
// with blanks. Returns false for an empty or longer token.
bool ParseTypeCode(const std::string& token, uint32_t* code);

// The code of a type name such as "TEXT"; 0 for a name ParseTypeCode refuses.
uint32_t TypeCode(const char* name);

// The bytes a "fill:N" source stands for: a pattern that differs per asset id.
std::vector<uint8_t> FillBytes(uint32_t id, size_t count);

// An asset of size fill bytes, named "asset<id>", as a "fill:N" source gives.
AssetSpec FillAsset(uint32_t id, const char* type, size_t size, uint32_t align = 1);

} // namespace pkgtool
