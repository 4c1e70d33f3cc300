// Level 14, the bride's dress-up: the bride rebuilt from the three choice
// arrays, the side panel's dress and hair with their pieces, the list's
// intro that silences the effects, the category popups (layout, opening,
// picks, Done), the touches an open popup passes on to the side panel, the
// locks with twelve keys per popup category and the reward for the category
// whose locked item asked for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DressUpFixture.h"
#include "engine/Audio.h"
#include "engine/Store.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/RewardedAdListener.h"
#include "frame/SettingPanel.h"
#include "levels/dressup/GirlDressupView.h"
#include "platform/NativeCalls.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// Fills in the first "%d" of the format with k, so n("DP_Dress_Back_%d.png", 4) gives
// "DP_Dress_Back_4.png". The format has to contain "%d": without it find() returns npos and
// replace() throws std::out_of_range.
std::string n(const char* format, int k) {
    std::string s = format;
    return s.replace(s.find("%d"), 2, std::to_string(k));
}

// The helpers build on one another: openPopup(), pick() and tapDone() each do one step with its
// own wait or none, and pickInPopup() chains them into a full visit to a popup. The waits follow
// the timings that the popup tests below pin down, so a change to an animation's length has to be
// carried over here.
class BrideDressupTest : public DressUpTest<GirlDressupView> {
protected:
    // The base set-up runs first, so the value given here is the one that stands. The glide test
    // below finds the list still locked at 1.75 s and ready at 1.85 s, which 1.9 just clears.
    void SetUp() override {
        DressUpTest::SetUp();
        openingSeconds = 1.9;  // past the list's intro too
    }

    // Goes through level at each call instead of keeping a reference, because some tests call
    // start() more than once.
    BridePopup& popup() const { return level->categoryPopup(); }

    // A popup category's tap, then the wait until its picks are taken.
    void openPopup(int c) {
        // The popup slides for 1 s and its strip glides for 1.5 s with input locked throughout,
        // 2.5 s in all. The extra 0.05 s makes sure that the lock is gone.
        tapCategory(c);
        seconds(2.55);
    }
    // The strip moved at once so that thumbnail k stands mid-screen.
    void bringIntoView(int k) {
        eng::ScrollView* strip = popup().strip();
        // An offset is added to a thumbnail's place in the strip, so 320 minus its x puts it at x
        // 320. Thumbnail 6 of category 3 stands at 1500 and needs -1180.
        strip->setContentOffset({320 - popup().thumb(k)->getPositionX(), 0});
    }
    // The strip has to move first: centreOf() is evaluated afterwards and so gives the point where
    // the thumbnail now stands.
    void tapStrip(int k) {
        bringIntoView(k);
        tap(centreOf(popup().thumb(k)));
    }
    // A pick, then the wait for its sparkle and its lock.
    void pick(int k) {
        // The sparkle lands at 0.5 s and the lock ends by 0.55 s, so 0.6 covers both. By then Done
        // is visible, which a tapDone() right after this relies on.
        tapStrip(k);
        seconds(0.6);
    }
    // Does not wait, and finds the button where it stands at that moment. It has an effect only
    // while the popup is open and a pick has shown the button.
    void tapDone() { tap(centreOf(popup().doneButton())); }
    // A popup opened, an item picked and the popup closed again.
    void pickInPopup(int c, int k) {
        // The pick is not optional: Done stays hidden until one lands, and the popup could not be
        // closed. From the tap on Done to the parked layer takes about 1.5 s, so the popup is shut
        // when this returns.
        openPopup(c);
        pick(k);
        tapDone();
        seconds(1.6);
    }
    // The point is in the scene layer's own coordinates, since it is the level's bursts that are
    // searched.
    bool sceneBurstAt(Vec2 p) const { return toolBurstAt(level->bursts(), p); }
    // The store's sets of keys starting with `prefix`, and its flushes.
    std::vector<std::string> keyOps(const std::string& prefix) const {
        // Keeps the order of the operations, so that a test can compare sets and flush as one
        // sequence. Flushes are kept whatever was written before them; only the sets are filtered
        // by prefix. rfind() from position 0 is a starts-with test.
        std::vector<std::string> out;
        for (const std::string& op : storeOps())
            if (op == "flush" || op.rfind("set " + prefix, 0) == 0) out.push_back(op);
        return out;
    }
};

// ---------------------------------------------------------------- the bride

