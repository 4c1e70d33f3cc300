// The completion bursts: which systems each pattern fires and where, a
// second burst on the same system, and the level-end timeline.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "levels/spa/CompletionBursts.h"

namespace {

using eng::Vec2;

class BurstsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        auto scene = eng::Scene::create();
        auto content = eng::Layer::create();
        layer = content.get();
        scene->addChild(content);
        runScene(scene);
        bursts = std::make_unique<CompletionBursts>(layer, layer, layer);
    }
    int plays(const std::string& file) const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == "sound" && std::get<std::string>(r.field("op")->storage()) == "play" &&
                std::get<std::string>(r.field("file")->storage()) == file)
                ++n;
        return n;
    }

    eng::Layer* layer = nullptr;
    std::unique_ptr<CompletionBursts> bursts;
};

TEST_F(BurstsTest, EachPatternFiresItsSystemsAtThePoint) {
    struct Fired {
        eng::ParticleSystem* (CompletionBursts::*system)() const;
        Vec2 at;
    };
    struct Case {
        int pattern;
        std::vector<Fired> fired;
    };
    const Vec2 p{200, 400};
    const std::vector<Case> cases = {
        {1, {{&CompletionBursts::goldStars, p}}},
        {2, {{&CompletionBursts::pinkStars, {200, 430}}, {&CompletionBursts::ring, p}}},
        {3, {{&CompletionBursts::confetti, p}, {&CompletionBursts::pinkStars, p}}},
    };
    const auto all = {&CompletionBursts::goldStars, &CompletionBursts::pinkStars, &CompletionBursts::ring,
                      &CompletionBursts::confetti};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A fresh set for each case.
        bursts = std::make_unique<CompletionBursts>(layer, layer, layer);
        records.clear();
        bursts->toolBurst(p, c.pattern);
        EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
        int active = 0;
        for (auto system : all) active += ((*bursts).*system)()->isActive();
        EXPECT_EQ(active, int(c.fired.size()));
        for (const Fired& f : c.fired) {
            eng::ParticleSystem* system = ((*bursts).*f.system)();
            EXPECT_TRUE(system->isActive());
            EXPECT_EQ(system->getPosition(), f.at);
        }
    }
}

TEST_F(BurstsTest, ASecondBurstRestartsTheSystemAtTheNewPoint) {
    bursts->toolBurst({100, 100}, 1);
    seconds(2);
    ASSERT_FALSE(bursts->goldStars()->isActive());
    bursts->toolBurst({300, 500}, 1);
    EXPECT_TRUE(bursts->goldStars()->isActive());
    EXPECT_EQ(bursts->goldStars()->getPosition(), (Vec2{300, 500}));
    EXPECT_EQ(plays("PARTICLE1.mp3"), 2);
}

TEST_F(BurstsTest, TheLevelEndCheersDropsStarsAndFiresTheFourBurstsHalfASecondApart) {
    bursts->levelEndBurst();
    EXPECT_EQ(plays("cheer.mp3"), 1);
    EXPECT_TRUE(bursts->fallingStars()->isActive());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        frames(30 - 2);
        EXPECT_FALSE(bursts->endBurst(i)->isActive());
        frames(2);
        EXPECT_TRUE(bursts->endBurst(i)->isActive());
    }
}

}  // namespace
