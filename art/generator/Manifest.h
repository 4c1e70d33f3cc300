// The art manifest: one entry per asset the game loads (or writes), read by
// the generator and by the tests that check the generated folder.
//
// Format (art/manifest.txt explains it at its top): an entry starts on an
// unindented line with its kind and file name, then a range A..B for every
// "%d" in the name, then key=value pairs; indented lines continue it.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace art {

// "file:line: what is wrong".
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Kind { Image, Particle, Sound, Font, Written };

std::string_view kindName(Kind kind);

struct Range {
    int first = 0;
    int last = 0;
};

// One file of an entry: its name with the placeholders filled in, and the
// numbers that filled them (also used for "%d" in labels).
struct Asset {
    std::string name;
    std::vector<int> numbers;
};

struct ImageSize {
    int width = 0;
    int height = 0;
};

struct Entry {
    Kind kind = Kind::Image;
    std::string pattern;
    std::vector<Range> ranges;  // one per placeholder, in order
    std::map<std::string, std::string, std::less<>> params;
    std::string where;  // "file:line", for messages

    std::vector<Asset> assets() const;

    bool has(std::string_view key) const { return params.find(key) != params.end(); }
    // The value, or `fallback` when the key is absent.
    std::string text(std::string_view key, std::string_view fallback = "") const;
    // The value as a number; ManifestError when it is not one.
    double number(std::string_view key, double fallback) const;
    ImageSize size() const;  // images: "size=WxH"
};

struct Manifest {
    std::vector<Entry> entries;

    std::vector<Asset> allAssets() const;
};

// Throws ManifestError for anything malformed: an unknown kind or key, a
// missing required key, placeholders and ranges that do not agree, or two
// entries naming the same file.
Manifest parseManifest(std::string_view text, std::string_view sourceName);
Manifest loadManifest(const std::string& path);

// Fills the placeholders ("%d", or "%0Nd" for zero-padded) of `pattern`
// with `numbers` in order. Placeholders without a number are left as they are.
std::string fillPlaceholders(std::string_view pattern, const std::vector<int>& numbers);
int countPlaceholders(std::string_view pattern);

// The keys of the particle-designer plist, each with its value type and the
// value written when the manifest does not give one.
struct PlistKey {
    const char* name;
    bool integer;
    double fallback;
};
const std::vector<PlistKey>& plistKeys();

}  // namespace art