TEST_F(BrideDressupTest, TheBrideIsRebuiltFromTheThreeArraysWithEveryLayerPending) {
    // Each case writes the arrays before start(), because the build reads them, and start() then
    // makes a fresh bride from them.
    struct Case {
        int dress, ownHair, jewelleryHair, set;
        const char* hair;
        const char* hairFront;  // nullptr: hidden
    };
    // A jewellery hair other than 0 replaces her own style: own 5 with jewellery 2 shows style 2,
    // while own 5 with jewellery 0 shows 5. The front piece depends on the style that results: 1,
    // 2 and 10 have one here, 5 and 7 do not.
    const Case cases[] = {
        {4, 5, 0, 0, "DP_UseItms_6_5.png", nullptr},
        {0, 5, 2, 3, "DP_UseItms_6_2.png", "DP_UseHair_2_Front.png"},
        {0, 10, 0, 0, "DP_UseItms_6_10.png", "DP_UseHair_10_Front.png"},
        {0, 3, 7, 0, "DP_UseItms_6_7.png", nullptr},  // the jewellery level's style wins, front and all
        {0, 0, 1, 8, "DP_UseItms_6_1.png", "DP_UseHair_1_Front.png"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hair);
        GirlDPMainTain[1] = k.dress;
        GirlDPMainTain[6] = k.ownHair;
        GirlDPMainTain[3] = 11;
        MaintainJwelery[1] = k.jewelleryHair;
        MaintainJwelery[7] = k.set;
        MaintainMKToDP[2] = 3;
        start();
        const BrideFigure& b = level->bride();
        EXPECT_EQ(layerImage(6), k.hair);
        EXPECT_EQ(b.hairFront->isVisible(), k.hairFront != nullptr);
        if (k.hairFront) {
            EXPECT_EQ(b.hairFront->getFileName(), k.hairFront);
        }
        EXPECT_EQ(b.earringSet->getFileName(), n("Jwelery_Set_Earing_Maintain_%d.png", k.set));
        EXPECT_EQ(b.dressBack->getFileName(), n("DP_Dress_Back_%d.png", k.dress));
        EXPECT_EQ(b.dressFront->getFileName(), n("DP_Dress_Front_%d.png", k.dress));
        EXPECT_EQ(layerImage(1), n("DP_UseItms_1_%d.png", k.dress));
        EXPECT_EQ(layerImage(3), "DP_UseItms_3_11.png");
        EXPECT_EQ(b.makeupLayer[2]->getFileName(), "GirlMK_Maintain_UseItm_2_3.png");
        for (int c = 1; c <= GirlDressupView::kCategories; ++c) {
            // Opacity 254 is how a layer is marked as pending. A pick or a removal sets it to 255,
            // and the end of the level depends on that, so wearing something from an earlier visit
            // does not count as a choice.
            EXPECT_EQ(level->itemLayer(c)->getOpacity(), 254) << c;
            EXPECT_EQ(level->getSelectedItem(c), 0) << c;
        }
        // The arrays are read, never written, by the build.
        EXPECT_EQ(GirlDPMainTain[6], k.ownHair);
        EXPECT_EQ(MaintainJwelery[1], k.jewelleryHair);
    }
    // Nothing is selected: the first tap on the dress she wears applies it.
    GirlDPMainTain[1] = 4;
    // Built again with dress 4 already on. If the build had selected it, the tap on 4 would take
    // it off; instead it ends up selected, with the glitter sound of an application.
    start();
    tapItem(4);
    EXPECT_EQ(level->getSelectedItem(1), 4);
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(BrideDressupTest, TheSceneStandsWhereItsTablesPutIt) {
    start(true);
    EXPECT_TRUE(logged("GirlDressupViewStart"));
    EXPECT_EQ(ExitName, "GirlDressupViewExit");
    EXPECT_EQ(level->bride().figure->getPosition(), (Vec2{250, 568}));
    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE(c);
        eng::Sprite* thumb = level->categoryThumb(c);
        EXPECT_EQ(thumb->getFileName(), n("DirlDP_MainThumb_%d.png", c));
        // The column goes down in steps of 100, from 910 for category 1 to 410 for category 6.
        EXPECT_EQ(thumb->getPosition(), (Vec2{460 + GameLayerPositionX, 910 - 100.0f * float(c - 1)}));
        EXPECT_EQ(thumb->getLocalZOrder(), 16);
        // On a category thumbnail 254 marks the current category, which is 1 at the start. It is
        // also the one with an action running.
        EXPECT_EQ(thumb->getOpacity(), c == 1 ? 254 : 255);
    }
    EXPECT_GT(level->categoryThumb(1)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(panel().panel()->getPosition(), (Vec2{566 + GameLayerPositionX, 649}));
    EXPECT_EQ(panel().thumb(3)->getFileName(), "DP_DressThumb_3.png");

    eng::Node* layer = popup().layer();
    EXPECT_EQ(layer->getParent(), level);
    EXPECT_EQ(layer->getLocalZOrder(), 5);
    EXPECT_EQ(layer->getPosition(), (Vec2{GameLayerPositionX, 1500}));
    // The popup layer hangs on the level and not on the game layer, so it has to carry the game
    // layer's x and scale itself to line up with it.
    EXPECT_EQ(layer->getScaleX(), game()->getScaleX());
    EXPECT_FALSE(popup().doneButton()->isVisible());
    EXPECT_FALSE(level->isPopupOpen());
    EXPECT_EQ(level->getPopupCategory(), 0);

    // Side badges hang 30 below their thumbnail's centre, the popup's at
    // their thumbnail's centre, all at z 2.
    eng::Size side = panel().thumb(4)->getContentSize();
    // Categories 1 and 6 share the panel's thumbnails, so each thumbnail holds a badge for both.
    // Ten items are keyed there, hence no badge for an eleventh.
    for (int c : {1, 6}) {
        EXPECT_EQ(badge(c, 4)->getParent(), panel().thumb(4));
        EXPECT_EQ(badge(c, 4)->getPosition(), (Vec2{side.width / 2, side.height / 2 - 30}));
        EXPECT_EQ(badge(c, 4)->getLocalZOrder(), 2);
        EXPECT_EQ(badge(c, 11), nullptr);
    }
    // The four popup categories share one set of twelve thumbnails, each with four badges on it. A
    // twelfth badge exists even for the categories that show ten items.
    for (int c = 2; c <= 5; ++c) {
        eng::Size s = popup().thumb(12)->getContentSize();
        EXPECT_EQ(badge(c, 12)->getParent(), popup().thumb(12));
        EXPECT_EQ(badge(c, 12)->getPosition(), (Vec2{s.width / 2, s.height / 2}));
        EXPECT_EQ(badge(c, 12)->getLocalZOrder(), 2);
    }
    // The item bursts fire on the scene layer; the end's stars on the game layer.
    EXPECT_EQ(level->bursts().goldStars()->getParent(), level);
    EXPECT_EQ(level->bursts().fallingStars()->getParent(), game());
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(BrideDressupTest, TheListGlidesInLateAndTakesDragsOnlyOnceTheEffectsAreStopped) {
    start(true, 0);
    eng::ScrollView* list = panel().list();
    seconds(0.25);
    EXPECT_EQ(list->getContentOffset(), (Vec2{0, 0}));
    EXPECT_FALSE(list->isTouchEnabled());
    seconds(0.2);
    EXPECT_LT(list->getContentOffset().y, 0);
    seconds(1.3);  // 1.75 s
    EXPECT_FALSE(list->isTouchEnabled());
    eng::Audio::get().playEffect("spa_glitter.mp3");
    ASSERT_EQ(playing("spa_glitter.mp3"), 1);
    seconds(0.1);  // 1.85 s
    EXPECT_EQ(list->getContentOffset(), (Vec2{0, -1820}));
    EXPECT_TRUE(list->isTouchEnabled());
    EXPECT_EQ(playing("spa_glitter.mp3"), 0);

    // Every change to a side category: a 1.5 s glide from the bottom, and
    // the effects stopped when dragging comes back 1.05 s after the tap.
    tapCategory(6);
    frames(2);
    EXPECT_EQ(panel().thumb(2)->getFileName(), "Jwellery_SidePnlTool_1_2.png");
    EXPECT_FALSE(list->isTouchEnabled());
    // Two frames and 0.95 s after the tap the list is strictly between the start at 0 and the end
    // at -520, and still closed to drags.
    seconds(0.95);
    EXPECT_LT(list->getContentOffset().y, 0);
    EXPECT_GT(list->getContentOffset().y, -520);
    eng::Audio::get().playEffect("PARTICLE1.mp3");
    ASSERT_EQ(playing("PARTICLE1.mp3"), 1);
    seconds(0.1);  // 1.08 s
    // Dragging comes back while the glide still has almost half a second to run; the list reaches
    // -520 only in the check after this.
    EXPECT_TRUE(list->isTouchEnabled());
    EXPECT_EQ(playing("PARTICLE1.mp3"), 0);
    seconds(0.5);
    EXPECT_EQ(list->getContentOffset(), (Vec2{0, -520}));
}

TEST_F(BrideDressupTest, DressAndHairBringTheirPiecesAndARemovalStillCounts) {
    start();
    tapItem(3);
    EXPECT_EQ(GirlDPMainTain[1], 3);
    seconds(0.5);
    // The sparkle flies to the dress; the burst fires there on the scene layer.
    EXPECT_EQ(level->magicParticle()->getPosition(), (Vec2{268, 640}));
    EXPECT_TRUE(sceneBurstAt({268, 640}));
    const BrideFigure& b = level->bride();
    EXPECT_EQ(layerImage(1), "DP_UseItms_1_3.png");
    EXPECT_EQ(b.dressBack->getFileName(), "DP_Dress_Back_3.png");
    EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_3.png");
    // Together with the 0.5 s above this puts 1.6 s between the two taps on the same dress.
    seconds(1.1);
    tapItem(3);  // off again
    EXPECT_EQ(GirlDPMainTain[1], 0);
    EXPECT_EQ(layerImage(1), "DP_UseItms_1_0.png");
    EXPECT_EQ(b.dressBack->getFileName(), "DP_Dress_Back_0.png");
    EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_0.png");
    // A removal leaves 255 and not the pending 254, which is why an emptied category still counts
    // towards the end of the level.
    EXPECT_EQ(level->itemLayer(1)->getOpacity(), 255);

    struct Case {
        int style;
        bool front;
    };
    chooseCategory(6);
    // The order alternates styles without and with a front piece, so the piece has to be switched
    // on and off again, and a front left over from the style before would show up.
    for (Case k : {Case{4, false}, Case{10, true}, Case{9, false}, Case{2, true}}) {
        SCOPED_TRACE(k.style);
        tapItem(k.style);
        seconds(0.5);
        EXPECT_EQ(layerImage(6), n("DP_UseItms_6_%d.png", k.style));
        EXPECT_EQ(b.hairFront->isVisible(), k.front);
        if (k.front) {
            EXPECT_EQ(b.hairFront->getFileName(), n("DP_UseHair_%d_Front.png", k.style));
        }
        EXPECT_EQ(GirlDPMainTain[6], k.style);
        seconds(1.1);
    }
    EXPECT_EQ(level->magicParticle()->getPosition(), (Vec2{258, 1004}));
    // Style 2 is the last one the loop applied, so this tap takes it off. The hair array goes to 0
    // and the front piece hides with it.
    tapItem(2);  // off again
    EXPECT_EQ(layerImage(6), "DP_UseItms_6_0.png");
    EXPECT_FALSE(b.hairFront->isVisible());
    EXPECT_EQ(GirlDPMainTain[6], 0);

    // Both removed categories still count: the four popups end the level.
    for (int c = 2; c <= 4; ++c) pickInPopup(c, 1);
    // Five of the six categories count by now: the two removed ones and popups 2 to 4.
    EXPECT_FALSE(level->isLevelDone());
    openPopup(5);
    // There is no wait after this tap: the level is done at the pick itself, not when its sparkle
    // lands.
    tapStrip(2);
    EXPECT_TRUE(level->isLevelDone());
}

// ---------------------------------------------------------------- category taps

TEST_F(BrideDressupTest, CategoryTapsActAtTouchBeganThroughTheLockButNeverWhileAPopupIsOpen) {
    // The item tap below locks the input, and the category taps are then tested under that lock.
    // State is checked between Began and Ended to show that the finger's landing is what acts.
    start();
    tapItem(1);
    ASSERT_TRUE(level->isInputLocked());
    touch(TouchPhase::Began, centreOf(level->categoryThumb(6)));
    EXPECT_EQ(level->getCurrentCategory(), 6);
    touch(TouchPhase::Ended, centreOf(level->categoryThumb(6)));
    records.clear();
    // A popup category during the side tap's lock opens its popup; the
    // category thumbnails stay as they are.
    touch(TouchPhase::Began, centreOf(level->categoryThumb(3)));
    EXPECT_TRUE(level->isPopupOpen());
    EXPECT_EQ(level->getPopupCategory(), 3);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    // The popup's category and the side panel's are kept apart: getPopupCategory() goes to 3 while
    // getCurrentCategory() stays at 6, with its thumbnail's opacity and animation.
    EXPECT_EQ(level->getCurrentCategory(), 6);
    EXPECT_EQ(level->categoryThumb(6)->getOpacity(), 254);
    EXPECT_GT(level->categoryThumb(6)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(level->categoryThumb(3)->getOpacity(), 255);
    EXPECT_EQ(level->categoryThumb(3)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(level->categoryThumb(3)->getRotationX(), 0);
    touch(TouchPhase::Ended, centreOf(level->categoryThumb(3)));
    // Under the open popup no category reacts.
    seconds(3);
    records.clear();
    // Tries a side category and two popup ones. Three seconds after the opening the popup's own
    // lock is over, so it is the open popup that holds them back.
    for (int c : {1, 2, 5}) tapCategory(c);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_EQ(level->getCurrentCategory(), 6);
    EXPECT_EQ(level->getPopupCategory(), 3);
}

// ---------------------------------------------------------------- popups

TEST_F(BrideDressupTest, EachPopupLaysOutItsOwnStripFromTheFarEndOfTheLastWidth) {
    // One start() serves all the rows and their order matters, because an opening takes its first
    // offset from the width left by the popup before it.
    start();
    struct Case {
        int c;
        float startOffset;  // from the width of the popup opened before
        float width;
        int items;
        std::vector<float> xs;
        float y;
    };
    // The start offset is 900 minus the previous width. The first row starts from a width of 3350
    // and gets -2450; the second follows a width of 2700 and gets -1800; the fourth follows 2500
    // and gets -1600.
    const Case cases[] = {
        {2, -(3350 - 900), 2700, 10, {150, 370, 590, 900, 1150, 1350, 1590, 1900, 2270, 2535}, 190},
        {3, -(2700 - 900), 3350, 12, {150, 420, 690, 960, 1230, 1500, 1770, 2040, 2310, 2580, 2850, 3120}, 190},
        {4, -(3350 - 900), 2500, 10, {150, 390, 630, 870, 1110, 1350, 1590, 1830, 2070, 2310}, 160},
        {5, -(2500 - 900), 2500, 10, {150, 390, 630, 870, 1110, 1350, 1590, 1830, 2070, 2310}, 160},
    };
    // Indexed by category, so the first two places are only padding. The numbers in the file names
    // run one behind: category 2 uses Popup1.
    const char* thumbs[] = {"", "", "GD_Popup1_PanlTool_%d.png", "GD_Popup2_PanlTool_%d.png",
                            "GD_Popup3_PanlTool_%d.png", "GD_Popup4_PanlTool_%d.png"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c);
        records.clear();
        tapCategory(k.c);
        eng::ScrollView* strip = popup().strip();
        EXPECT_EQ(strip->getContentOffset(), (Vec2{k.startOffset, 0}));
        EXPECT_EQ(strip->getContentSize().width, k.width);
        EXPECT_EQ(strip->getContentSize().height, 800);
        EXPECT_EQ(popup().title()->getFileName(), n("GD_Popup_%d.png", k.c - 1));
        EXPECT_EQ(plays("Panel Entry.mp3"), 1);
        for (int t = 1; t <= BridePopup::kThumbs; ++t) {
            SCOPED_TRACE(t);
            eng::Sprite* thumb = popup().thumb(t);
            // Thumbnails beyond the category's item count are hidden, not removed, since the next
            // popup may need them: category 3 shows twelve and category 4 goes back to ten.
            EXPECT_EQ(thumb->isVisible(), t <= k.items);
            if (t > k.items) continue;
            EXPECT_EQ(thumb->getFileName(), n(thumbs[k.c], t));
            EXPECT_EQ(thumb->getPosition(), (Vec2{k.xs[size_t(t - 1)], k.y}));
        }
        EXPECT_EQ(popup().stand()->isVisible(), k.c == 2);
        // By the second row category 2 has had a pick, so this also shows that a preview does not
        // carry over into another category's popup.
        for (int p = 2; p <= 5; ++p) EXPECT_FALSE(popup().preview(p)->isVisible()) << p;
        // Down in 1 s, then the strip glides home in 1.5 s; picks and
        // drags wait for it.
        seconds(0.95);
        EXPECT_NE(popup().layer()->getPosition(), BridePopup::shownAt());
        EXPECT_EQ(strip->getContentOffset(), (Vec2{k.startOffset, 0}));
        seconds(0.1);
        EXPECT_EQ(popup().layer()->getPosition(), BridePopup::shownAt());
        // 2.45 s after the tap: the strip is still short of home and the input is locked. The next
        // 0.1 s crosses the end at 2.5 s.
        seconds(1.4);
        EXPECT_TRUE(level->isInputLocked());
        EXPECT_LT(strip->getContentOffset().x, 0);
        seconds(0.1);
        EXPECT_FALSE(level->isInputLocked());
        EXPECT_EQ(strip->getContentOffset(), (Vec2{0, 0}));
        EXPECT_TRUE(strip->isTouchEnabled());
        // Needed to make Done appear; the popup has to be closed before the next row can open its
        // own.
        pick(1);
        tapDone();
        seconds(1.6);
    }
}

TEST_F(BrideDressupTest, TheOpeningEasesDownAndTheBackdropFadesBackInAfterADone) {
    start();
    tapCategory(4);
    // The first opening: the backdrop is already there.
    EXPECT_EQ(popup().backdrop()->getOpacity(), 255);
    seconds(0.1);
    // Eased back-in-out: it first rises a little.
    EXPECT_GT(popup().layer()->getPositionY(), 1500);
    seconds(2.5);
    pick(2);
    tapDone();
    // The backdrop outlasts the slide: the layer is parked by about 1.5 s after Done, and the fade
    // is over by about 2.1 s.
    seconds(2.1);
    EXPECT_EQ(popup().backdrop()->getOpacity(), 0);
    tapCategory(5);
    // The fade-in does not start with the opening. It is still at 0 after 0.45 s, partway at 1.25
    // s and complete by 2.05 s.
    seconds(0.45);
    EXPECT_EQ(popup().backdrop()->getOpacity(), 0);
    seconds(0.8);
    EXPECT_GT(popup().backdrop()->getOpacity(), 0);
    EXPECT_LT(popup().backdrop()->getOpacity(), 255);
    seconds(0.8);
    EXPECT_EQ(popup().backdrop()->getOpacity(), 255);
}

TEST_F(BrideDressupTest, APickDressesTheBrideAtOnceAndThePreviewFollowsTheSparkle) {
    start();
    openPopup(4);
    bringIntoView(2);
    // Taken once and used for both taps below; the strip does not move in between, so the second
    // one hits the same item.
    Vec2 at = centreOf(popup().thumb(2));
    records.clear();
    tap(at);
    // The array, the bride's layer and its opacity change at the tap. The preview, Done, the burst
    // and the praise wait for the sparkle, 0.5 s later.
    EXPECT_EQ(GirlDPMainTain[4], 2);
    EXPECT_EQ(layerImage(4), "DP_UseItms_4_2.png");
    EXPECT_EQ(level->itemLayer(4)->getOpacity(), 255);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    EXPECT_TRUE(level->isInputLocked());
    eng::ParticleSystem* magic = popup().magic();
    EXPECT_TRUE(magic->isActive());
    EXPECT_FALSE(popup().preview(4)->isVisible());
    EXPECT_FALSE(popup().doneButton()->isVisible());
    seconds(0.27);  // near the bottom of the eased pop
    EXPECT_LT(popup().thumb(2)->getScaleX(), 0.95f);
    EXPECT_EQ(popup().thumb(2)->getRotationX(), 0);
    seconds(0.23);  // 0.5 s
    EXPECT_EQ(magic->getPosition(), popup().preview(4)->getPosition());
    EXPECT_FALSE(magic->isActive());
    EXPECT_TRUE(popup().preview(4)->isVisible());
    EXPECT_EQ(popup().preview(4)->getFileName(), "GD_Popup3_UseItm_2.png");
    EXPECT_TRUE(popup().doneButton()->isVisible());
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    EXPECT_TRUE(sceneBurstAt(popup().preview(4)->getPosition()));
    EXPECT_EQ(praises(), 1);
    seconds(0.05);
    // The lock is over 0.55 s after the tap, just behind the landing.
    EXPECT_FALSE(level->isInputLocked());
    seconds(0.1);
    EXPECT_EQ(popup().thumb(2)->getScaleX(), 1);

    // The same item again: no removal, the whole pick once more.
    records.clear();
    // Unlike on the side panel, where a second tap takes the item off, the popup applies it
    // afresh.
    tap(at);
    EXPECT_TRUE(level->isInputLocked());
    seconds(0.5);
    EXPECT_EQ(GirlDPMainTain[4], 2);
    EXPECT_EQ(level->itemLayer(4)->getOpacity(), 255);
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    EXPECT_EQ(praises(), 1);
}

TEST_F(BrideDressupTest, DoneWaitsForAPickActsAtTouchBeganThroughTheLockAndClosesOnce) {
    start();
    openPopup(3);
    // Can be measured while the button is hidden, as the popup is already in place and stays there
    // for the rest of the Done taps.
    Vec2 done = centreOf(popup().doneButton());
    records.clear();
    tap(done);  // hidden: nothing
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    pick(1);
    ASSERT_TRUE(popup().doneButton()->isVisible());
    // A lock of 5 s is far longer than the taps that follow, so Done is certainly pressed under
    // it.
    level->LockInput(5);
    records.clear();
    touch(TouchPhase::Began, done);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    // Here 254 means that the button has been pressed, and a second tap is refused while it lasts.
    // Within 0.3 s the button is hidden and back at 255, ready for its next showing.
    EXPECT_EQ(popup().doneButton()->getOpacity(), 254);
    touch(TouchPhase::Ended, done);
    tap(done);  // at 254: nothing
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    seconds(0.3);
    EXPECT_FALSE(popup().doneButton()->isVisible());
    EXPECT_EQ(popup().doneButton()->getOpacity(), 255);
    seconds(0.6);  // 0.93 s
    // The popup stays put for more than 0.9 s after Done. The sound and the slide begin within the
    // following 0.1 s, and the layer is parked by about 1.5 s.
    EXPECT_EQ(popup().layer()->getPosition(), BridePopup::shownAt());
    EXPECT_EQ(plays("close_popup.mp3"), 0);
    seconds(0.1);
    EXPECT_EQ(plays("close_popup.mp3"), 1);
    seconds(0.05);
    // Eased back-in: it first dips a little.
    EXPECT_LT(popup().layer()->getPositionY(), BridePopup::shownAt().y);
    // Still closing: category taps do nothing.
    tapCategory(6);
    EXPECT_EQ(level->getCurrentCategory(), 1);
    EXPECT_TRUE(level->isPopupOpen());
    records.clear();
    seconds(0.4);  // 1.5 s
    EXPECT_EQ(popup().layer()->getPosition(), BridePopup::parkedAt());
    EXPECT_FALSE(level->isPopupOpen());
    // The last burst takes the belt's place on the figure as a point of the
    // scene layer.
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    EXPECT_TRUE(sceneBurstAt(level->itemLayer(3)->getPosition()));
    seconds(0.6);
    EXPECT_EQ(popup().backdrop()->getOpacity(), 0);
    // Brings the time since LockInput(5) to just over 5 s, so that lock has run out before the
    // category change.
    seconds(3);
    chooseCategory(6);
    EXPECT_EQ(level->getCurrentCategory(), 6);
}

TEST_F(BrideDressupTest, APickLandingWhileThePopupClosesLeavesDoneHiddenAtTheNextOpening) {
    start();
    openPopup(2);
    pick(1);
    tapDone();
    // Done was hidden by 0.3 s. The pick made here at about 0.85 s lands at about 1.35 s, still
    // within the closing, and shows the button again.
    seconds(0.85);
    tapStrip(2);  // the popup has not started to rise
    EXPECT_EQ(GirlDPMainTain[2], 2);
    seconds(1.2);
    ASSERT_FALSE(level->isPopupOpen());
    ASSERT_TRUE(popup().doneButton()->isVisible());  // shown by the late pick
    tapCategory(5);
    // The opening itself has to hide Done; otherwise the button left over from the late pick could
    // close popup 5 with nothing picked in it.
    EXPECT_FALSE(popup().doneButton()->isVisible());
    seconds(2.55);
    records.clear();
    tapDone();
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_TRUE(level->isPopupOpen());
}

TEST_F(BrideDressupTest, APickLandingAfterTheNextPopupHasOpenedShowsNothingInIt) {
    start();
    openPopup(2);
    pick(1);
    tapDone();
    // The pick at about 1.15 s lands at about 1.65 s. The popup is shut by about 1.53 s and the
    // next one opens at once, so the landing falls into popup 5.
    seconds(1.15);
    tapStrip(2);  // on the way up
    EXPECT_EQ(GirlDPMainTain[2], 2);
    seconds(0.38);
    ASSERT_FALSE(level->isPopupOpen());
    tapCategory(5);
    records.clear();
    seconds(0.3);  // the veil's sparkle has landed
    // The praise proves that the landing really ran, so the hidden button and previews below are
    // not just a matter of checking too early.
    EXPECT_EQ(praises(), 1);
    EXPECT_FALSE(popup().doneButton()->isVisible());
    EXPECT_FALSE(popup().preview(2)->isVisible());
    EXPECT_FALSE(popup().preview(5)->isVisible());
}

TEST_F(BrideDressupTest, ADoneShownAgainByALatePickDoesNothingWhileThePopupCloses) {
    start();
    openPopup(3);
    pick(1);
    tapDone();
    // Picked 0.1 s after Done, the item lands at about 0.6 s, after the button was hidden at 0.3 s
    // and before the slide starts. That is how Done comes to be visible during a closing.
    seconds(0.1);
    tapStrip(2);
    seconds(0.6);
    ASSERT_TRUE(popup().doneButton()->isVisible());  // shown by the late pick
    records.clear();
    tapDone();
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    // Still 255: the tap was refused outright and did not even mark the button as pressed.
    EXPECT_EQ(popup().doneButton()->getOpacity(), 255);
    seconds(0.8);
    ASSERT_FALSE(level->isPopupOpen());
    // A popup opened right after stays open: no second slide up takes it.
    records.clear();
    tapCategory(4);
    // Had the Done tap at about 0.7 s been taken, its slide would have begun about 1 s later, when
    // popup 4 was already opening. Waiting 1.5 s covers that moment.
    seconds(1.5);
    EXPECT_TRUE(level->isPopupOpen());
    EXPECT_EQ(popup().layer()->getPosition(), BridePopup::shownAt());
    EXPECT_EQ(plays("close_popup.mp3"), 0);
}

TEST_F(BrideDressupTest, APreviewShowsOnlyThisVisitsPickAndTheFirstPopupHasItsStand) {
    GirlDPMainTain[3] = 5;  // an earlier visit's belt: she wears it
    start();
    EXPECT_EQ(layerImage(3), "DP_UseItms_3_5.png");
    openPopup(3);
    // The belt worn from the array is on the bride but not in the preview, which needs a pick made
    // since start().
    EXPECT_FALSE(popup().preview(3)->isVisible());
    pick(7);
    tapDone();
    seconds(1.6);
    openPopup(2);
    EXPECT_TRUE(popup().stand()->isVisible());
    EXPECT_FALSE(popup().preview(2)->isVisible());
    EXPECT_FALSE(popup().preview(3)->isVisible());
    pick(1);
    tapDone();
    seconds(1.6);
    // The previews are checked with no wait, so they are already right when the popup starts to
    // slide in.
    tapCategory(3);
    EXPECT_TRUE(popup().preview(3)->isVisible());
    EXPECT_EQ(popup().preview(3)->getFileName(), "GD_Popup2_UseItm_7.png");
    EXPECT_FALSE(popup().preview(2)->isVisible());
    EXPECT_FALSE(popup().stand()->isVisible());
}

TEST_F(BrideDressupTest, TheLastCategoryPickedInAPopupEndsTheLevelWithThePopupOpen) {
    start();
    apply(1, 2);
    apply(6, 1);
    for (int c = 2; c <= 4; ++c) pickInPopup(c, 2);
    EXPECT_FALSE(level->isLevelDone());
    openPopup(5);
    records.clear();
    tapStrip(3);
    // Read straight after the tap: the sixth category's pick ends the level without waiting for
    // its sparkle or for Done.
    EXPECT_TRUE(level->isLevelDone());
    EXPECT_TRUE(logged("GirlDressupViewEnd"));
    EXPECT_TRUE(NextBtnShow);
    EXPECT_TRUE(level->getSettingPanel()->isOpen());
    EXPECT_EQ(plays("cheer.mp3"), 1);
    EXPECT_TRUE(level->isPopupOpen());
    // The HUD rolls out over the popup.
    EXPECT_GT(level->getSettingPanel()->getLocalZOrder(), popup().layer()->getLocalZOrder());
    seconds(1);
    records.clear();
    // The popup can still be used after the end, and its burst plays, but the end must not run a
    // second time: no second log entry and no second cheer.
    pick(4);
    EXPECT_FALSE(logged("GirlDressupViewEnd"));
    EXPECT_EQ(plays("cheer.mp3"), 0);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
}

// ---------------------------------------------------------------- touches under a popup

TEST_F(BrideDressupTest, ATouchEndThePopupDoesNotTakeGoesOnToTheSidePanel) {
    // Set before start(), because the visit's badges are settled there; the part with the locked
    // dress needs them showing.
    LockManage = true;
    start();
    openPopup(3);
    // Above the strip, on the dress list's first item.
    Vec2 dress1 = centreOf(panel().thumb(1));
    // A precondition of the test: inside the strip the popup would take the touch itself.
    // inStrip() wants a world point, hence the conversion from the game layer.
    ASSERT_FALSE(popup().inStrip(game()->convertToWorldSpace(dress1)));
    records.clear();
    tap(dress1);
    EXPECT_EQ(level->getSelectedItem(1), 1);
    EXPECT_EQ(GirlDPMainTain[1], 1);
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    seconds(1.6);
    tap(dress1);  // and off again
    EXPECT_EQ(level->getSelectedItem(1), 0);
    // A dress whose badge shows, moved up there: the video popup.
    panel().list()->setContentOffset(panel().list()->getContentOffset() + Vec2{0, 500});
    ASSERT_TRUE(badge(1, 3)->isVisible());
    records.clear();
    tap(centreOf(panel().thumb(3)));
    EXPECT_EQ(plays("popup_open.mp3"), 1);
    EXPECT_EQ(level->getSelectedItem(1), 0);
    press(level->videoPopup().noButton());
    seconds(1.1);

    // A drag in the strip is a tap for neither.
    records.clear();
    bringIntoView(1);
    Vec2 strip1 = centreOf(popup().thumb(1));
    touch(TouchPhase::Began, strip1);
    // The finger comes up 40 away from where it went down, which makes it a drag.
    touch(TouchPhase::Moved, {strip1.x + 40, strip1.y});
    touch(TouchPhase::Ended, {strip1.x + 40, strip1.y});
    EXPECT_EQ(GirlDPMainTain[3], 0);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    // In the strip but on no thumbnail: the popup's, and nothing happens.
    tap({strip1.x, 450});
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

// Both touches are cancelled at the very point where they began, so only the phase can keep them
// from counting as taps.
TEST_F(BrideDressupTest, ASystemCancelIsNeverAPickOrAnItemTap) {
    start();
    openPopup(2);
    bringIntoView(1);
    Vec2 p = centreOf(popup().thumb(1));
    records.clear();
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Cancelled, p);
    EXPECT_EQ(GirlDPMainTain[2], 0);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    // The same thumbnail does accept an ordinary tap, so the cancel above was not ignored merely
    // because the point was off.
    pick(1);
    Vec2 dress = centreOf(panel().thumb(1));
    touch(TouchPhase::Began, dress);
    touch(TouchPhase::Cancelled, dress);
    EXPECT_EQ(level->getSelectedItem(1), 0);
    EXPECT_EQ(GirlDPMainTain[1], 0);
}

// ---------------------------------------------------------------- locks

class BrideLocksTest : public BrideDressupTest {
protected:
    // The flag has to be up before a test calls start(); raising it later shows no badges for that
    // visit, as the last test here checks.
    void SetUp() override {
        BrideDressupTest::SetUp();
        LockManage = true;
    }
};

TEST_F(BrideLocksTest, SixtyEightKeysAreSetUpAtEveryVisitWithoutAFlush) {
    records.clear();
    start(true);
    std::vector<std::string> ops = keyOps("girldressup_");
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "flush"), 0);
    // Two side categories with 10 keys and four popup categories with 12: 20 + 48 = 68. As no
    // flush is among the operations, all of them are sets.
    EXPECT_EQ(ops.size(), 68u);
    eng::Store& store = eng::Store::get();
    // The default -1 tells a key that was never written from a locked one, which holds 0. Items 1
    // and 2 start at 1, as 5_2 shows, and the side categories have no key 11.
    EXPECT_EQ(store.getInt("girldressup_2_12", -1), 0);
    EXPECT_EQ(store.getInt("girldressup_5_2", -1), 1);
    EXPECT_EQ(store.getInt("girldressup_6_10", -1), 0);
    EXPECT_EQ(store.getInt("girldressup_6_11", -1), -1);
    EXPECT_EQ(store.getInt("girldressup_1_11", -1), -1);
}

TEST_F(BrideLocksTest, APopupShowsItsOwnBadgesFromTheThirdItemAndTheSidePanelKeepsItsOwn) {
    // A key already at 1 must survive the set-up in start(), which is why badge 9 is missing from
    // the popup below.
    eng::Store::get().setInt("girldressup_3_9", 1);
    start();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(badge(1, k)->isVisible(), k >= 3) << k;
    tapCategory(3);
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(badge(3, k)->isVisible(), k >= 3 && k != 9);
        for (int c : {2, 4, 5}) EXPECT_FALSE(badge(c, k)->isVisible()) << c;
    }
    for (int k = 3; k <= 10; ++k) EXPECT_TRUE(badge(1, k)->isVisible()) << k;
    seconds(2.55);
    pick(1);
    tapDone();
    seconds(1.6);
    tapCategory(2);
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        // Category 2 shows ten thumbnails, so the badges of its keys 11 and 12 stay hidden
        // although those items are locked.
        EXPECT_EQ(badge(2, k)->isVisible(), k >= 3 && k <= 10);
        EXPECT_FALSE(badge(3, k)->isVisible());
    }
    // A side category's change shows its own badges only.
    seconds(2.55);
    pick(1);
    tapDone();
    seconds(1.6);
    chooseCategory(6);
    for (int k = 3; k <= 10; ++k) {
        EXPECT_TRUE(badge(6, k)->isVisible()) << k;
        EXPECT_FALSE(badge(1, k)->isVisible()) << k;
        EXPECT_FALSE(badge(2, k)->isVisible()) << k;
    }
}

