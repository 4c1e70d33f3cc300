// The entry points the Java side calls into the game. A call may come from
// any thread: it is logged and its work handed to the engine's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

using NativeFn = std::function<void()>;

void registerNative(const std::string& name, NativeFn fn);
void unregisterAllNatives();
// False (and one error line) for a name nobody registered.
bool callNative(const std::string& name);

// Every native the device's Java side calls (the game's JNI exports), for
// hosts that check a name before calling it.
const std::vector<std::string>& javaNativeNames();

}  // namespace platform
