/*
 * Resolves a static Java method from its class name, method name and JNI signature, and lets
 * native code call it. lookup gets the environment of the calling thread, finds the class and the
 * method ID, and passes them to a JniMethod, which owns the class reference from then on. Both
 * kinds of call end in clearedException, so a Java exception becomes a trace line and does not
 * stay pending.
 */
#include "platform/JniJavaBridge.h"

#include "engine/Trace.h"

namespace platform {

namespace {
// A Java exception must be cleared before the next JNI call; its stack goes
// to stderr, one error line to the trace.
bool clearedException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    eng::trace::error("Java exception in " + what);
    return true;
}
}  // namespace

class JniJavaBridge::JniMethod : public JavaBridge::Method {
public:
    // The environment and the local class reference belong to the thread that did the lookup, so
    // the object has to be called and destroyed on that thread.
    JniMethod(JNIEnv* env, jclass cls, jmethodID id, std::string what)
        : env_(env), cls_(cls), id_(id), what_(std::move(what)) {}
    ~JniMethod() override { env_->DeleteLocalRef(cls_); }
    // A copy would delete the same local reference a second time.
    JniMethod(const JniMethod&) = delete;
    JniMethod& operator=(const JniMethod&) = delete;

    void callVoid(const std::vector<int>& args) override {
        std::vector<jvalue> values(args.size());
        // Arguments are packed as Java ints, so the signature given to lookup must list as many
        // int parameters as args holds.
        for (size_t i = 0; i < args.size(); ++i) values[i].i = jint(args[i]);
        env_->CallStaticVoidMethodA(cls_, id_, values.data());
        clearedException(env_, what_);
    }

    std::optional<std::string> callString() override {
        auto str = static_cast<jstring>(env_->CallStaticObjectMethod(cls_, id_));
        // A thrown exception and a returned Java null look alike to the caller: both give nullopt.
        if (clearedException(env_, what_) || !str) return std::nullopt;
        std::optional<std::string> out;
        if (const char* chars = env_->GetStringUTFChars(str, nullptr)) {
            out = std::string(chars);
            env_->ReleaseStringUTFChars(str, chars);
        } else {
            // A null here comes with a pending OutOfMemoryError.
            clearedException(env_, what_);
        }
        env_->DeleteLocalRef(str);
        return out;
    }

private:
    JNIEnv* env_;
    jclass cls_;
    jmethodID id_;
    std::string what_;
};

JniJavaBridge::JniJavaBridge(JavaVM* vm) : vm_(vm) {}

JNIEnv* JniJavaBridge::env() {
    JNIEnv* e = nullptr;
    jint status = vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (status == JNI_EDETACHED) status = vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
    if (status != JNI_OK || !e) {
        eng::trace::errorOnce("jni-env", "no JNI environment for this thread");
        return nullptr;
    }
    return e;
}

std::unique_ptr<JavaBridge::Method> JniJavaBridge::lookup(const std::string& cls, const std::string& method,
                                                          const std::string& sig) {
    JNIEnv* e = env();
    if (!e) return nullptr;
    jclass found = e->FindClass(cls.c_str());
    if (!found) {
        e->ExceptionClear();  // NoClassDefFoundError
        return nullptr;
    }
    jmethodID id = e->GetStaticMethodID(found, method.c_str(), sig.c_str());
    if (!id) {
        e->ExceptionClear();  // NoSuchMethodError
        // No JniMethod owns the class yet, so it is released by hand.
        e->DeleteLocalRef(found);
        return nullptr;
    }
    return std::make_unique<JniMethod>(e, found, id, cls + "." + method);
}

}  // namespace platform
