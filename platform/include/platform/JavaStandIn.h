// The Java side of the desktop and headless host: the app's activity and the
// ad SDK's bridge with the same classes, methods and signatures as on the
// device, answering as a desktop without ads would:
// - "bannerHeight" answers "0" (no banner);
// - "isLoadinterstitialAd" and "isIconLoaded" answer "NO", and "YES" from
//   2 s after start;
// - a rewarded video loads 1 s after start (the native
//   "nativeRewardAdLoaded"); each "RewardVideoAD" once it has loaded pays
//   out 2 s later ("nativeUserEarnedReward");
// - every other method does nothing.
// An answer set with setAnswer replaces the query's own from then on.
//
// Time: the stand-in's clock is the engine's frames, not a node's actions
// (scenes come and go): the host calls advance(kFrameSeconds) once a frame,
// before the director's frame, so the natives it fires run in that frame.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/JavaBridge.h"

namespace platform {

class JavaStandIn : public JavaBridge {
public:
    // Makes a fresh stand-in the bridge in use and returns it.
    static JavaStandIn& install();
    // The stand-in in use, or nullptr when the bridge is another one.
    static JavaStandIn* active();

    JavaStandIn();

    // The query methods an answer can be set for.
    static const std::vector<std::string>& queryMethods();

    // What query `method` answers from now on; nullopt answers a Java null.
    // False, with an error line, when the stand-in has no such query.
    bool setAnswer(const std::string& method, std::optional<std::string> text);
    // Takes a method away, as a Java side without it would be.
    void removeMethod(const std::string& cls, const std::string& method);

    // Moves the stand-in's clock on and fires what has come due.
    void advance(double seconds);
    double seconds() const { return seconds_; }

protected:
    std::unique_ptr<Method> lookup(const std::string& cls, const std::string& method,
                                   const std::string& sig) override;

private:
    class StandInMethod;
    struct Entry {
        Entry(std::string c, std::string m, std::string s, bool query)
            : cls(std::move(c)), method(std::move(m)), sig(std::move(s)), isQuery(query) {}
        std::string cls;
        std::string method;
        std::string sig;
        bool isQuery = false;
        bool answerSet = false;
        std::optional<std::string> answer;  // when answerSet
    };
    struct Due {
        double at;
        std::string native;
    };

    Entry* entry(const std::string& cls, const std::string& method, const std::string& sig);
    std::optional<std::string> answerOf(const Entry& e) const;
    void actionCalled(const Entry& e);

    std::vector<Entry> entries_;
    std::vector<Due> due_;  // in the order they fall due
    double seconds_ = 0;
    bool rewardLoaded_ = false;
};

}  // namespace platform
