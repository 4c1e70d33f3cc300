/*
 * Maps names to functions behind one mutex and passes the named function to the engine thread.
 * Registration may come from any thread, since the map is touched only while the lock is held.
 */
#include "platform/NativeCalls.h"

#include <map>
#include <mutex>

#include "engine/Director.h"
#include "engine/Trace.h"

namespace platform {

namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, NativeFn>& registry() {
    static std::map<std::string, NativeFn> r;
    return r;
}
}  // namespace

void registerNative(const std::string& name, NativeFn fn) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[name] = std::move(fn);
}

void unregisterAllNatives() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().clear();
}

// Returns whether the name was registered at lookup, not whether the function has run.
bool callNative(const std::string& name) {
    // The function is copied so that it is called without the lock; a native may then register
    // others itself without deadlocking.
    NativeFn fn;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(name);
        if (it != registry().end()) fn = it->second;
    }
    eng::Director::get().performInEngineThread([name, fn] {
        eng::trace::emit("native", {{"name", name}});
        if (fn) fn();
        else eng::trace::error("unknown native call: " + name);
    });
    return bool(fn);
}

const std::vector<std::string>& javaNativeNames() {
    static const std::vector<std::string> names = {"nativeRewardAdLoaded", "nativeRewardAdFailedToLoad",
                                                   "nativeUserEarnedReward", "soundOff", "soundOn"};
    return names;
}

}  // namespace platform
