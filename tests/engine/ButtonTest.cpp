// Buttons: the events a press reports, when a button can be hit at all, and
// which touches it keeps from the listeners below it.
#include "LevelListenerFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"

using namespace eng;

namespace {

// A 100 x 40 button centred at (300, 500) inside a popup node inside the
// level layer.
class ButtonTest : public LevelListenerTest {
protected:
    // The base class sets up first, because the popup is hung on `level`, which this class does
    // not make. The image has to be written before addButton(), which builds the button from the
    // path in `normalImage`.
    void SetUp() override {
        LevelListenerTest::SetUp();
        normalImage = images.writePng("normal.png", 100, 40);
        popup = Node::create();
        level->addChild(popup);
        button = addButton();
    }

    // A button at (300, 500) in the popup whose events land in `heard`.
    Ptr<Button> addButton(std::vector<TouchEventType>* heard = nullptr) {
        auto b = Button::create(normalImage);
        b->setPosition(300, 500);
        // The callback keeps this bare pointer for as long as the button lives, so a vector passed
        // as `heard` must outlive the touches sent to that button. Without one, events go to the
        // fixture's shared log.
        auto* log = heard ? heard : &buttonHeard;
        b->setTouchCallback([log](Button*, TouchEventType type) { log->push_back(type); });
        popup->addChild(b);
        return b;
    }

    // No move is sent in between, so a button that takes the tap reports just Began and Ended.
    void tap(Vec2 point) {
        touch(TouchPhase::Began, point);
        touch(TouchPhase::Ended, point);
    }

    TempAssets images{"button-test"};
    std::string normalImage;
    Ptr<Node> popup;
    Ptr<Button> button;
    // Shared by the buttons made without a log of their own; a test that plays several cases
    // clears it before each.
    std::vector<TouchEventType> buttonHeard;
};

using T = TouchEventType;
// The centre of the button, which spans x 250 to 350 and y 480 to 520. The other point lies 80
// units above its top edge.
const Vec2 kOnButton{300, 500};
const Vec2 kOffButton{300, 600};

TEST_F(ButtonTest, AReleaseOnTheButtonEndsThePressAndOneOffItCancelsIt) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 release;
        // How the touch closes is kept apart from where: a touch the system cancels must end in
        // Canceled even with the finger still on the button.
        TouchPhase last;
        std::vector<T> expected;
    };
    // The corner is the button's furthest point, (300 + 50, 500 + 20), so the edge itself counts
    // as on it. The point (340, 515) is 40 and 15 from the centre, inside the half sizes of 50 and
    // 20.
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
        // Where there are moves, the last one and the release share a point, so these cases do not
        // tell which of the two decides between Ended and Canceled.
        for (Vec2 m : c.moves) touch(TouchPhase::Moved, m);
        touch(c.last, c.release);
        EXPECT_EQ(buttonHeard, c.expected) << c.name;
    }
}

// Pressed is not latched by the first touch: it drops when the finger slides off, comes back with
// it, and is cleared by the release even on the button.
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
        // A plain function pointer, so the lambdas capture nothing and are handed the button and
        // popup of the round being played.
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
        // This also drops the button made in SetUp(), which would otherwise still lie under the
        // tap and take it. What a case did to the popup is undone here; what it did to its button
        // goes away with that button.
        popup->removeAllChildren();
        popup->setVisible(true);
        popup->setScale(1);
        buttonHeard.clear();
        levelHeard.clear();
        auto b = addButton();
        c.apply(b.get(), popup.get());
        tap(kOnButton);
        EXPECT_TRUE(buttonHeard.empty()) << c.name;
        // The tap must fall through to the level as well: a button that stayed silent but
        // swallowed the touch would fail here.
        EXPECT_EQ(levelHeard, (std::vector<std::string>{"began", "ended"})) << c.name;
    }
}

