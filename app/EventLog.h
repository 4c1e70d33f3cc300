// The event log: one JSON object a line, stamped with the simulated time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "engine/Trace.h"

class EventLog {
public:
    // `frameCount` tells the frame each record belongs to.
    explicit EventLog(std::function<int64_t()> frameCount);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // "-" is standard output; otherwise the file is created (with its
    // folder) or emptied.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const;
    // {"t":T,"ev":...,fields...}, flushed at once so a crash loses nothing.
    // Without an open log it does nothing.
    void write(const eng::TraceRecord& record);
    void close();

private:
    std::function<int64_t()> frameCount_;
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool writeFailed_ = false;
};

// frame / 60 rounded to 4 decimals, without trailing zeros: 0.0167, 1.5, 2.
std::string formatLogTime(int64_t frame);
