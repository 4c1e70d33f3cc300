// The scene of the make-up and jewellery levels (11 and 12): the face in
// close-up, seven categories on the bottom strip and the side panel that
// waits off screen until the first category tap, slides in, and on every
// later category slides out, changes its items and comes back. Category
// taps are taken at touch end (within the slop, in the strip's window, with
// the lock free), before the item tap of the same touch. The eye layer
// drifts with the finger on every move, locked or not, and is put back home
// at the start of every touch end.
//
// A level gives a MakeUpSpec (its item-selection spec, its strip and how
// far above each layer the sparkle lands) and builds the face with
// buildMakeupLayers(); the jewellery level draws the make-up read-only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "levels/dressup/ItemSelectionScene.h"
#include "levels/dressup/ThumbStrip.h"

struct MakeUpSpec {
    ItemSelectionSpec selection;
    std::vector<eng::Vec2> stripPlaces;  // each thumbnail's content x and drop below the strip's middle
    std::string stripThumbImage;         // "%d": the category
    // The sparkle lands this far above its category's layer (negative: below).
    std::vector<float> targetRise;
    // The first opening changes the badges at the frame's action step
    // rather than at once.
    bool badgesAtActionStep = false;
};

class MakeUpScene : public ItemSelectionScene {
public:
    static constexpr int kCategories = 7;
    static constexpr eng::Vec2 kEyeHome{264, 736};
    static constexpr float kEyeFollow = 0.005f;  // the eyes' share of the finger's movement
    static constexpr eng::Vec2 kPanelWaits{1563, 702};
    static constexpr float kPanelHomeX = 563;  // from the screen's left edge
    static constexpr float kPanelTravel = 1000;
    static constexpr float kSlide = 0.5f;         // each of the panel's moves
    static constexpr float kBackAfter = 0.5f;     // a switch's wait before the panel returns
    static constexpr float kListIntro = 1;        // the list's glide to its bottom
    static constexpr float kBadgesHideAt = 0.4f;  // into a switch
    static constexpr float kBadgesShowAt = 0.5f;

    // The face's make-up layers, category c at [c - 1], from the stored
    // choices (0 the bare picture). Read-only layers keep full opacity and
    // layers 4 and 5 show only with a choice.
    static std::array<eng::Sprite*, kCategories> buildMakeupLayers(eng::Node* parent, const int* choices,
                                                                   bool readOnly);

    void onTouchesMoved(eng::Touch* touch) override;
    void onTouchesEnded(eng::Touch* touch) override;
    void onTouchesCancelled(eng::Touch* touch) override;

    void SubPanelcome() override;

    ThumbStrip& strip() const { return *strip_; }
    // What both levels share in their spec: the frame on the make-up
    // room, seven lists alike, the panel off screen, no start category,
    // category taps at touch end. The level fills in its images, keys,
    // choices and strip.
    static MakeUpSpec baseSpec(const std::string& name);

    bool isItemPanelOpened() const { return itemPanelOpened; }
    // The panel's place once it is in.
    static eng::Vec2 panelHome();

protected:
    explicit MakeUpScene(MakeUpSpec spec);

    // The eye whites and the face over them, with its window for the eyes.
    void buildFace();

    // The layer that follows the finger.
    virtual eng::Sprite* eyeLayer() const = 0;

    std::vector<eng::Sprite*> buildCategoryThumbs() override;
    eng::Vec2 targetPoint(int c) const override;
    void startAttention(eng::Sprite* thumb) override;
    void resetCategoryThumb(eng::Sprite* thumb) override;

    // How far above category c's layer the sparkle lands.
    float targetRise(int c) const;

private:
    void touchOver(eng::Touch* touch, TouchEnd how);
    // Glides the list to its bottom and gives it dragging back, on the
    // background so that input waits for it.
    void listIntro();

    std::unique_ptr<ThumbStrip> strip_;
    std::vector<eng::Vec2> stripPlaces_;
    std::string stripThumbImage_;
    std::vector<float> targetRise_;
    bool badgesAtActionStep_ = false;
    bool itemPanelOpened = false;
};
