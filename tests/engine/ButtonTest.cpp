// Buttons: the events a press reports, when a button can be hit at all, and
// which touches it keeps from the listeners below it.
#include "EngineFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// A 100 x 40 button centred at (300, 500) inside a popup node inside a level
// layer whose own listener records what it hears.
class ButtonTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "button-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        normalImage = writeImage("normal.png", 100, 40);

        Scene* scene = runEmptyScene();
        level = Layer::create();
        auto listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*) { levelHeard.push_back("began"); return true; };
        listener->onTouchMoved = [this](Touch*) { levelHeard.push_back("moved"); };
        listener->onTouchEnded = [this](Touch*) { levelHeard.push_back("ended"); };
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener.get(), level.get());
        scene->addChild(level);

        popup = Node::create();
        level->addChild(popup);
        button = addButton();
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    // An opaque picture of one colour.
    std::string writeImage(const std::string& name, int w, int h, Color3B colour = {255, 255, 255}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, colour.r, colour.g, colour.b, 255));
        std::string path = (dir / name).string();
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }

    // A button at (300, 500) in the popup whose events land in `heard`.
    Ptr<Button> addButton(std::vector<TouchEventType>* heard = nullptr) {
        auto b = Button::create(normalImage);
        b->setPosition(300, 500);
        auto* log = heard ? heard : &buttonHeard;
        b->setTouchCallback([log](Button*, TouchEventType type) { log->push_back(type); });
        popup->addChild(b);
        return b;
    }

    void touch(TouchPhase phase, Vec2 at) { director().eventDispatcher().dispatchTouch(phase, 0, at, at); }
    void tap(Vec2 at) {
        touch(TouchPhase::Began, at);
        touch(TouchPhase::Ended, at);
    }

    fs::path dir;
    std::string normalImage;
    Ptr<Layer> level;
    Ptr<Node> popup;
    Ptr<Button> button;
    std::vector<TouchEventType> buttonHeard;
    std::vector<std::string> levelHeard;
};

using T = TouchEventType;
const Vec2 kOnButton{300, 500};
const Vec2 kOffButton{300, 600};

TEST_F(ButtonTest, AReleaseOnTheButtonEndsThePressAndOneOffItCancelsIt) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 release;
        TouchPhase last;
        std::vector<T> expected;
    };
    const Case cases[] = {
        {"released on it", {}, kOnButton, TouchPhase::Ended, {T::Began, T::Ended}},
        {"released off it", {kOffButton}, kOffButton, TouchPhase::Ended, {T::Began, T::Moved, T::Canceled}},
        {"slid off and back", {kOffButton, {340, 515}}, {340, 515}, TouchPhase::Ended,
         {T::Began, T::Moved, T::Moved, T::Ended}},
        {"released on its corner", {}, {350, 520}, TouchPhase::Ended, {T::Began, T::Ended}},
        {"cancelled by the system", {}, kOnButton, TouchPhase::Cancelled, {T::Began, T::Canceled}},
    };
    for (const Case& c : cases) {
        buttonHeard.clear();
        touch(TouchPhase::Began, kOnButton);
        for (Vec2 m : c.moves) touch(TouchPhase::Moved, m);
        touch(c.last, c.release);
        EXPECT_EQ(buttonHeard, c.expected) << c.name;
    }
}

TEST_F(ButtonTest, ThePressedStateFollowsTheFinger) {
    touch(TouchPhase::Began, kOnButton);
    EXPECT_TRUE(button->isPressed());
    touch(TouchPhase::Moved, kOffButton);
    EXPECT_FALSE(button->isPressed());
    touch(TouchPhase::Moved, kOnButton);
    EXPECT_TRUE(button->isPressed());
    touch(TouchPhase::Ended, kOnButton);
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonTest, AButtonThatCannotBeSeenOrIsDisabledNeverHits) {
    struct Case {
        const char* name;
        void (*apply)(Button* button, Node* popup);
    };
    const Case cases[] = {
        {"button hidden", [](Button* b, Node*) { b->setVisible(false); }},
        {"ancestor hidden", [](Button*, Node* p) { p->setVisible(false); }},
        {"ancestor at scale 0", [](Button*, Node* p) { p->setScale(0); }},
        {"flattened on one axis", [](Button*, Node* p) { p->setScaleY(0); }},
        {"disabled", [](Button* b, Node*) { b->setEnabled(false); }},
        {"parked far away", [](Button* b, Node*) { b->setPosition(10000, 10000); }},
    };
    for (const Case& c : cases) {
        popup->removeAllChildren();
        popup->setVisible(true);
        popup->setScale(1);
        buttonHeard.clear();
        levelHeard.clear();
        auto b = addButton();
        c.apply(b.get(), popup.get());
        tap(kOnButton);
        EXPECT_TRUE(buttonHeard.empty()) << c.name;
        EXPECT_EQ(levelHeard, (std::vector<std::string>{"began", "ended"})) << c.name;
    }
}

