#include "platform/JavaBridge.h"

#include "engine/Trace.h"
#include "platform/JavaStandIn.h"

namespace platform {

namespace {

std::unique_ptr<JavaBridge>& current() {
    static std::unique_ptr<JavaBridge> bridge;
    return bridge;
}

// "(" + one I per argument + ")V": the only void methods the game calls.
bool isIntVoidSignature(const std::string& sig, size_t argCount) {
    // Two arguments need exactly "(II)V", and none need "()V".
    return sig == "(" + std::string(argCount, 'I') + ")V";
}

void record(const std::string& cls, const std::string& method, const std::string& sig,
            const std::vector<int>& args, eng::JsonValue ret) {
    std::vector<eng::JsonValue> values(args.begin(), args.end());
    eng::trace::emit("java", {{"class", cls}, {"method", method}, {"sig", sig}, {"args", std::move(values)},
                              {"ret", std::move(ret)}});
}

}  // namespace

JavaBridge& JavaBridge::get() {
    if (!current()) current() = std::make_unique<JavaStandIn>();
    return *current();
}

void JavaBridge::use(std::unique_ptr<JavaBridge> bridge) { current() = std::move(bridge); }

bool JavaBridge::hasStaticMethod(const std::string& cls, const std::string& method, const std::string& sig) {
    // Goes to lookup rather than find, so asking about a missing method does not use up its one
    // error line.
    return lookup(cls, method, sig) != nullptr;
}

std::unique_ptr<JavaBridge::Method> JavaBridge::find(const std::string& cls, const std::string& method,
                                                     const std::string& sig) {
    auto found = lookup(cls, method, sig);
    if (!found) {
        std::string what = cls + "." + method + " " + sig;
        eng::trace::errorOnce("java-missing:" + what, "Java method not found: " + what);
    }
    return found;
}

bool JavaBridge::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                const std::vector<int>& args) {
    if (!isIntVoidSignature(sig, args.size())) {
        eng::trace::error("Java call " + cls + "." + method + ": signature " + sig + " does not fit " +
                          std::to_string(args.size()) + " int argument(s)");
        return false;
    }
    auto found = find(cls, method, sig);
    if (!found) return false;
    found->callVoid(args);
    // Written once the call has returned; a call refused above leaves no record.
    record(cls, method, sig, args, nullptr);
    return true;
}

std::optional<std::string> JavaBridge::callStaticString(const std::string& cls, const std::string& method,
                                                        const std::string& sig) {
    if (sig != kStringResult) {
        eng::trace::error("Java call " + cls + "." + method + ": signature " + sig + " does not return a string");
        return std::nullopt;
    }
    auto found = find(cls, method, sig);
    if (!found) return std::nullopt;
    std::optional<std::string> answer = found->callString();
    record(cls, method, sig, {}, answer ? eng::JsonValue(*answer) : eng::JsonValue(nullptr));
    // The trace keeps null and "" apart, but the caller gets "" for both; nullopt means no call
    // was made.
    return answer.value_or("");
}

}  // namespace platform
