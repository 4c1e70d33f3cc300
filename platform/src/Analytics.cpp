#include "platform/Analytics.h"

#include "engine/Trace.h"

namespace platform {

std::unique_ptr<AnalyticsApp> AnalyticsApp::create(JavaBridge& java) {
    return std::unique_ptr<AnalyticsApp>(new AnalyticsApp(java));
}

namespace analytics {

// The stand-in has nothing to set up.
void initialize(const AnalyticsApp&) {}

void setCurrentScreen(const std::string& name, const std::string& screenClass) {
    (void)screenClass;  // the name itself in this game; the record keeps one
    eng::trace::emit("screen", {{"name", name}});
}

void logEvent(const std::string& name) { eng::trace::emit("event", {{"name", name}}); }

}  // namespace analytics
}  // namespace platform
