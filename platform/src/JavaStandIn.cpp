/*
 * Plays the Java side from a table of known methods, a clock and a queue of natives to fire. A
 * lookup wraps the matching table entry, and calling it either answers a query or, for a reward
 * video, queues a payout. Time moves only through advance, which fires whatever has come due, so
 * without it the ads stay unloaded and no reward is paid.
 */
#include "platform/JavaStandIn.h"

#include <algorithm>

#include "engine/Trace.h"
#include "platform/NativeCalls.h"

namespace platform {

namespace {
// Frame times added up can end a hair below a whole second; the slack lets an event due at 1 s
// still fire in that frame.
constexpr double kTimeEpsilon = 1e-6;
constexpr double kRewardLoadSeconds = 1;
constexpr double kAdsLoadSeconds = 2;
constexpr double kRewardPayoutSeconds = 2;
}  // namespace

class JavaStandIn::StandInMethod : public JavaBridge::Method {
public:
    StandInMethod(JavaStandIn& owner, const Entry& entry) : owner_(owner), entry_(entry) {}
    void callVoid(const std::vector<int>&) override { owner_.actionCalled(entry_); }
    std::optional<std::string> callString() override { return owner_.answerOf(entry_); }

private:
    JavaStandIn& owner_;
    // Points into the owner's entries_, so a found method must be used before removeMethod changes
    // that table.
    const Entry& entry_;
};

JavaStandIn& JavaStandIn::install() {
    auto standIn = std::make_unique<JavaStandIn>();
    JavaStandIn& ref = *standIn;
    JavaBridge::use(std::move(standIn));
    return ref;
}

JavaStandIn* JavaStandIn::active() { return dynamic_cast<JavaStandIn*>(&JavaBridge::get()); }

JavaStandIn::JavaStandIn() {
    auto action = [this](const char* cls, const char* method, const char* sig) {
        entries_.emplace_back(cls, method, sig, false);
    };
    auto query = [this](const char* method) {
        entries_.emplace_back(kAdBridgeClass, method, kStringResult, true);
    };
    action(kActivityClass, "Review_Popup", "()V");
    action(kActivityClass, "AppOpenMethod", "()V");
    action(kActivityClass, "showVideoSponsorAdsMethod", "()V");
    action(kAdBridgeClass, "bannerAdTop", "()V");
    action(kAdBridgeClass, "hideBanner", "()V");
    action(kAdBridgeClass, "interstitialAd", "()V");
    action(kAdBridgeClass, "showRectangleBanner", "(I)V");
    action(kAdBridgeClass, "rectangleBannerHide", "()V");
    action(kAdBridgeClass, "moreApps", "()V");
    action(kAdBridgeClass, "RewardVideoAD", "()V");
    action(kAdBridgeClass, "showIconAd", "(IIII)V");
    for (const std::string& method : queryMethods()) query(method.c_str());

    due_.push_back({kRewardLoadSeconds, "nativeRewardAdLoaded"});
}

const std::vector<std::string>& JavaStandIn::queryMethods() {
    static const std::vector<std::string> methods = {"isIconLoaded", "isLoadinterstitialAd", "bannerHeight"};
    return methods;
}

bool JavaStandIn::setAnswer(const std::string& method, std::optional<std::string> text) {
    // The name alone is enough, since every query is registered on the same class. A query taken
    // away by removeMethod is no longer found.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.isQuery && e.method == method; });
    if (it == entries_.end()) {
        eng::trace::error("Java stand-in: no query method '" + method + "' to answer");
        return false;
    }
    // The flag tells a Java null set on purpose from an answer that was not set.
    it->answerSet = true;
    it->answer = std::move(text);
    return true;
}

void JavaStandIn::removeMethod(const std::string& cls, const std::string& method) {
    std::erase_if(entries_, [&](const Entry& e) { return e.cls == cls && e.method == method; });
}

JavaStandIn::Entry* JavaStandIn::entry(const std::string& cls, const std::string& method, const std::string& sig) {
    for (auto& e : entries_)
        if (e.cls == cls && e.method == method && e.sig == sig) return &e;
    return nullptr;
}

std::unique_ptr<JavaBridge::Method> JavaStandIn::lookup(const std::string& cls, const std::string& method,
                                                        const std::string& sig) {
    Entry* e = entry(cls, method, sig);
    if (!e) return nullptr;
    return std::make_unique<StandInMethod>(*this, *e);
}

std::optional<std::string> JavaStandIn::answerOf(const Entry& e) const {
    if (e.answerSet) return e.answer;
    if (e.method == "bannerHeight") return "0";
    // isIconLoaded, isLoadinterstitialAd
    return seconds_ >= kAdsLoadSeconds - kTimeEpsilon ? "YES" : "NO";
}

void JavaStandIn::actionCalled(const Entry& e) {
    // A video asked for before the load is dropped, not queued for later.
    if (e.method != "RewardVideoAD" || !rewardLoaded_) return;
    Due payout{seconds_ + kRewardPayoutSeconds, "nativeUserEarnedReward"};
    // Keeps due_ sorted, with equal times in call order. A call at 5 s pays out at 7 s, behind one
    // made at 4.5 s.
    auto at = std::upper_bound(due_.begin(), due_.end(), payout.at,
                               [](double t, const Due& d) { return t < d.at; });
    due_.insert(at, payout);
}

void JavaStandIn::advance(double seconds) {
    seconds_ += seconds;
    while (!due_.empty() && due_.front().at <= seconds_ + kTimeEpsilon) {
        std::string native = due_.front().native;
        // The name is copied and the entry removed before the native runs, because a RewardVideoAD
        // call made from it would insert into due_.
        due_.erase(due_.begin());
        // Set before the native is called, so a video requested in response already counts as
        // loaded.
        if (native == "nativeRewardAdLoaded") rewardLoaded_ = true;
        callNative(native);
    }
}

}  // namespace platform