TEST_F(BrideLocksTest, ALockedPickOffersTheVideoAndItsRewardUnlocksTwelveItems) {
    start();
    openPopup(4);
    records.clear();
    tapStrip(3);
    seconds(0.5);
    EXPECT_EQ(plays("popup_open.mp3"), 1);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_EQ(GirlDPMainTain[4], 0);
    // A locked pick leaves the layer pending at 254, so it does not count towards the end of the
    // level.
    EXPECT_EQ(level->itemLayer(4)->getOpacity(), 254);
    press(level->videoPopup().yesButton());
    ASSERT_EQ(javaCalls("RewardVideoAD"), 1);
    seconds(1.1);
    records.clear();
    platform::callNative("nativeUserEarnedReward");
    frames(1);
    // The comparison is exact and ordered: twelve sets in rising order and a single flush after
    // the last. Keys 11 and 12 are written although category 4 shows only ten items.
    std::vector<std::string> expected;
    for (int k = 1; k <= 12; ++k) expected.push_back("set girldressup_4_" + std::to_string(k));
    expected.push_back("flush");
    EXPECT_EQ(keyOps("girldressup_"), expected);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_FALSE(badge(4, k)->isVisible()) << k;
        // The badges are faded to 0 as well as hidden.
        EXPECT_EQ(badge(4, k)->getOpacity(), 0) << k;
    }
    // With the key now at 1 the item that asked for the video is picked like the others. The
    // reward itself does not put it on her.
    pick(3);
    EXPECT_EQ(GirlDPMainTain[4], 3);
}

