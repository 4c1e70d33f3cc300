/*
 * Keeps typed settings in memory and saves them to a text file in the data folder. open resets the
 * store and load fills it; setters change memory only, and nothing reaches the disk until flush.
 * filePath_ decides whether saving happens: it stays empty when the folder cannot be written, the
 * file cannot be read or a corrupt file could not be moved aside, and flush then writes nothing.
 * Parsing is all or nothing, so one bad line makes the whole file count as corrupt.
 */
#include "engine/Store.h"

#include "engine/FileUtils.h"
#include "engine/Trace.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace eng {

namespace fs = std::filesystem;

// File format, one entry a line after the header:
//   <type letter> <key> <value>
// with b = bool (0/1), i = int, f = float (shortest form that reads back
// exactly), s = string. Keys and values are escaped so that any byte
// survives: everything but printable ASCII other than '%' becomes %XX.
namespace {

constexpr std::string_view kHeader = "wedding-store 1";
// How many set-aside copies of corrupt settings files a data folder keeps;
// past that a corrupt file is left where it is.
constexpr int kMaxCorruptCopies = 1000;

// A space separates the fields and a newline ends the entry, so neither may appear raw. The text
// "a b%" becomes "a%20b%25".
std::string escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up stay positive and c >> 4 remains a valid index into
    // hex.
    for (unsigned char c : s) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Strict inverse of escape: a raw byte that escape would have encoded is an error, not passed
// through. Lower-case hex digits are accepted too.
std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if (c == '%') {
            // Both digits must be present: "%41" gives "A", while "%4" at the end of the text is
            // refused.
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else if (c > 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The number must fill the whole text, so "12x" and "" fail, as does a value outside the range of
// T.
template <class T>
std::optional<T> parseNumber(std::string_view s) {
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

template <class T>
std::string numberText(T value) {
    // Far more room than an int or a shortest-form float needs, so the conversion cannot run out
    // of space.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

template <class Map>
bool parseEntry(std::string_view line, Map& out) {
    // The shortest valid entry has three characters: a letter and two spaces, with both key and
    // value empty.
    if (line.size() < 3 || line[1] != ' ') return false;
    std::string_view rest = line.substr(2);
    size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    auto key = unescape(rest.substr(0, space));
    // A second raw space would land in this part and make unescape fail, so an entry has exactly
    // three fields.
    auto text = unescape(rest.substr(space + 1));
    // A key that appears twice makes the file corrupt; neither value is preferred over the other.
    if (!key || !text || out.count(*key)) return false;
    switch (line[0]) {
        case 'b':
            if (*text != "0" && *text != "1") return false;
            out.emplace(*key, *text == "1");
            return true;
        case 'i':
            if (auto v = parseNumber<int>(*text)) return out.emplace(*key, *v), true;
            return false;
        case 'f':
            if (auto v = parseNumber<float>(*text)) return out.emplace(*key, *v), true;
            return false;
        case 's':
            out.emplace(*key, std::move(*text));
            return true;
        default:
            return false;
    }
}

// Fills `out` from the whole text or says why it cannot.
template <class Map>
bool parseStore(std::string_view text, Map& out, std::string& why) {
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        size_t end = text.find('\n', pos);
        // Every line, the last included, must end in a newline. That is how a file that stops in
        // the middle of an entry is told from a complete one.
        if (end == std::string_view::npos) {
            why = "line " + std::to_string(lineNo) + " is cut short";
            return false;
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        bool good = lineNo == 1 ? line == kHeader : parseEntry(line, out);
        if (!good) {
            why = lineNo == 1 ? "no store header" : "line " + std::to_string(lineNo) + " is unreadable";
            return false;
        }
    }
    if (lineNo == 0) {
        why = "the file is empty";
        return false;
    }
    return true;
}

}  // namespace

Store& Store::get() {
    static Store instance;
    return instance;
}

// Values from an earlier open are dropped first, unsaved changes included. A folder that cannot be
// written is still read, so its settings apply for this run although flush will not save them.
void Store::open(const std::string& dataFolder) {
    values_.clear();
    filePath_.clear();
    std::string folder = dataFolder.empty() ? "./" : dataFolder;
    std::string path = FileUtils::joinPath(folder, kFileName);

    std::error_code ec;
    fs::create_directories(folder, ec);
    // Creating and replacing files in a folder takes both write and search permission. When only
    // this check fails, ec is clear and the message carries no reason.
    bool writable = !ec && fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (!writable) {
        std::string reason = ec ? " (" + ec.message() + ")" : "";
        trace::error("data folder " + folder + " cannot be written" + reason +
                     "; settings are kept in memory only");
    }
    load(path, writable);
}

void Store::load(const std::string& path, bool folderWritable) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone counts as present. It
    // then fails to read and is left alone, instead of being taken for a first start.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        if (folderWritable) filePath_ = path;
        return;
    }
    bool ok = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, ok);
    if (!ok) {
        // Never overwrite what could not be read.
        trace::error("cannot read settings file " + path + "; settings are kept in memory only");
        return;
    }
    std::string why;
    // Parsed into a separate map, because a failure halfway leaves earlier entries in it; values_
    // then stays empty.
    std::map<std::string, Value> parsed;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (parseStore(text, parsed, why)) {
        values_ = std::move(parsed);
        if (folderWritable) filePath_ = path;
        return;
    }
    // Every corrupt file is kept: the first as ".corrupt", later ones as
    // ".corrupt.2", ".corrupt.3", ...
    std::string aside = path + ".corrupt";
    // Stops at the first free name, or with ".corrupt.1000" when all are taken.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n <= kMaxCorruptCopies; ++n)
        aside = path + ".corrupt." + std::to_string(n);
    // The loop can end on a name in use, and rename would replace that file, so the name is
    // checked once more.
    bool asideFree = !fs::exists(fs::symlink_status(aside, ec));
    if (folderWritable && asideFree && ::rename(path.c_str(), aside.c_str()) == 0) {
        trace::error("corrupt settings file " + path + " (" + why + "); starting empty, the file is kept as " +
                     aside);
        // The path is free again after the rename, so the next flush can create a fresh file
        // there.
        filePath_ = path;
    } else {
        trace::error("corrupt settings file " + path + " (" + why +
                     "); starting empty in memory, the file is left as it is");
    }
}

bool Store::has(const std::string& key) const { return values_.count(key) != 0; }

bool Store::getBool(const std::string& key, bool def) const { return read(key, def); }
int Store::getInt(const std::string& key, int def) const { return read(key, def); }
float Store::getFloat(const std::string& key, float def) const { return read(key, def); }
std::string Store::getString(const std::string& key, std::string def) const {
    return read(key, std::move(def));
}

void Store::setBool(const std::string& key, bool value) {
    trace::emit("store", {{"op", "set"}, {"key", key}, {"type", "bool"}, {"value", value}});
    set(key, value);
}

void Store::setInt(const std::string& key, int value) {
    trace::emit("store", {{"op", "set"}, {"key", key}, {"type", "int"}, {"value", value}});
    set(key, value);
}

void Store::setFloat(const std::string& key, float value) {
    trace::emit("store", {{"op", "set"}, {"key", key}, {"type", "float"}, {"value", value}});
    set(key, value);
}

void Store::setString(const std::string& key, std::string value) {
    trace::emit("store", {{"op", "set"}, {"key", key}, {"type", "string"}, {"value", value}});
    set(key, std::move(value));
}

// Adds the key or replaces its value, and the new value may have another type than the old one.
void Store::set(const std::string& key, Value value) { values_[key] = std::move(value); }

// Writes the format parseStore reads. Entries come out in the order of the map, and an empty store
// is just the header line. Number text needs no escaping, as it holds no spaces, '%' or control
// characters.
std::string Store::serialize() const {
    struct Entry {
        char letter;
        std::string text;
    };
    struct ToEntry {
        Entry operator()(bool b) const { return {'b', b ? "1" : "0"}; }
        Entry operator()(int i) const { return {'i', numberText(i)}; }
        Entry operator()(float f) const { return {'f', numberText(f)}; }
        Entry operator()(const std::string& s) const { return {'s', escape(s)}; }
    };
    std::string text(kHeader);
    text += '\n';
    for (auto& [key, value] : values_) {
        Entry entry = std::visit(ToEntry{}, value);
        text += entry.letter;
        text += ' ' + escape(key) + ' ' + entry.text + '\n';
    }
    return text;
}

void Store::flush() {
    trace::emit("store", {{"op", "flush"}});
    // Without a file path the store lives in memory only, and flushing does nothing beyond the
    // trace.
    if (filePath_.empty()) return;
    std::string text = serialize();
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string why;
    // A failed write is only reported. Values and path stay as they are, so a later flush tries
    // again.
    if (!FileUtils::writeFileAtomically(filePath_, bytes, &why))
        trace::error("cannot save settings to " + filePath_ + ": " + why);
}

// Forgets the path along with the values, so a flush before the next open cannot overwrite the
// saved file with an empty store.
void Store::clearForTest() {
    values_.clear();
    filePath_.clear();
}

}  // namespace eng
