// The bridge over a real JVM through JNI. Built only where a JDK was found
// (WEDDING_HAS_JNI); it needs jni.h but not libjvm, which whoever owns the
// JVM (the device's runtime, the JNI test) brings.
#pragma once

#include <jni.h>

#include "platform/JavaBridge.h"

namespace platform {

class JniJavaBridge : public JavaBridge {
public:
    // Calls are made on the calling thread, attached to `vm` if it is not
    // yet. The JVM must outlive the bridge.
    explicit JniJavaBridge(JavaVM* vm);

protected:
    std::unique_ptr<Method> lookup(const std::string& cls, const std::string& method,
                                   const std::string& sig) override;

private:
    class JniMethod;
    JNIEnv* env();

    JavaVM* vm_;
};

}  // namespace platform
