// The engine's trace of what happened: scene changes, store writes, errors,
// and whatever the game and the platform layer add (analytics, Java calls,
// sounds). The host turns each record into one line of its event log; with
// no sink installed records go nowhere, but errors still reach stderr.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

// A JSON value small enough for event-log fields.
class JsonValue {
public:
    JsonValue() : v_(nullptr) {}
    JsonValue(std::nullptr_t) : v_(nullptr) {}
    JsonValue(bool b) : v_(b) {}
    JsonValue(int i) : v_(int64_t(i)) {}
    JsonValue(unsigned i) : v_(int64_t(i)) {}
    JsonValue(long i) : v_(int64_t(i)) {}
    JsonValue(long long i) : v_(int64_t(i)) {}
    JsonValue(unsigned long i) : v_(int64_t(i)) {}
    JsonValue(float f) : v_(f) {}
    JsonValue(double d) : v_(d) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(std::string_view s) : v_(std::string(s)) {}
    JsonValue(std::vector<JsonValue> a) : v_(std::move(a)) {}

    // Floats print in the shortest form that reads back as the same float
    // (0.7f prints 0.7), doubles likewise as doubles.
    std::string toJson() const;

    using Storage = std::variant<std::nullptr_t, bool, int64_t, float, double, std::string,
                                 std::vector<JsonValue>>;
    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

std::string jsonEscape(std::string_view s);

struct TraceRecord {
    std::string ev;
    std::vector<std::pair<std::string, JsonValue>> fields;

    // The value of a field, or nullptr.
    const JsonValue* field(std::string_view key) const;
    // {"ev":"...", fields...} without the time stamp.
    std::string toJson() const;
};

namespace trace {

using Sink = std::function<void(const TraceRecord&)>;

// Installs the sink records go to (the host's event log); returns the old one.
Sink setSink(Sink sink);

void emit(std::string ev, std::vector<std::pair<std::string, JsonValue>> fields = {});

// An error line: goes to the sink as {"ev":"error","msg":...} and to stderr.
void error(std::string_view msg);

// Logs the error only the first time `key` is seen in this run (missing
// assets are reported once per name).
void errorOnce(std::string_view key, std::string_view msg);

// Forgets which keys errorOnce has seen (a new run inside one test process).
void resetOnce();

}  // namespace trace
}  // namespace eng
