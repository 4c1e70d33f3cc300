// The item-selection scene of the make-up, jewellery and dress-up levels
// (11, 12, 14, 15): a thumbnail per category, a side panel whose scrolling
// list shows the ten items of the current category, one picture per
// category on the figure (its item layer), taps that apply an item (the
// magic sparkle flies from the list to the figure, then a burst and praise)
// or take the applied one off again, and the level's end once every
// category has had an item in the visit. Items from the third on may be
// locked behind a rewarded video: a badge on the thumbnail, the video popup,
// and the reward unlocking the whole category for good (ItemLocks,
// VideoPopup). Every choice is written, at the tap, to the level's choice
// array, which later levels read.
//
// A level gives an ItemSelectionSpec: one CategoryRow per category (its
// thumbnail's place, its list layout, where the sparkle flies, its badges),
// the image and key formats, its choice array, its locks and timings. It
// builds its figure in buildFigure() and hands each category's picture to
// setItemLayer(); the hooks below carry its own rules.
//
// State lives in the nodes: a category thumbnail at 254 is the current one
// and ignores taps, 255 may be chosen; an item layer at 254 has had no item
// in this visit, at 255 it has (and keeps counting after a removal). Badges:
// see ItemLocks. While the background runs any action input is locked; the
// list's intros run on it too. Item taps end within kTapSlop of where they
// began, inside the list window, with the lock free.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "frame/RewardedAdListener.h"
#include "levels/LevelScene.h"
#include "levels/dressup/ItemLocks.h"
#include "levels/dressup/SidePanel.h"
#include "levels/dressup/VideoPopup.h"

struct CategoryRow {
    eng::Vec2 thumbAt;     // the category thumbnail, a design point of the game layer
    ListLayout list;       // its list in the side panel
    eng::Vec2 target;      // where the sparkle flies and the burst fires
    float badgeDrop = 0;   // badges sit this far below their thumbnail's centre
    int keyedItems = SidePanel::kItems;  // items with unlock keys
};

struct ItemSelectionSpec {
    LevelFrame frame;
    std::vector<CategoryRow> categories;  // category c is categories[c - 1]
    std::string categoryThumbImage;       // "%d": the category
    int categoryThumbZ = 2;
    eng::Vec2 panelAt;  // the side panel, a design point of the game layer
    int panelZ = 15;
    float thumbXOffset = 3;  // list thumbnails right of the content's middle
    std::string listThumbImage;  // "%d_%d": category, item
    std::string itemImage;       // "%d_%d": category, item (0 the bare picture)
    std::string keyFormat;       // "%d_%d": category, item
    int* choices = nullptr;      // the level's choice array, indexed by category from 1
    int startCategory = 1;  // 0: none until the first category tap
    // Category taps taken at touch began, without the lock test; when false
    // the level takes them itself (the make-up pair: at touch end, locked).
    bool categoryTapAtBegan = true;
    bool burstsOnSceneLayer = false;  // the item bursts on this layer rather than the game layer
    float categoryLock = 2;  // input lock after a category change
    float itemLock = 1.5f;   // after an applied item
    float listGlide = 1;     // the list's glide to its top
    // When the list takes drags again after a category change, every sound
    // effect still playing stops.
    bool listReadyStopsEffects = false;
    float magicOffsetY = 335;  // added to the touch's list y for the sparkle's start
};

class ItemSelectionScene : public LevelScene, public RewardedAdListener {
public:
    static constexpr int kOpacityPending = 254;  // an item layer with no item yet this visit
    static constexpr int kOpacityApplied = 255;
    static constexpr float kButtonLock = 1;  // after a video-popup button
    static constexpr float kDraggingBackAfter = 1.05f;  // the list's dragging after a change
    static constexpr float kFlight = 0.5f;  // the sparkle's flight to the figure
    static constexpr float kItemWiggle = -5;  // degrees, the applied item's thumbnail

    ~ItemSelectionScene() override;

    // What the two dress-up levels share in their spec: the frame named
    // after the level, in its own room, and the side panel at the screen's
    // right edge; the level adds its categories, pictures, keys and choices.
    static ItemSelectionSpec dressUpSpec(const std::string& name, const std::string& background);
    // The dress-up levels' column of category thumbnails, kept to the
    // screen's right edge on wide screens.
    static float dressUpColumnX();

    bool onTouchesBegan(eng::Touch* touch) override;
    void onTouchesMoved(eng::Touch*) override {}
    void onTouchesEnded(eng::Touch* touch) override;
    void onTouchesCancelled(eng::Touch* touch) override;

    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    // Unlocks the category whose item opened the popup when Yes was pressed.
    void onUserEarnedReward() override;