TEST_F(ButtonTest, ItKeepsFromTheLevelOnlyTheTouchesThatBeginOnIt) {
    // Fully transparent is not the same as hidden: at opacity 0 the button still takes touches.
    button->setOpacity(0);
    touch(TouchPhase::Began, kOnButton);
    touch(TouchPhase::Moved, kOffButton);
    touch(TouchPhase::Ended, kOffButton);
    EXPECT_TRUE(levelHeard.empty());
    EXPECT_EQ(buttonHeard, (std::vector<T>{T::Began, T::Moved, T::Canceled}));

    // The other way round: a touch that began beside the button stays with the level to its end,
    // though it moves onto the button and is released there.
    buttonHeard.clear();
    touch(TouchPhase::Began, kOffButton);
    touch(TouchPhase::Moved, kOnButton);
    touch(TouchPhase::Ended, kOnButton);
    EXPECT_EQ(levelHeard, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(buttonHeard.empty());
}

TEST_F(ButtonTest, TheTopmostOfOverlappingButtonsTakesTheTouch) {
    std::vector<TouchEventType> topHeard;
    // Added to the same popup after the first button and at the same place, so it lies on top.
    auto top = addButton(&topHeard);
    tap(kOnButton);
    EXPECT_EQ(topHeard, (std::vector<T>{T::Began, T::Ended}));
    EXPECT_TRUE(buttonHeard.empty());
}

TEST_F(ButtonTest, AButtonMayRemoveItsPopupFromItsOwnCallback) {
    // A bare pointer on purpose: a Ptr captured in the callback would keep the popup alive, and
    // the popup its button, so the removal would no longer drop the tree's last hold on them. It
    // is used only at Began, while the popup still exists.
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
    // The move and the release are still sent, but must no longer reach the callback of the
    // removed button.
    EXPECT_EQ(buttonHeard, (std::vector<T>{T::Began}));
    EXPECT_TRUE(level->getChildren().empty());
}

TEST_F(ButtonTest, ItIsAsLargeAsItsNormalImage) {
    // The other two images differ in both width and height, so a size taken from either would
    // show.
    auto b = Button::create(normalImage, images.writePng("pressed.png", 120, 60),
                            images.writePng("disabled.png", 90, 30));
    EXPECT_EQ(b->getContentSize(), Size(100, 40));
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ButtonTest, AMissingImageIsReportedAndTheButtonStillWorks) {
    auto b = Button::create((images.dir() / "no-such-image.png").string());
    EXPECT_EQ(errorCount(), 1);
    // With no image to take a size from, the button still needs one that is not zero, or the tap
    // below could not hit it.
    EXPECT_GT(b->getContentSize().width, 0);
    std::vector<TouchEventType> heard;
    b->setTouchCallback([&](Button*, TouchEventType type) { heard.push_back(type); });
    b->setPosition(100, 100);
    level->addChild(b);
    tap({100, 100});
    EXPECT_EQ(heard, (std::vector<T>{T::Began, T::Ended}));
}

TEST_F(ButtonTest, ItDrawsTheImageOfItsStateWithItsOpacityAndColour) {
    // Each state has an image of its own colour, so a single pixel tells which one was drawn.
    auto b = Button::create(normalImage, images.writePng("pressed.png", 100, 40, kBlue),
                            images.writePng("disabled.png", 100, 40, kGreen));
    b->setPosition(300, 500);
    popup->addChild(b);
    struct Case {
        const char* name;
        int opacity;
        Color3B colour;
        bool enabled;
        bool fingerDown;
        Rgba expected;
    };
    // Expected colours are premultiplied: white at opacity 128 is 128 in all four channels. Blue
    // tinted with (255, 0, 255) keeps its blue, which at opacity 128 gives (0, 0, 128, 128).
    const Case cases[] = {
        {"normal", 255, {255, 255, 255}, true, false, kWhite},
        {"tinted", 255, {255, 0, 0}, true, false, kRed},
        {"half transparent", 128, {255, 255, 255}, true, false, {128, 128, 128, 128}},
        {"pressed", 255, {255, 255, 255}, true, true, kBlue},
        {"pressed, tinted, half transparent", 128, {255, 0, 255}, true, true, {0, 0, 128, 128}},
        {"disabled", 255, {255, 255, 255}, false, false, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->setOpacity(c.opacity);
        b->setColor(c.colour);
        b->setEnabled(c.enabled);
        // The pressed image is reached through a real touch, so the finger goes down before the
        // drawing and up after it, leaving the next case unpressed.
        if (c.fingerDown) touch(TouchPhase::Began, kOnButton);
        Canvas canvas(100, 40);
        // Drawn directly and not through the popup, so the position (300, 500) plays no part: the
        // image fills the canvas and (50, 20) is its middle.
        b->draw(canvas, DrawState{});
        if (c.fingerDown) touch(TouchPhase::Ended, kOnButton);
        EXPECT_TRUE(near(unpack(canvas.pixel(50, 20)), c.expected));
    }
}

TEST_F(ButtonTest, ZoomOnPressDrawsTheImageLargerButKeepsTheHitBox) {
    // Drawn 10 units in from the canvas's edges; a 1.1 zoom grows the picture
    // by 5 units on each side.
    const Affine inset{1, 0, 0, 1, 10, 10};
    // The image covers x 10 to 110 at rest and 5 to 115 when zoomed, so the pixel at x = 7 is
    // empty in the first case and covered in the second.
    auto alphaBesideTheImage = [&] {
        Canvas canvas(120, 60);
        button->draw(canvas, DrawState{inset, 1});
        return unpack(canvas.pixel(7, 30)).a;
    };
    touch(TouchPhase::Began, kOnButton);
    EXPECT_EQ(alphaBesideTheImage(), 0);
    touch(TouchPhase::Ended, kOnButton);

    button->setZoomOnPress(true);
    EXPECT_EQ(alphaBesideTheImage(), 0);
    touch(TouchPhase::Began, kOnButton);
    EXPECT_EQ(alphaBesideTheImage(), 255);
    // The point is 3 units past the button's edge at 350 but inside the zoomed picture, which
    // reaches 355: the press must count as off the button.
    touch(TouchPhase::Moved, {353, 500});
    EXPECT_FALSE(button->isPressed());
    touch(TouchPhase::Ended, {353, 500});
    EXPECT_EQ(buttonHeard.back(), T::Canceled);
}

}  // namespace
