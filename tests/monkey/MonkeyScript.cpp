// Writes the input script of one monkey run: the commands that reach a screen
// (from screens.txt), then a stream of random input drawn from a seed, long
// enough to fill the run, with the screen's way out (when it has one) played
// three quarters in, so that what comes late (a rewarded-video event above
// all) also meets the screen after it. The same seed always gives the same
// script, so a failing run can be replayed.
//
// Usage: MonkeyScript SCREENS_FILE NAME SEED OUT_SCRIPT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// splitmix64: small, and the same stream on every platform and library,
// unlike the standard distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t state_;
};

constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

constexpr double kWidth = 640;
constexpr double kHeight = 1136;

struct Area {
    double x, y, width, height;
    bool contains(double px, double py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
};

struct Screen {
    std::string name;
    double seconds = 0;
    std::string options;
    std::vector<std::string> reach;
    std::vector<Area> keepOff;
    std::vector<std::string> leave;
};

std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(trim(part));
    return parts;
}

// `line` with every "$NAME" defined so far replaced; false, with the name in
// `unknown`, at the first one not defined.
bool expand(std::string& line, const std::map<std::string, std::string>& names, std::string& unknown) {
    std::string result;
    for (size_t at = 0; at < line.size();) {
        if (line[at] != '$') {
            result += line[at++];
            continue;
        }
        size_t end = line.find_first_not_of(kNameCharacters, at + 1);
        if (end == std::string::npos) end = line.size();
        auto it = names.find(line.substr(at, end - at));
        if (it == names.end()) {
            unknown = line.substr(at, end - at);
            return false;
        }
        result += it->second;
        at = end;
    }
    line = result;
    return true;
}

// A line "$NAME = TEXT" names TEXT (its own "$NAME"s, defined above, already
// replaced); a later "$NAME" stands for it.
bool define(const std::string& line, std::map<std::string, std::string>& names, std::string& error) {
    size_t equals = line.find('=');
    std::string name = trim(line.substr(0, equals));
    if (equals == std::string::npos || name.size() < 2 ||
        name.find_first_not_of(kNameCharacters, 1) != std::string::npos) {
        error = "expected $NAME = TEXT";
        return false;
    }
    std::string text = trim(line.substr(equals + 1)), unknown;
    if (!expand(text, names, unknown)) {
        error = unknown + " is not defined above";
        return false;
    }
    names[name] = text;
    return true;
}

bool findScreen(const std::string& path, const std::string& name, Screen& screen, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::map<std::string, std::string> names;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::string place = path + ":" + std::to_string(number) + ": ";
        if (line[0] == '$') {
            if (define(line, names, error)) continue;
            error = place + error;
            return false;
        }
        std::string unknown;
        if (!expand(line, names, unknown)) {
            error = place + unknown + " is not defined above";
            return false;
        }
        std::vector<std::string> fields = split(line, '|');
        if (fields.size() != 5 && fields.size() != 6) {
            error = place + "expected NAME | SECONDS | OPTIONS | REACH | KEEP OFF [| WAY OUT]";
            return false;
        }
        if (fields[0] != name) continue;
        screen.name = fields[0];
        try {
            screen.seconds = std::stod(fields[1]);
        } catch (const std::exception&) {
            error = place + "'" + fields[1] + "' is not a number of seconds";
            return false;
        }
        screen.options = fields[2] == "-" ? "" : fields[2];
        for (const std::string& command : split(fields[3], ';'))
            if (!command.empty()) screen.reach.push_back(command);
        if (fields.size() == 6 && fields[5] != "-")
            for (const std::string& command : split(fields[5], ';'))
                if (!command.empty()) screen.leave.push_back(command);
        if (fields[4] == "-") return true;
        for (const std::string& area : split(fields[4], ';')) {
            Area a{};
            std::istringstream in(area);
            if (!(in >> a.x >> a.y >> a.width >> a.height)) {
                error = place + "'" + area + "' is not an area (X Y WIDTH HEIGHT)";
                return false;
            }
            screen.keepOff.push_back(a);
        }
        return true;
    }
    error = "no screen named '" + name + "' in " + path;
    return false;
}

// Writes the random part of the script and keeps count of the simulated time
// it takes (waits and glides only, so the count never runs ahead).
class Stream {
public:
    Stream(Random& random, std::ostream& out, const std::vector<Area>& keepOff)
        : random_(random), out_(out), keepOff_(keepOff) {}

    double seconds() const { return seconds_; }

