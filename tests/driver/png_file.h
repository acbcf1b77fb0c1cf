// Pictures as PNG files, through libpng's simplified API: the picture of a failed check is saved
// beside the entry's log, and stored screenshots are read back for the tests.
#pragma once

#include "picture.h"

#include <optional>
#include <string>

namespace driver {

// Writes the picture as an 8-bit RGB PNG; false, with the reason in *why, when it cannot.
bool WritePng(const Picture& picture, const std::string& path, std::string* why);

// Reads a PNG of any kind as 8-bit RGB (alpha composed on black, as `convert -alpha off` drops
// it); none, with the reason in *why, when it cannot.
std::optional<Picture> ReadPng(const std::string& path, std::string* why);

} // namespace driver
