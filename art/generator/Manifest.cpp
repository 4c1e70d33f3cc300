/*
 * Reads the manifest's text into checked entries and expands each into the names of the assets it
 * stands for. loadManifest() hands the file to parseManifest(), which joins continued lines and
 * passes each entry to parseEntry(); that splits it with tokenize() and holds it against the table
 * from rules(). Values stay as text in params and are converted when size() or number() is called,
 * so some bad values come to light only then. Problems are thrown as ManifestError, and those
 * about an entry start with the source and line where it begins.
 */
#include "Manifest.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace art {

namespace {

// makeRules() adds every name here to the keys a particle entry may give, so a new row is accepted
// in the manifest without another change.
const std::vector<PlistKey> kPlistKeys = {
    {"maxParticles", true, 100},
    {"duration", false, -1},
    {"emissionRate", false, 0},  // 0: maxParticles / particleLifespan
    {"particleLifespan", false, 1},
    {"particleLifespanVariance", false, 0},
    {"angle", false, 90},
    {"angleVariance", false, 0},
    {"emitterType", true, 0},
    {"positionType", true, 0},
    {"speed", false, 100},
    {"speedVariance", false, 0},
    {"gravityx", false, 0},
    {"gravityy", false, 0},
    {"radialAcceleration", false, 0},
    {"radialAccelVariance", false, 0},
    {"tangentialAcceleration", false, 0},
    {"tangentialAccelVariance", false, 0},
    {"sourcePositionx", false, 0},
    {"sourcePositiony", false, 0},
    {"sourcePositionVariancex", false, 0},
    {"sourcePositionVariancey", false, 0},
    {"startParticleSize", false, 32},
    {"startParticleSizeVariance", false, 0},
    {"finishParticleSize", false, 0},
    {"finishParticleSizeVariance", false, 0},
    {"startColorRed", false, 1},
    {"startColorGreen", false, 1},
    {"startColorBlue", false, 1},
    {"startColorAlpha", false, 1},
    {"startColorVarianceRed", false, 0},
    {"startColorVarianceGreen", false, 0},
    {"startColorVarianceBlue", false, 0},
    {"startColorVarianceAlpha", false, 0},
    {"finishColorRed", false, 1},
    {"finishColorGreen", false, 1},
    {"finishColorBlue", false, 1},
    {"finishColorAlpha", false, 0},
    {"finishColorVarianceRed", false, 0},
    {"finishColorVarianceGreen", false, 0},
    {"finishColorVarianceBlue", false, 0},
    {"finishColorVarianceAlpha", false, 0},
    {"rotationStart", false, 0},
    {"rotationStartVariance", false, 0},
    {"rotationEnd", false, 0},
    {"rotationEndVariance", false, 0},
    {"maxRadius", false, 100},
    {"maxRadiusVariance", false, 0},
    {"minRadius", false, 0},
    {"minRadiusVariance", false, 0},
    {"rotatePerSecond", false, 0},
    {"rotatePerSecondVariance", false, 0},
    {"blendFuncSource", true, 770},
    {"blendFuncDestination", true, 771},
};

// What an entry of one kind may contain. A required key must also be listed in keys, or it could
// never be given.
struct KindRule {
    Kind kind;
    const char* name;
    std::set<std::string, std::less<>> keys;
    std::vector<std::string> required;
};

std::vector<KindRule> makeRules() {
    std::set<std::string, std::less<>> particle = {
        "note", "look", "textureFileName",
        "startColor", "startColorVariance", "finishColor", "finishColorVariance"};
    for (auto& k : kPlistKeys) particle.insert(k.name);
    return {
        {Kind::Image, "image",
         {"note", "size", "shape", "fill", "fill2", "edge", "edgewidth", "text", "outline", "label",
          "textsize", "labelat", "pattern", "hole", "holeshape", "head", "box"},
         {"size", "shape"}},
        {Kind::Particle, "particle", particle, {"textureFileName", "duration"}},
        {Kind::Sound, "sound", {"note", "tone", "freq", "to", "notes", "beat", "duration", "volume"},
         {"tone", "duration"}},
        {Kind::Font, "font", {"note", "source"}, {"source"}},
        {Kind::Written, "written", {"note"}, {}},
    };
}

const std::vector<KindRule>& rules() {
    // Built on the first call. C++ makes the setup of a local static safe against several threads
    // arriving at once.
    static const std::vector<KindRule> r = makeRules();
    return r;
}

// A placeholder at `pos`: "%d" or "%0Nd". Returns its length, 0 if none.
size_t placeholderAt(std::string_view s, size_t pos, int* width) {
    // "%d" gives length 2 and width 0, "%03d" length 4 and width 3. "%3d", "%0d" and "%00d" are
    // not placeholders and give 0, so they stay in the name as ordinary text.
    if (pos >= s.size() || s[pos] != '%') return 0;
    size_t i = pos + 1;
    int w = 0;
    if (i < s.size() && s[i] == '0') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') w = w * 10 + (s[i++] - '0');
        if (w == 0) return 0;
    }
    if (i < s.size() && s[i] == 'd') {
        if (width) *width = w;
        return i + 1 - pos;
    }
    return 0;
}

