// The in-level HUD, and the common tap sound of the whole game.
//
// A gear in the top-left corner rolls out Home, Music and, once the level is
// finished (NextBtnShow), Next. The gear's opacity is the open state: 255
// closed, 254 open. While the texture-less tapGuard runs an action the HUD
// ignores touches (1.5 s after it is built, 0.6 s after each press).
#pragma once

#include <functional>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

// Plays "click_btn.mp3" once.
void TapSound();

class SettingPanel : public eng::Layer {
public:
    static constexpr int kGearClosed = 255;
    static constexpr int kGearOpen = 254;

    // A new, initialised panel; nullptr when init fails.
    static eng::Ptr<SettingPanel> create();

    virtual bool init();
    // The back key has no effect in a level.
    virtual void onKeyReleased(int code);
    virtual bool onTouchesBegan(eng::Touch* touch);
    virtual void onTouchesMoved(eng::Touch* touch);
    virtual void onTouchesEnded(eng::Touch* touch);

    // Rolls the items out; does nothing while the HUD is already open.
    void OpenSettingPanel();
    // Rolls the items back to the gear and hides them.
    void CloseSettingPanel();
    // Stops the last praise voice and plays a random one.
    void play_vocal();
    // The praise voice that successive non-negative draws choose.
    static const char* pickVocal(const std::function<int()>& draw);

    bool isOpen() const { return gearItem->getOpacity() != kGearClosed; }
    // Where the items rest under the gear.
    eng::Vec2 homePoint() const;

    eng::Sprite* gear() const { return gearItem; }
    eng::Sprite* home() const { return homeItem; }
    eng::Sprite* music() const { return musicItem; }
    eng::Sprite* next() const { return nextItem; }
    eng::Sprite* guard() const { return tapGuard; }

private:
    void press(eng::Sprite* item);
    void pressGear();
    void pressHome();
    void pressMusic();
    void pressNext();

    eng::Vec2 touchPoint;
    eng::Sprite* gearItem = nullptr;
    eng::Sprite* homeItem = nullptr;
    eng::Sprite* musicItem = nullptr;
    eng::Sprite* nextItem = nullptr;
    eng::Sprite* tapGuard = nullptr;
    float itemRowY = 1073;
    unsigned vocalId = 0;
};