    // The steps other code and tests name.
    void SelectCategory(int c);
    // Shows the side panel for the current category.
    virtual void SubPanelcome();
    void ApplyItem(int c, int k, float listY);
    void RemoveItem(int c);
    void ShowLocks();
    // Offers the video for the current category's locked item.
    void OpenVideoPopup();
    // Offers the video for a locked item of category c; a reward after Yes
    // unlocks c.
    void OpenVideoPopup(int c);
    void CloseVideoPopup();
    void OnButtonClickVideoAd(eng::Button* sender, eng::TouchEventType type);
    void UnlockCategory(int c);

    int categories() const { return static_cast<int>(spec_.categories.size()); }
    int getCurrentCategory() const { return currentCategory; }
    int getRewardCategory() const { return rewardCategory; }
    int getSelectedItem(int c) const;
    bool isLevelDone() const { return isLevelCompleted(); }
    eng::Sprite* categoryThumb(int c) const;
    eng::Sprite* itemLayer(int c) const;
    SidePanel& sidePanel() const { return *panel_; }
    ItemLocks& locks() const { return *locks_; }
    VideoPopup& videoPopup() const { return *popup_; }
    eng::ParticleSystem* magicParticle() const { return magic_; }
    eng::Vec2 getTouchStart() const { return touchStart; }

    // Forever a rotation by d, -d, -d, d degrees, 0.5 s each: the current
    // category's thumbnail (10) and the applied item's (-5).
    static eng::Ptr<eng::Action> Wiggle(float degrees);
    // A chosen thumbnail's answer: an ease-back-in scale to 0.8 in 0.3 s,
    // then back to 1 in 0.3 s.
    static eng::Ptr<eng::Action> ThumbPop();

protected:
    explicit ItemSelectionScene(ItemSelectionSpec spec);

    // The level's figure: builds it into the game layer and hands over
    // every category's picture with setItemLayer().
    virtual void buildFigure() = 0;
    void setItemLayer(int c, eng::Sprite* layer);
    // The category thumbnails, category c at [c - 1]; by default a sprite
    // per category on the game layer at its row's thumbAt.
    virtual std::vector<eng::Sprite*> buildCategoryThumbs();
    // The list's opening at the build; by default it glides to its top and
    // can be dragged all along.
    virtual void startListIntro();
    // The level's own nodes over the scene, built after the side panel and
    // before the badges, which may hang on them.
    virtual void buildOverlays() {}
    // Every category's badges; by default on the side panel's thumbnails.
    virtual void buildBadges();
    // Category c's badges on the side panel's thumbnails, `badgeDrop` below
    // their centres, at z on the thumbnail.
    void addListBadges(int c, int z = 0);
    // The list takes drags again (and, where the level says so, the sound
    // effects stop).
    void listReady();
    // Ends the level once every category has had an item in this visit.
    void testCompletion();
    // Forgets the item applied in category c in this visit, so that its
    // next tap applies rather than removes.
    void clearSelectedItem(int c);

    // Puts item v (0 none) of category c on the figure; by default the
    // layer takes the item image.
    virtual void showItem(int c, int v);
    // What a removal writes and shows in category c.
    virtual int removalDefault(int) const { return 0; }
    virtual eng::Vec2 targetPoint(int c) const;
    // The celebration when an item lands.
    virtual void burst(int c, int k, eng::Vec2 target);
    virtual std::string listThumbImage(int c, int k) const;
    virtual std::string itemImage(int c, int v) const;
    // The current category thumbnail's attention action and its reset.
    virtual void startAttention(eng::Sprite* thumb);
    virtual void resetCategoryThumb(eng::Sprite* thumb);

    // The item tap of a touch that ended; `world` is the touch's point.
    virtual void itemTap(eng::Vec2 world, TouchEnd how);
    // The category under a point of the game layer that may be chosen; 0 for none.
    int categoryAt(eng::Vec2 p) const;
    // The touch's point on the whole screen.
    static eng::Vec2 worldPoint(const eng::Touch* touch);

    const ItemSelectionSpec& spec() const { return spec_; }

    int currentCategory = 0;
    int rewardCategory = 1;
    eng::Vec2 touchStart;  // where the touch began, in this layer's space

private:
    void buildContent() final;
    void buildSidePanel();
    // The sparkle has reached the figure: the item shows, a burst, praise, the end test.
    void itemLanded(int c, int k, eng::Vec2 target);

    ItemSelectionSpec spec_;
    std::vector<eng::Sprite*> categoryThumbs_;  // [c - 1]
    std::vector<eng::Sprite*> itemLayers_;      // [c - 1]
    std::vector<int> selectedItem_;             // [c - 1]
    std::unique_ptr<SidePanel> panel_;
    std::unique_ptr<ItemLocks> locks_;
    std::unique_ptr<VideoPopup> popup_;
    eng::ParticleSystem* magic_ = nullptr;
    int videoCategory_ = 0;  // the category whose locked item opened the video popup
};
