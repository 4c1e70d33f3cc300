// Where files live: the build's asset folder (read-only, looked up by name)
// and the writable data folder (the store, saved pictures), plus the few
// file helpers the engine needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils& get();

    void setAssetRoot(const std::string& dir);
    const std::string& assetRoot() const { return assetRoot_; }

    // Keeps the folder with exactly one trailing "/" and creates it if
    // needed. Returns false when it is not a usable folder; the caller
    // reports that (the store does when it opens there).
    bool setWritablePath(const std::string& dir);
    // Always ends with "/".
    const std::string& writablePath() const { return writablePath_; }

    // The asset's path in the asset folder (case-sensitive), or "" when it
    // does not exist, reported once per name per run. An existing absolute
    // path is returned as it is. A name with a ".." component is refused:
    // assets never come from outside the asset folder.
    std::string fullPathForFilename(const std::string& name) const;

    // True for an existing regular file.
    static bool isFileExist(const std::string& path);
    // Removes a file (not a folder); false if there was none to remove.
    static bool removeFile(const std::string& path);
    // folder + "/" + name with exactly one "/" between them, whether or not
    // the folder ends in one or the name starts with one. An empty folder
    // gives the name unchanged.
    static std::string joinPath(std::string_view folder, std::string_view name);

    static std::vector<uint8_t> readFile(const std::string& path, bool& ok);
    // Writes path + ".tmp", syncs it to disk and renames it onto the path, so
    // the path holds either the old or the new content, whole. On failure the
    // old file is untouched and `why` (if given) says what went wrong.
    static bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                    std::string* why = nullptr);

private:
    std::string assetRoot_;
    std::string writablePath_ = "./";
};

}  // namespace eng
