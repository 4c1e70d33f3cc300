// Typed settings that outlive the process: bool, int, float and string
// values under string keys, kept in one file in the data folder. Reads see
// every write at once; the file changes only on flush, through a temporary
// file renamed into place, so a crash mid-write leaves the old file whole.
// A missing file is an empty store. A corrupt one is an empty store plus
// one error line, and it is moved aside as settings.store.corrupt rather
// than overwritten. A data folder that cannot be written gives one error
// line and a store that lives in memory only.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class Store {
public:
    static constexpr const char* kFileName = "settings.store";

    // The game's store. Tests may also make their own.
    static Store& get();

    // Drops every value held and reads dataFolder/settings.store, creating
    // the folder if it does not exist.
    void open(const std::string& dataFolder);

    bool has(const std::string& key) const;

    // A key that is absent or holds another type gives the default.
    bool getBool(const std::string& key, bool def = false) const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0) const;
    std::string getString(const std::string& key, std::string def = "") const;

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, std::string value);

    // Writes every value to the file (nothing, for an in-memory store).
    void flush();

    // Forgets every value and the file: an empty in-memory store.
    void clearForTest();

private:
    using Value = std::variant<bool, int, float, std::string>;

    void set(const std::string& key, Value value);
    void load(const std::string& path, bool folderWritable);
    std::string serialize() const;

    template <class T>
    T read(const std::string& key, T def) const {
        auto it = values_.find(key);
        if (it == values_.end()) return def;
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return def;
    }

    std::map<std::string, Value> values_;
    std::string filePath_;  // "" while the store lives in memory only
};

}  // namespace eng
