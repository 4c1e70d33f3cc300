// The bridge for calling static Java methods by class, method name and
// signature. Two implementations sit behind it: real JNI (JniJavaBridge, only
// in builds that found a JDK) and the in-process stand-in of the desktop and
// headless host (JavaStandIn). One is chosen at start with use(); until then
// the bridge is a fresh stand-in.
//
// Every call that reaches Java writes one "java" record to the trace:
// {"ev":"java","class":...,"method":...,"sig":...,"args":[...],"ret":...},
// with ret null for a void method and for a Java null string. A method that
// cannot be found is never called: one error line per method and run.
//
// Use it on the engine's thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The Java classes the game talks to, as JNI class paths. The native entry
// points these classes declare are exported under the JNI names that follow
// from them (Java_org_wedding_ads_RewardedVideo_nativeUserEarnedReward, ...).
inline constexpr const char* kActivityClass = "org/wedding/game/AppActivity";
inline constexpr const char* kAdBridgeClass = "org/wedding/ads/AdBridge";
inline constexpr const char* kRewardedVideoClass = "org/wedding/ads/RewardedVideo";

inline constexpr const char* kStringResult = "()Ljava/lang/String;";

class JavaBridge {
public:
    // The bridge in use.
    static JavaBridge& get();
    // Makes `bridge` the one in use; earlier references from get() are gone.
    static void use(std::unique_ptr<JavaBridge> bridge);

    virtual ~JavaBridge() = default;

    // Whether the static method exists, without calling it.
    bool hasStaticMethod(const std::string& cls, const std::string& method, const std::string& sig);

    // Calls a static void method whose parameters are all ints; `sig` must
    // say so ("()V", "(I)V", "(IIII)V", ...) and match `args`. False when
    // the method is not found (nothing is called).
    bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<int>& args = {});

    // Calls a static method without parameters that returns a string; a
    // Java null answers "". Nothing (and no call) when the method is not
    // found.
    std::optional<std::string> callStaticString(const std::string& cls, const std::string& method,
                                                const std::string& sig = kStringResult);

protected:
    // A static method that was found; dropping it releases what the lookup
    // holds (the local reference to the class).
    class Method {
    public:
        virtual ~Method() = default;
        virtual void callVoid(const std::vector<int>& args) = 0;
        // nullopt for a Java null.
        virtual std::optional<std::string> callString() = 0;
    };
    // nullptr when the class or the method with that signature is missing.
    virtual std::unique_ptr<Method> lookup(const std::string& cls, const std::string& method,
                                           const std::string& sig) = 0;

private:
    std::unique_ptr<Method> find(const std::string& cls, const std::string& method, const std::string& sig);
};

}  // namespace platform
