// The host's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// What was asked for; an empty string or an empty optional means "not given".
struct HostOptions {
    std::optional<WindowSize> window;
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    std::string scriptPath;
    std::string shotsDir;
    std::string dataDir;
    std::string logPath;  // "-" is standard output
    std::optional<uint32_t> seed;
    std::optional<int64_t> epochSeconds;
    bool drawEveryFrame = false;
    // Every frame drawn is also drawn whole and compared pixel by pixel.
    bool checkDamage = false;
    std::optional<int> level;
    // One entry per method, in the order first given; a repeat replaces the text.
    std::vector<std::pair<std::string, std::string>> javaAnswers;
    bool help = false;
    bool operator==(const HostOptions&) const = default;
};

// `args` are the arguments after the program name. On failure `error` says
// what is wrong and `out` must not be used. An option given twice: the last
// one wins. --help sets `help` and stops parsing there.
bool parseOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error);

std::string usageText();
