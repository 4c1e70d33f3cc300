// Writers for each kind of asset. Each throws std::runtime_error (or
// ManifestError for a bad value) with a message naming the entry.
#pragma once

#include <string>
#include <string_view>

#include "Manifest.h"

namespace art {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// "#rrggbb", "#rrggbbaa" or "none" (fully transparent).
Rgba colourValue(const Entry& entry, std::string_view key, Rgba fallback);

void writeImage(const Entry& entry, const Asset& asset, const std::string& path);
void writeParticle(const Entry& entry, const Asset& asset, const std::string& path);
void writeSound(const Entry& entry, const Asset& asset, const std::string& path);

// Prepares what the writers share (the text renderer) before threads start.
void warmUpImages();

}  // namespace art
