/*
 * Turns trace events into records, passes them to one process-wide sink, and can write a record as
 * a single line of JSON. Errors go to stderr first and then through the same emit path, so they
 * are seen even with no sink set. The sink and the set of reported keys are function-local
 * statics, used without a lock.
 */
#include "engine/Trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace eng {

namespace {

template <class F>
std::string shortestNumber(F f) {
    // JSON has no token for NaN or infinity.
    if (!std::isfinite(f)) return "null";
    char buf[64];
    // Yields the fewest digits that read back as the same F, so 0.1f gives 0.1, not
    // 0.10000000149011612 as after widening to double. No terminator is written; r.ptr marks the
    // end.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

trace::Sink& sinkRef() {
    static trace::Sink sink;
    return sink;
}

std::set<std::string>& seenKeys() {
    static std::set<std::string> seen;
    return seen;
}

}  // namespace

std::string jsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    // Unsigned, so UTF-8 bytes from 0x80 up pass through instead of comparing as negative and
    // being escaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string JsonValue::toJson() const {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return shortestNumber(f); }
        std::string operator()(double d) const { return shortestNumber(d); }
        std::string operator()(const std::string& s) const { return jsonEscape(s); }
        std::string operator()(const std::vector<JsonValue>& a) const {
            std::string out = "[";
            for (size_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                out += a[i].toJson();
            }
            return out + "]";
        }
    };
    return std::visit(Visitor{}, v_);
}

// The first match wins if a key repeats; the pointer lasts only while `fields` is unchanged.
const JsonValue* TraceRecord::field(std::string_view key) const {
    for (auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

std::string TraceRecord::toJson() const {
    std::string out = "{\"ev\":" + jsonEscape(ev);
    for (auto& [k, v] : fields) out += "," + jsonEscape(k) + ":" + v.toJson();
    return out + "}";
}

namespace trace {

Sink setSink(Sink sink) {
    Sink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void emit(std::string ev, std::vector<std::pair<std::string, JsonValue>> fields) {
    if (!sinkRef()) return;
    TraceRecord r{std::move(ev), std::move(fields)};
    sinkRef()(r);
}

void error(std::string_view msg) {
    // The view need not be null-terminated, so the precision bounds the read.
    std::fprintf(stderr, "error: %.*s\n", int(msg.size()), msg.data());
    emit("error", {{"msg", std::string(msg)}});
}

void errorOnce(std::string_view key, std::string_view msg) {
    // The key alone decides: a different message under a seen key is dropped.
    if (!seenKeys().insert(std::string(key)).second) return;
    error(msg);
}

void resetOnce() { seenKeys().clear(); }

}  // namespace trace
}  // namespace eng