// Splits one entry's text into tokens; quotes group, with \" \\ and \n.
std::vector<std::string> tokenize(std::string_view text, const std::string& where) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        if (i >= text.size()) break;
        std::string token;
        // Quotes may open in the middle of a token, so label="Tap here" is one token, label=Tap
        // here. A pair with nothing inside still yields an empty token.
        bool quoted = false;
        while (i < text.size()) {
            char c = text[i];
            if (!quoted && (c == ' ' || c == '\t' || c == '\n')) break;
            if (c == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            // Escapes count only inside quotes; elsewhere a backslash is an ordinary character.
            // After it, n becomes a line break and any other character stands for itself.
            if (quoted && c == '\\' && i + 1 < text.size()) {
                char n = text[i + 1];
                token += n == 'n' ? '\n' : n;
                i += 2;
                continue;
            }
            // Continued lines arrive here joined by line breaks, so this catches a quote left open
            // before it swallows the next line.
            if (quoted && c == '\n') throw ManifestError(where + ": a quote is not closed on its line");
            token += c;
            ++i;
        }
        if (quoted) throw ManifestError(where + ": a quote is not closed on its line");
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool parseInt(std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be the number: "12a", " 12" and an empty text fail, and so does a value
    // too large for int.
    return ec == std::errc() && end == s.data() + s.size();
}

// "1..12" gives 1 and 12. Whether the ends are in order is checked by parseEntry().
bool parseRange(std::string_view s, Range& out) {
    auto dots = s.find("..");
    if (dots == std::string_view::npos) return false;
    return parseInt(s.substr(0, dots), out.first) && parseInt(s.substr(dots + 2), out.last);
}

// Builds one entry from its tokens, in fixed order: kind, file name, ranges, then key=value pairs.
// The checks follow that order and the first one to fail throws, so an Entry that is returned has
// passed them all.
Entry parseEntry(std::string_view text, const std::string& where) {
    auto tokens = tokenize(text, where);
    if (tokens.size() < 2) throw ManifestError(where + ": an entry needs a kind and a file name");
    const KindRule* rule = nullptr;
    for (auto& r : rules())
        if (tokens[0] == r.name) rule = &r;
    if (!rule)
        throw ManifestError(where + ": unknown kind \"" + tokens[0] +
                            "\" (image, particle, sound, font or written)");
    Entry e;
    e.kind = rule->kind;
    e.pattern = tokens[1];
    e.where = where;
    if (e.pattern.empty() || e.pattern.find('/') != std::string::npos)
        throw ManifestError(where + ": a file name must be a bare name");
    for (size_t i = 2; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        // Splits at the first equals sign, so a value may contain more of them.
        auto eq = t.find('=');
        if (eq == std::string::npos) {
            Range r;
            // A range after the first key is refused. The order of its ends matters to
            // Entry::assets(), which counts up until it meets last exactly and would run past it
            // if first were larger.
            if (!parseRange(t, r) || r.first > r.last || !e.params.empty())
                throw ManifestError(where + ": expected a range A..B or key=value, got \"" + t + "\"");
            e.ranges.push_back(r);
            continue;
        }
        std::string key = t.substr(0, eq);
        // Refusing unknown keys turns a misspelt one into an error instead of a silently used
        // default.
        if (!rule->keys.count(key))
            throw ManifestError(where + ": unknown key \"" + key + "\" for " + rule->name + " entries");
        if (e.params.count(key)) throw ManifestError(where + ": key \"" + key + "\" given twice");
        e.params[key] = t.substr(eq + 1);
    }
    // Ranges belong to placeholders by position, so the counts must agree: "a%d_%02d.png" needs
    // two, the first for %d.
    int holes = countPlaceholders(e.pattern);
    if (holes != int(e.ranges.size()))
        throw ManifestError(where + ": \"" + e.pattern + "\" has " + std::to_string(holes) +
                            " placeholder(s) but " + std::to_string(e.ranges.size()) + " range(s)");
    for (auto& k : rule->required)
        if (!e.has(k)) throw ManifestError(where + ": " + rule->name + " entries need " + k + "=");
    // The result is dropped; the call is made for its exception, so that a bad size is reported
    // while parsing.
    if (e.kind == Kind::Image) e.size();  // validates
    if (e.kind == Kind::Sound) {
        double d = e.number("duration", 0);
        if (d <= 0 || d > 30) throw ManifestError(where + ": duration must be in (0, 30] seconds");
    }
    return e;
}

}  // namespace

std::string_view kindName(Kind kind) {
    for (auto& r : rules())
        if (r.kind == kind) return r.name;
    return "?";
}

const std::vector<PlistKey>& plistKeys() { return kPlistKeys; }

