// Particle systems as particle-designer plists: every key of the format,
// from the manifest where it gives one, else a plain default.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Generate.h"

namespace art {

namespace {

// With no precision given, to_chars writes the shortest text that reads back as the same double,
// and always with a point whatever the locale: 0.1 gives 0.1, and 64 characters hold the longest
// such result.
std::string realText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string xmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The four components of a colour group ("startColor" gives
// startColorRed ... startColorAlpha), from "#rrggbbaa" or "r,g,b,a" in 0..1.
bool groupComponent(const Entry& e, std::string_view key, double& out) {
    // startColorVarianceRed also begins with startColor, but what is left then, VarianceRed,
    // equals no part, so a variance key cannot take its value from the plain colour.
    static const char* groups[] = {"startColorVariance", "finishColorVariance", "startColor",
                                   "finishColor"};
    static const char* parts[] = {"Red", "Green", "Blue", "Alpha"};
    for (const char* g : groups) {
        std::string_view group(g);
        if (key.substr(0, group.size()) != group) continue;
        std::string_view part = key.substr(group.size());
        for (int i = 0; i < 4; ++i) {
            // startColorGreen splits into startColor and Green, so i is 1 and c[1] is returned. If
            // the manifest lacks the group, `out` stays untouched and the result is false, so the
            // caller keeps its fallback.
            if (part != parts[i] || !e.has(group)) continue;
            std::string v = e.text(group);
            double c[4];
            if (!v.empty() && v[0] == '#') {
                Rgba rgba = colourValue(e, group, {});
                c[0] = rgba.r, c[1] = rgba.g, c[2] = rgba.b, c[3] = rgba.a;
            } else {
                std::stringstream in(v);
                char comma;
                if (!(in >> c[0] >> comma >> c[1] >> comma >> c[2] >> comma >> c[3]))
                    throw ManifestError(e.where + ": " + std::string(group) + "=" + v +
                                        " is not #rrggbbaa or r,g,b,a");
            }
            out = c[i];
            return true;
        }
    }
    return false;
}

}  // namespace

void writeParticle(const Entry& e, const Asset&, const std::string& path) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n";
    double life = e.number("particleLifespan", 1);
    for (const PlistKey& k : plistKeys()) {
        double v = k.fallback;
        if (e.has(k.name)) {
            v = e.number(k.name, k.fallback);
        } else if (groupComponent(e, k.name, v)) {
            // taken from the colour group
        } else if (std::string_view(k.name) == "emissionRate") {
            // This rate keeps about maxParticles alive: 100 particles living 2 seconds need 50 a
            // second. The floor of 0.01 avoids dividing by a zero lifespan.
            v = e.number("maxParticles", 100) / std::max(life, 0.01);
        }
        out << "    <key>" << k.name << "</key>\n";
        // lround goes to the nearest whole number, halves away from zero: 2.5 is written as 3.
        if (k.integer)
            out << "    <integer>" << std::lround(v) << "</integer>\n";
        else
            out << "    <real>" << realText(v) << "</real>\n";
    }
    out << "    <key>textureFileName</key>\n    <string>" << xmlEscaped(e.text("textureFileName"))
        << "</string>\n</dict>\n</plist>\n";

    // The file is opened only once the whole text is built, so a ManifestError thrown above leaves
    // an earlier file as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out.str();
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers them all.
    if (!file.flush()) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace art
