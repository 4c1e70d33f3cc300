// Level 14: the bride's dress-up. Six categories: the dress (1) and the hair
// (6) are chosen in the side panel like the groom's clothes; the four
// categories between them each drop a popup over the scene (BridePopup)
// whose strip picks an item at once, until Done sends the popup back up.
// The bride is rebuilt at every visit from her own choices and, read only,
// from the make-up and jewellery levels' (a hair style chosen there wins
// over her own); every category must be chosen again in the visit before
// the level ends. Items from the third on may be locked behind a video;
// the reward unlocks the category whose locked item asked for it.
//
// While a popup is open or still closing (popupOpen) a touch-began only
// tries Done, and a touch end first tries the popup's pick; a touch end the
// pick does not take (a drag, outside the strip, while input is locked)
// goes on to the side panel, whose badges stay as they were.
#pragma once

#include <memory>

#include "engine/Node.h"
#include "levels/dressup/BridePopup.h"
#include "levels/dressup/BuildBride.h"
#include "levels/dressup/ItemSelectionScene.h"

class GirlDressupView : public ItemSelectionScene {
public:
    static constexpr int kCategories = 6;
    static constexpr int kDress = 1;
    static constexpr int kHair = 6;
    static constexpr float kPickLock = 0.5f;  // after a pick in a popup

    GirlDressupView();
    static eng::Ptr<eng::Scene> createScene();

    bool onTouchesBegan(eng::Touch* touch) override;
    void onTouchesEnded(eng::Touch* touch) override;

    // Lays out and opens the popup of the popup category last tapped.
    void PopupEnter();
    // Ends the level once every category has had an item in this visit.
    void CheckViewComplete();

    const BrideFigure& bride() const { return bride_; }
    BridePopup& categoryPopup() const { return *categoryPopup_; }
    int getPopupCategory() const { return popupCategory; }
    bool isPopupOpen() const { return popupOpen; }

protected:
    void buildFigure() override;
    void startListIntro() override;
    void buildOverlays() override;
    void buildBadges() override;
    void showItem(int c, int v) override;
    std::string listThumbImage(int c, int k) const override;

private:
    // A tap on popup category c's thumbnail.
    void openPopup(int c);
    // The popup's pick at a touch end; false when the touch is not the
    // popup's (then it goes on to the side panel).
    bool pick(eng::Vec2 world);
    // The sparkle of a pick made in the popup's `opening` has reached the
    // preview.
    void pickLanded(int c, int k, int opening);
    void tryDone(eng::Vec2 world);

    BrideFigure bride_;
    std::unique_ptr<BridePopup> categoryPopup_;
    int popupCategory = 0;  // the category of the popup last opened, 2 to 5
    bool popupOpen = false;  // from the category tap until the popup is back up
};
