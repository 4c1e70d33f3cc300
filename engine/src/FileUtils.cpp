/*
 * Finds assets by name under one folder, keeps the folder for written files, and reads and
 * replaces whole files. Relative names are joined to the asset root, while absolute paths are
 * taken as they are, which lets paths built from the writable folder through the same look-up.
 * File system failures come back as return values, not exceptions.
 */
#include "engine/FileUtils.h"

#include "engine/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace eng {

namespace fs = std::filesystem;

namespace {

// Only a whole component counts: "a/../b" is caught, "a..b" is not.
bool hasParentComponent(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Reads errno, so it has to run before another call can change it.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // A write may take fewer bytes than asked: if 60 of 100 go out, the next round offers the
        // other 40.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Makes a finished rename survive a power cut; failing here loses nothing
// already written, so it is best effort.
void syncFolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent path; its folder is the working directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileUtils& FileUtils::get() {
    static FileUtils instance;
    return instance;
}

void FileUtils::setAssetRoot(const std::string& dir) { assetRoot_ = dir; }

bool FileUtils::setWritablePath(const std::string& dir) {
    // Kept absolute, so that a path built from it is never taken for an
    // asset name.
    std::error_code absError;
    std::string folder = fs::absolute(dir.empty() ? "." : dir, absError).lexically_normal().string();
    if (absError) folder = dir.empty() ? "." : dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Stored with exactly one slash at the end, even for the root folder, and stored even if the
    // folder cannot be made.
    writablePath_ = folder == "/" ? folder : folder + "/";
    std::error_code ec;
    // The error is not looked at here; whether the folder is there afterwards decides the result.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (!name.empty() && name.front() == '/') {
        if (isFileExist(name)) return name;
        trace::errorOnce("missing asset: " + name, "missing asset: " + name);
        return "";
    }
    // Refused even where the path would end up inside the folder again, as in "a/../b.png".
    if (hasParentComponent(name)) {
        trace::errorOnce("refused asset: " + name,
                         "refused asset name that leaves the asset folder: " + name);
        return "";
    }
    std::string path = joinPath(assetRoot_, name);
    if (!name.empty() && isFileExist(path)) return path;
    trace::errorOnce("missing asset: " + name, "missing asset: " + name);
    return "";
}

bool FileUtils::isFileExist(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Also false if there was no such file.
bool FileUtils::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Leaves one slash at the join: "assets/" and "/a.png" give "assets/a.png". With an empty folder
// the name is returned untouched.
std::string FileUtils::joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    std::string out(folder);
    out += '/';
    out += name;
    return out;
}

// An empty result may be an empty file or a failure; ok tells them apart. Bytes read before an
// error are dropped.
std::vector<uint8_t> FileUtils::readFile(const std::string& path, bool& ok) {
    std::vector<uint8_t> bytes;
    ok = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    // Read straight into place, sized from the file (and a byte more, so
    // its end is seen by the first read); grown if it turns out longer.
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // For a file of 100 bytes the buffer is 101: once 100 are in, a byte of room is left for the
    // read that returns 0, so nothing is doubled.
    bytes.resize(sized ? size_t(info.st_size) + 1 : size_t(64 * 1024));
    size_t got = 0;
    for (;;) {
        // Must come before the read: asking for 0 bytes returns 0, which would pass for the end of
        // the file.
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(ok ? got : 0);
    return bytes;
}

bool FileUtils::writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                    std::string* why) {
    // Beside the target, so that the rename stays within one file system and replaces the old file
    // in one step.
    std::string temp = path + ".tmp";
    std::string failure;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = errnoText("cannot create " + temp);
    } else {
        // Synced before the rename, or a power cut could leave the new name on incomplete
        // contents.
        if (!writeAll(fd, bytes.data(), bytes.size())) failure = errnoText("cannot write " + temp);
        else if (::fsync(fd) != 0) failure = errnoText("cannot sync " + temp);
        // Closes after a failure too, but reports the first one.
        if (::close(fd) != 0 && failure.empty()) failure = errnoText("cannot close " + temp);
        if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0)
            failure = errnoText("cannot rename " + temp + " to " + path);
        if (!failure.empty()) ::unlink(temp.c_str());
    }
    if (!failure.empty()) {
        if (why) *why = failure;
        return false;
    }
    syncFolderOf(path);
    return true;
}

}  // namespace eng