    // Keys are left out where the monkey keeps to its screen at first (the
    // brand loader ends the app on any of them); `keepOff` keeps fingers
    // off the screen's ways out.
    void nextEvent(bool keys, bool keepOff) {
        stayOnScreen_ = keepOff;
        if (seconds_ >= nextShot_) {
            // Headless runs draw only for shots; this draws the screen now
            // and then, in whatever state the input left it.
            line("shot monkey");
            nextShot_ += kShotEvery;
        }
        int total = 0;
        for (const Choice& c : kChoices)
            if (keys || !c.isKey) total += c.weight;
        int pick = random_.below(total);
        for (const Choice& c : kChoices) {
            if (!keys && c.isKey) continue;
            if ((pick -= c.weight) < 0) {
                (this->*c.make)();
                break;
            }
        }
        pause();
    }

    // Commands of screens.txt as they stand, their waits counted.
    void commands(const std::vector<std::string>& list) {
        for (const std::string& command : list) {
            line(command);
            double s = 0;
            if (std::sscanf(command.c_str(), "wait %lf", &s) == 1) seconds_ += s;
        }
    }

private:
    struct Point {
        double x, y;
    };

    static std::string text(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
    static std::string text(Point p) { return text(p.x) + " " + text(p.y); }

    void line(const std::string& command) { out_ << command << '\n'; }
    void wait(double s) {
        line("wait " + text(s));
        seconds_ += s;
    }
    void move(Point p, double s) {
        line("move " + text(p) + " " + text(s));
        seconds_ += s;
    }

    // Mostly on the screen; sometimes on its edges, just beyond them, or far
    // away.
    Point point() {
        double pick = random_.unit();
        if (pick < 0.85) return {random_.between(0, kWidth), random_.between(0, kHeight)};
        if (pick < 0.93) return edgePoint();
        if (pick < 0.98) return {random_.between(-80, kWidth + 80), random_.between(-80, kHeight + 80)};
        return {random_.between(-1e6, 1e6), random_.between(-1e6, 1e6)};
    }
    Point edgePoint() {
        const double xs[] = {0, 0.01, kWidth / 2, kWidth - 0.01, kWidth, -0.01, kWidth + 0.01};
        const double ys[] = {0, 0.01, kHeight / 2, kHeight - 0.01, kHeight, -0.01, kHeight + 0.01};
        Point p{random_.between(0, kWidth), random_.between(0, kHeight)};
        if (random_.chance(0.7)) p.x = xs[random_.below(7)];
        if (random_.chance(0.7)) p.y = ys[random_.below(7)];
        return p;
    }
    Point near(Point p, double reach) {
        return {p.x + random_.between(-reach, reach), p.y + random_.between(-reach, reach)};
    }
    int keyCode() {
        const int codes[] = {0, 1, 4, 5, 7, 8, 13, 27, 32, 66, 82, 111, 255, 1000, 1073741882};
        return random_.chance(0.5) ? codes[random_.below(15)] : random_.below(400);
    }

    // Where a finger goes down: while the monkey keeps to its screen, not
    // on a way out.
    Point landing(Point p) {
        auto offLimits = [&](Point q) {
            for (const Area& a : keepOff_)
                if (a.contains(q.x, q.y)) return true;
            return false;
        };
        while (stayOnScreen_ && offLimits(p)) p = point();
        return p;
    }
    Point down(Point p) {
        p = landing(p);
        line("down " + text(p));
        return p;
    }
    void tap(Point p) { line("tap " + text(landing(p))); }
    void tapAnywhere() { tap(point()); }
    void tapEdge() { tap(edgePoint()); }
    void backKey() { line("back"); }
    void otherKey() { line("key " + std::to_string(keyCode())); }
    void drag() {
        Point from = landing(point());
        Point to = random_.chance(0.5) ? point() : near(from, 60);
        double s = random_.chance(0.2) ? 0 : random_.between(0.03, 1.5);
        line("drag " + text(from) + " " + text(to) + " " + text(s));
        seconds_ += s;
    }
    void longPress() {
        Point p = down(point());
        wait(random_.between(0.5, 3));
        if (random_.chance(0.3)) move(near(p, 5), random_.between(0, 0.3));
        line("up");
    }
    // A finger that goes down and moves about, stops, and lifts or is
    // cancelled.
    void wander() {
        Point p = down(point());
        for (int steps = 1 + random_.below(5); steps > 0; --steps) {
            p = random_.chance(0.7) ? near(p, 150) : point();
            if (random_.chance(0.3)) line("move " + text(p));
            else move(p, random_.between(0, 0.8));
            if (random_.chance(0.3)) wait(random_.between(0, 0.5));
        }
        line(random_.chance(0.85) ? "up" : "cancel");
    }
    // Quick taps on one spot, as on a button that seems not to answer.
    void tapBurst() {
        Point p = point();
        for (int taps = 2 + random_.below(7); taps > 0; --taps) {
            tap(near(p, 4));
            if (random_.chance(0.5)) wait(random_.between(0, 0.15));
        }
    }
    void cancelled() {
        Point p = down(point());
        if (random_.chance(0.6)) move(near(p, 100), random_.between(0, 0.5));
        else wait(random_.between(0, 0.5));
        line("cancel");
    }
    // Lifts, moves and cancels with no finger down.
    void strayFinger() {
        const char* commands[] = {"up", "cancel", "move 320 568", "move -5 2000 0.2"};
        line(commands[random_.below(4)]);
    }
    // The app leaves the foreground, perhaps with a finger down or a touch
    // on the way, and comes back; now and then twice in a row either way.
    void backgroundAndBack() {
        if (random_.chance(0.2)) down(point());
        line("background");
        if (random_.chance(0.2)) line("background");
        if (random_.chance(0.2)) tap(point());
        wait(random_.between(0, 4));
        line("foreground");
        if (random_.chance(0.2)) line("foreground");
        if (random_.chance(0.2)) line("up");
    }
    void sound() {
        line(random_.chance(0.5) ? "sound-off" : "sound-on");
        if (random_.chance(0.5)) {
            wait(random_.between(0, 2));
            line(random_.chance(0.5) ? "sound-off" : "sound-on");
        }
    }
    // What the Java side calls when a rewarded video loads, fails to load or
    // pays out: it may come at any moment, whatever the screen.
    void rewardNative() {
        const char* natives[] = {"nativeRewardAdLoaded", "nativeRewardAdFailedToLoad", "nativeUserEarnedReward"};
        line(std::string("native ") + natives[random_.below(3)]);
    }
    void idle() { wait(random_.between(1, 5)); }
    void pause() {
        if (random_.chance(0.3)) return;
        wait(random_.between(0, 0.7));
    }

    static constexpr double kShotEvery = 4;

    struct Choice {
        int weight;
        bool isKey;
        void (Stream::*make)();
    };
    static constexpr Choice kChoices[] = {
        {300, false, &Stream::tapAnywhere},
        {160, false, &Stream::drag},
        {90, false, &Stream::longPress},
        {80, false, &Stream::wander},
        {80, false, &Stream::tapBurst},
        {50, false, &Stream::cancelled},
        {20, false, &Stream::strayFinger},
        {50, false, &Stream::backgroundAndBack},
        {50, false, &Stream::sound},
        {80, false, &Stream::rewardNative},
        {40, false, &Stream::idle},
        {40, false, &Stream::tapEdge},
        {15, true, &Stream::backKey},
        {15, true, &Stream::otherKey},
    };

    Random& random_;
    std::ostream& out_;
    const std::vector<Area>& keepOff_;
    bool stayOnScreen_ = true;
    double seconds_ = 0;
    double nextShot_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: MonkeyScript SCREENS_FILE NAME SEED OUT_SCRIPT\n";
        return 2;
    }
    Screen screen;
    std::string error;
    if (!findScreen(argv[1], argv[2], screen, error)) {
        std::cerr << "MonkeyScript: " << error << '\n';
        return 2;
    }
    uint64_t seed = 0;
    try {
        seed = std::stoull(argv[3]);
    } catch (const std::exception&) {
        std::cerr << "MonkeyScript: '" << argv[3] << "' is not a seed (a whole number)\n";
        return 2;
    }
    // The host's own random seed is 32 bits.
    if (seed > UINT32_MAX) {
        std::cerr << "MonkeyScript: the seed must be below 2^32\n";
        return 2;
    }