int countPlaceholders(std::string_view pattern) {
    int n = 0;
    for (size_t i = 0; i < pattern.size();) {
        size_t len = placeholderAt(pattern, i, nullptr);
        // Steps over a whole placeholder, or over one character if none starts here.
        if (len) {
            ++n;
            i += len;
        } else {
            ++i;
        }
    }
    return n;
}

std::string fillPlaceholders(std::string_view pattern, const std::vector<int>& numbers) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size();) {
        int width = 0;
        size_t len = placeholderAt(pattern, i, &width);
        // Once the numbers run out, further placeholders are copied as they stand. Numbers left
        // over are ignored, so a label may use fewer than the file name does.
        if (len && next < numbers.size()) {
            std::string digits = std::to_string(numbers[next++]);
            // "star%02d.png" with 7 gives star07.png. A number longer than the width is kept
            // whole: 123 gives star123.png.
            if (int(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
            out += digits;
            i += len;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::string Entry::text(std::string_view key, std::string_view fallback) const {
    auto it = params.find(key);
    return it == params.end() ? std::string(fallback) : it->second;
}

// The fallback is for an absent key only. A key that is there but malformed, such as 12px or an
// empty value, throws instead of falling back.
double Entry::number(std::string_view key, double fallback) const {
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    const std::string& v = it->second;
    double d = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || end != v.data() + v.size())
        throw ManifestError(where + ": " + std::string(key) + "=" + v + " is not a number");
    return d;
}

ImageSize Entry::size() const {
    std::string v = text("size");
    auto x = v.find('x');
    ImageSize s;
    // The test for a missing x has to come first, because the substr calls after it rely on its
    // position. Negative numbers parse but fail the lower limit.
    if (x == std::string::npos || !parseInt(std::string_view(v).substr(0, x), s.width) ||
        !parseInt(std::string_view(v).substr(x + 1), s.height) || s.width < 1 || s.height < 1 ||
        s.width > 8192 || s.height > 8192)
        throw ManifestError(where + ": size=" + v + " is not WxH (1 to 8192 each)");
    return s;
}

std::vector<Asset> Entry::assets() const {
    std::vector<Asset> out;
    std::vector<int> numbers;
    for (auto& r : ranges) numbers.push_back(r.first);
    while (true) {
        out.push_back({fillPlaceholders(pattern, numbers), numbers});
        // Step the last placeholder fastest, like nested loops.
        int i = int(ranges.size()) - 1;
        // Works like an odometer: a number at its end goes back to its start and the one to its
        // left steps on. Ranges 1..2 and 1..3 give (1,1), (1,2), (1,3), (2,1), (2,2), (2,3).
        while (i >= 0 && numbers[i] == ranges[i].last) {
            numbers[i] = ranges[i].first;
            --i;
        }
        // Every number has wrapped round. Without ranges this holds at once, so a plain name gives
        // exactly one asset.
        if (i < 0) break;
        ++numbers[i];
    }
    return out;
}

std::vector<Asset> Manifest::allAssets() const {
    std::vector<Asset> out;
    for (auto& e : entries)
        for (auto& a : e.assets()) out.push_back(std::move(a));
    return out;
}

Manifest parseManifest(std::string_view text, std::string_view sourceName) {
    Manifest m;
    std::string pending;
    int pendingLine = 0;
    // Parses the collected lines as one entry, under the number of its first line. It runs when
    // the next entry starts and once more at the end, or the last entry would be lost.
    auto flush = [&] {
        if (pending.empty()) return;
        m.entries.push_back(
            parseEntry(pending, std::string(sourceName) + ":" + std::to_string(pendingLine)));
        pending.clear();
    };
    int lineNo = 0;
    size_t pos = 0;
    // The equals sign lets a last line without a line break through. Text that ends in one gives
    // an extra empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and comments, indented or not, do not end an entry: an indented line after
        // them still continues it.
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (first == 0) {
            flush();
            pendingLine = lineNo;
        } else if (pending.empty()) {
            throw ManifestError(std::string(sourceName) + ":" + std::to_string(lineNo) +
                                ": an indented line continues an entry, but none has started");
        }
        // The line break is kept so that tokenize() separates the words of two lines and notices a
        // quote left open.
        pending += std::string(line) + "\n";
    }
    flush();

    // Compares the expanded names, so it finds clashes between entries and also inside one:
    // "a%d%d" over 1..11 twice makes a111 from both (1, 11) and (11, 1).
    std::map<std::string, std::string> seen;
    for (auto& e : m.entries) {
        for (auto& a : e.assets()) {
            auto [it, fresh] = seen.emplace(a.name, e.where);
            if (!fresh)
                throw ManifestError(e.where + ": \"" + a.name + "\" is already an entry at " + it->second);
        }
    }
    return m;
}

Manifest loadManifest(const std::string& path) {
    // Read as binary, so line ends arrive unchanged and parseManifest() strips a carriage return
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ManifestError(path + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return parseManifest(ss.str(), path);
}

}  // namespace art
