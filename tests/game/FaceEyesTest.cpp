// The eyes of a face scene: the blink, eyes held shut while a tool needs
// them closed, and the eyeball that follows the finger and looks home.
#include <gtest/gtest.h>

#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "levels/spa/FaceEyes.h"

namespace {

using eng::Vec2;

class FaceEyesTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        eyes = std::make_unique<FaceEyes>(layer, "Dummy.png", Vec2{319, 751}, 3);
    }
    // Checks the blink from now on: shown for 0.2 s, then hidden for 3 s,
    // over two blinks.
    void expectBlinking() {
        for (int blink = 0; blink < 2; ++blink) {
            SCOPED_TRACE(blink);
            frames(6);  // 0.1 s
            EXPECT_TRUE(eyes->eyeBlink()->isVisible());
            frames(12);  // 0.3 s
            EXPECT_FALSE(eyes->eyeBlink()->isVisible());
            frames(172);  // to 3.2 s less two frames
            EXPECT_FALSE(eyes->eyeBlink()->isVisible());
            frames(2);
        }
    }

    std::unique_ptr<FaceEyes> eyes;
};

TEST_F(FaceEyesTest, TheEyesBlinkFromTheStart) {
    EXPECT_EQ(eyes->eyeBlink()->getPosition(), (Vec2{319, 751}));
    EXPECT_EQ(eyes->eyeBlink()->getLocalZOrder(), 3);
    expectBlinking();
}

TEST_F(FaceEyesTest, ClosedEyesStayShutUntilTheBlinkIsReset) {
    seconds(1);
    ASSERT_FALSE(eyes->eyeBlink()->isVisible());
    eyes->EyeBlickClose();
    EXPECT_TRUE(eyes->eyeBlink()->isVisible());
    seconds(7);
    EXPECT_TRUE(eyes->eyeBlink()->isVisible());
    eyes->ResetEyeBlick();
    expectBlinking();

    // Reset in the middle of a blink starts a fresh one.
    frames(3);
    eyes->ResetEyeBlick();
    expectBlinking();
}

TEST_F(FaceEyesTest, TheEyeballFollowsTheFingerALittleAndLooksHome) {
    auto ball = eng::Sprite::create("Dummy.png");
    ball->setPosition(317, 743);
    layer->addChild(ball);
    eyes->follow({100, 100});  // no eyeball yet: nothing moves, nothing breaks
    eyes->lookHome();
    eyes->followWith(ball.get());

    eyes->follow({100, -40});
    EXPECT_NEAR(ball->getPositionX(), 317.5f, 1e-3);
    EXPECT_NEAR(ball->getPositionY(), 742.8f, 1e-3);
    for (int move = 0; move < 9; ++move) eyes->follow({100, -40});
    EXPECT_NEAR(ball->getPositionX(), 322, 1e-3);
    EXPECT_NEAR(ball->getPositionY(), 741, 1e-3);

    eyes->lookHome();
    EXPECT_EQ(ball->getPosition(), (Vec2{317, 743}));
}

}  // namespace