TEST_F(ButtonTest, ItKeepsFromTheLevelOnlyTheTouchesThatBeginOnIt) {
    button->setOpacity(0);
    touch(TouchPhase::Began, kOnButton);
    touch(TouchPhase::Moved, kOffButton);
    touch(TouchPhase::Ended, kOffButton);
    EXPECT_TRUE(levelHeard.empty());
    EXPECT_EQ(buttonHeard, (std::vector<T>{T::Began, T::Moved, T::Canceled}));

    buttonHeard.clear();
    touch(TouchPhase::Began, kOffButton);
    touch(TouchPhase::Moved, kOnButton);
    touch(TouchPhase::Ended, kOnButton);
    EXPECT_EQ(levelHeard, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(buttonHeard.empty());
}

TEST_F(ButtonTest, TheTopmostOfOverlappingButtonsTakesTheTouch) {
    std::vector<TouchEventType> topHeard;
    auto top = addButton(&topHeard);
    tap(kOnButton);
    EXPECT_EQ(topHeard, (std::vector<T>{T::Began, T::Ended}));
    EXPECT_TRUE(buttonHeard.empty());
}

TEST_F(ButtonTest, AButtonMayRemoveItsPopupFromItsOwnCallback) {
    Node* shownPopup = popup.get();
    button->setTouchCallback([this, shownPopup](Button*, TouchEventType type) {
        buttonHeard.push_back(type);
        if (type == T::Began) shownPopup->removeFromParent();
    });
    // Only the tree holds the popup and its button now.
    button = nullptr;
    popup = nullptr;
    touch(TouchPhase::Began, kOnButton);
    touch(TouchPhase::Moved, kOffButton);
    touch(TouchPhase::Ended, kOffButton);
    EXPECT_EQ(buttonHeard, (std::vector<T>{T::Began}));
    EXPECT_TRUE(level->getChildren().empty());
}

TEST_F(ButtonTest, ItIsAsLargeAsItsNormalImage) {
    auto b = Button::create(normalImage, writeImage("pressed.png", 120, 60), writeImage("disabled.png", 90, 30));
    EXPECT_EQ(b->getContentSize(), Size(100, 40));
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ButtonTest, AMissingImageIsReportedAndTheButtonStillWorks) {
    auto b = Button::create((dir / "no-such-image.png").string());
    EXPECT_EQ(errorCount(), 1);
    EXPECT_GT(b->getContentSize().width, 0);
    std::vector<TouchEventType> heard;
    b->setTouchCallback([&](Button*, TouchEventType type) { heard.push_back(type); });
    b->setPosition(100, 100);
    level->addChild(b);
    tap({100, 100});
    EXPECT_EQ(heard, (std::vector<T>{T::Began, T::Ended}));
}

// Premultiplied a8r8g8b8 channels of one pixel.
struct Pixel {
    int a, r, g, b;
};
Pixel channels(uint32_t p) { return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)}; }

TEST_F(ButtonTest, ItDrawsTheImageOfItsStateWithItsOpacityAndColour) {
    auto b = Button::create(normalImage, writeImage("pressed.png", 100, 40, {0, 0, 255}),
                            writeImage("disabled.png", 100, 40, {0, 255, 0}));
    b->setPosition(300, 500);
    popup->addChild(b);
    struct Case {
        const char* name;
        int opacity;
        Color3B colour;
        bool enabled;
        bool fingerDown;
        Pixel expected;
    };
    const Case cases[] = {
        {"normal", 255, {255, 255, 255}, true, false, {255, 255, 255, 255}},
        {"tinted", 255, {255, 0, 0}, true, false, {255, 255, 0, 0}},
        {"half transparent", 128, {255, 255, 255}, true, false, {128, 128, 128, 128}},
        {"pressed", 255, {255, 255, 255}, true, true, {255, 0, 0, 255}},
        {"pressed, tinted, half transparent", 128, {255, 0, 255}, true, true, {128, 0, 0, 128}},
        {"disabled", 255, {255, 255, 255}, false, false, {255, 0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->setOpacity(c.opacity);
        b->setColor(c.colour);
        b->setEnabled(c.enabled);
        if (c.fingerDown) touch(TouchPhase::Began, kOnButton);
        Canvas canvas(100, 40);
        b->draw(canvas, DrawState{});
        if (c.fingerDown) touch(TouchPhase::Ended, kOnButton);
        Pixel p = channels(canvas.pixel(50, 20));
        EXPECT_NEAR(p.a, c.expected.a, 1);
        EXPECT_NEAR(p.r, c.expected.r, 1);
        EXPECT_NEAR(p.g, c.expected.g, 1);
        EXPECT_NEAR(p.b, c.expected.b, 1);
    }
}

TEST_F(ButtonTest, ZoomOnPressDrawsTheImageLargerButKeepsTheHitBox) {
    // Drawn 10 units in from the canvas's edges; a 1.1 zoom grows the picture
    // by 5 units on each side.
    const Affine inset{1, 0, 0, 1, 10, 10};
    auto alphaBesideTheImage = [&] {
        Canvas canvas(120, 60);
        button->draw(canvas, DrawState{inset, 1});
        return channels(canvas.pixel(7, 30)).a;
    };
    touch(TouchPhase::Began, kOnButton);
    EXPECT_EQ(alphaBesideTheImage(), 0);
    touch(TouchPhase::Ended, kOnButton);

    button->setZoomOnPress(true);
    EXPECT_EQ(alphaBesideTheImage(), 0);
    touch(TouchPhase::Began, kOnButton);
    EXPECT_EQ(alphaBesideTheImage(), 255);
    touch(TouchPhase::Moved, {353, 500});
    EXPECT_FALSE(button->isPressed());
    touch(TouchPhase::Ended, {353, 500});
    EXPECT_EQ(buttonHeard.back(), T::Canceled);
}

}  // namespace
