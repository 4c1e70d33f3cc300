// The analytics SDK's stand-in. At launch the game makes the SDK's app
// object from the Java side (its environment and the app's activity) and
// initialises analytics with it; screens then set the current screen and log
// events by name. Nothing is sent anywhere: each call is one trace record,
// {"ev":"screen","name":...} or {"ev":"event","name":...}. The records do not
// depend on the initialisation, so a test may build a screen without a
// launch and still see them.
#pragma once

#include <memory>
#include <string>

namespace platform {

class JavaBridge;

class AnalyticsApp {
public:
    // The app object of the Java side reached through `java`.
    static std::unique_ptr<AnalyticsApp> create(JavaBridge& java);
    JavaBridge& java() const { return java_; }

private:
    explicit AnalyticsApp(JavaBridge& java) : java_(java) {}
    JavaBridge& java_;
};

namespace analytics {

void initialize(const AnalyticsApp& app);

// The screen's name, and its class (the game passes the name for both).
void setCurrentScreen(const std::string& name, const std::string& screenClass);
void logEvent(const std::string& name);

}  // namespace analytics
}  // namespace platform