    std::ostringstream out;
    out << "# wedding --seed " << seed << " --epoch 1741176000 --seconds " << screen.seconds
        << (screen.options.empty() ? "" : " ") << screen.options << '\n'
        << "# monkey run on " << screen.name << ", seed " << seed << '\n';
    for (const std::string& command : screen.reach) out << command << '\n';
    out << "# random input from here\n";
    Random random(seed);
    Stream stream(random, out, screen.keepOff);
    // The reach takes part of the run, so the stream is a little longer than
    // needed; the host stops at --seconds. The first half keeps to the
    // screen; then keys come in. A screen with a way out keeps fingers off
    // its ways out until that is played (three quarters in), so that the
    // way out finds the screen as it expects; the input before may still
    // have left it in a state the way out cannot pass (a popup open, say),
    // which is random input like the rest. After it, or after half of a
    // screen without one, everything goes.
    const double keysFrom = screen.seconds / 2;
    const double leaveAt = screen.leave.empty() ? keysFrom : screen.seconds * 3 / 4;
    bool left = false;
    while (stream.seconds() < screen.seconds) {
        if (!left && !screen.leave.empty() && stream.seconds() >= leaveAt) {
            out << "# the way out\n";
            stream.commands(screen.leave);
            out << "# random input again\n";
            left = true;
        }
        stream.nextEvent(stream.seconds() >= keysFrom, stream.seconds() < leaveAt);
    }

    std::ofstream file(argv[4]);
    file << out.str();
    if (!file.flush()) {
        std::cerr << "MonkeyScript: cannot write " << argv[4] << '\n';
        return 2;
    }
    return 0;
}
