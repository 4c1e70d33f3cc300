// The entry points the Java side calls into the game. A call may come from
// any thread: it is logged and its work handed to the engine's thread.
#pragma once

#include <functional>
#include <string>

namespace platform {

using NativeFn = std::function<void()>;

void registerNative(const std::string& name, NativeFn fn);
void unregisterAllNatives();
// False (and one error line) for a name nobody registered.
bool callNative(const std::string& name);

}  // namespace platform