TEST_F(BrideLocksTest, AfterPopupThreeDoneALockedDressAndYesTheRewardUnlocksTheDresses) {
    start();
    pickInPopup(3, 1);
    // The popup's category is still 3 after it has closed. The reward therefore must not go by it,
    // but by the category whose locked item opened the video offer.
    ASSERT_EQ(level->getPopupCategory(), 3);
    ASSERT_TRUE(badge(1, 3)->isVisible());
    tapItem(3);
    seconds(0.5);
    press(level->videoPopup().yesButton());
    ASSERT_EQ(javaCalls("RewardVideoAD"), 1);
    seconds(1.1);
    records.clear();
    level->onUserEarnedReward();
    std::vector<std::string> expected;
    for (int k = 1; k <= 10; ++k) expected.push_back("set girldressup_1_" + std::to_string(k));
    expected.push_back("flush");
    EXPECT_EQ(keyOps("girldressup_"), expected);
    eng::Store& store = eng::Store::get();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(store.getInt("girldressup_1_" + std::to_string(k)), 1) << k;
    // Starts at 3 because items 1 and 2 are at 1 from the set-up and would say nothing about the
    // reward.
    for (int k = 3; k <= 12; ++k) EXPECT_EQ(store.getInt("girldressup_3_" + std::to_string(k)), 0) << k;
    EXPECT_FALSE(badge(1, 3)->isVisible());
    tapItem(3);
    EXPECT_EQ(level->getSelectedItem(1), 3);
    // The belts stay locked.
    seconds(1.6);
    openPopup(3);
    EXPECT_TRUE(badge(3, 3)->isVisible());
}

TEST_F(BrideLocksTest, WithoutAVideoAtTheStartNoBadgeShowsAnywhereInTheVisit) {
    LockManage = false;
    start();
    // The ad arrives in mid-visit and raises LockManage, but the badges follow what held at
    // start().
    platform::callNative("nativeRewardAdLoaded");
    frames(1);
    ASSERT_TRUE(LockManage);
    openPopup(3);
    // Runs over the keyed items of a category and not just those on show, so hidden thumbnails are
    // covered too.
    for (int c = 1; c <= 6; ++c)
        for (int k = 1; k <= level->locks().keyedItems(c); ++k)
            EXPECT_FALSE(badge(c, k)->isVisible()) << c << "," << k;
    // Item 8 has no reward behind it, yet it is picked directly and no video is offered.
    pick(8);
    EXPECT_EQ(GirlDPMainTain[3], 8);
    EXPECT_EQ(plays("popup_open.mp3"), 0);
}

}  // namespace
