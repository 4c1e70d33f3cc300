/*
 * Turns trace records into lines of JSON in a file or on standard output, each stamped with the
 * simulated time of the current frame. Opening, writing and closing share one file handle behind
 * one mutex, so no thread can write to a handle that another is closing. A new open ends the
 * previous log first.
 */
#include "EventLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

std::string formatLogTime(int64_t frame) {
    bool negative = frame < 0;
    // Negating as unsigned keeps the most negative frame number defined, where a signed negation
    // would overflow.
    uint64_t frames = negative ? uint64_t(0) - uint64_t(frame) : uint64_t(frame);
    // frame / 60 in units of 1e-4 s is frame * 500 / 3, rounded half up.
    uint64_t units = (frames * 1000 + 3) / 6;
    std::string text = (negative && units ? "-" : "") + std::to_string(units / 10000);
    uint64_t fraction = units % 10000;
    if (fraction) {
        std::string digits = std::to_string(fraction);
        // Leading zeros must be restored before trailing ones go: frame 1 gives 1003 / 6 = 167
        // units, so "167" becomes "0167" and the text is 0.0167.
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

EventLog::EventLog(std::function<int64_t()> frameCount) : frameCount_(std::move(frameCount)) {}

EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path, std::string& error) {
    // Must come before the lock, since close takes the same non-recursive mutex. An open that
    // fails therefore leaves no log open.
    close();
    std::lock_guard lock(mutex_);
    if (path.empty()) {
        error = "event log: no file name given";
        return false;
    }
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        writeFailed_ = false;
        return true;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "event log: cannot create folder '" + folder.string() + "': " + ec.message();
            return false;
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "event log: cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    file_ = file;
    ownsFile_ = true;
    writeFailed_ = false;
    return true;
}

bool EventLog::isOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void EventLog::write(const eng::TraceRecord& record) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::string body = record.toJson();  // {"ev":...}
    std::string line = "{\"t\":" + formatLogTime(frameCount_ ? frameCount_() : 0) + "," +
                       body.substr(1) + "\n";
    bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    ok = std::fflush(file_) == 0 && ok;
    // Straight to stderr: an error record would come back here.
    if (!ok && !writeFailed_) {
        // Reported once per open; later failures stay quiet.
        writeFailed_ = true;
        std::fprintf(stderr, "error: event log: write failed: %s\n", std::strerror(errno));
    }
}

void EventLog::close() {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    if (ownsFile_) std::fclose(file_);
    else std::fflush(file_);
    file_ = nullptr;
    ownsFile_ = false;
}
