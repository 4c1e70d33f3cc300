// Level 21, the last: a photo of the dressed couple in a studio. Three light
// stands are switched on in turn, each marked by the tapping hand; then the
// umbrellas slide in and the backdrop button shows. Each backdrop tap shows
// the next of ten backdrops, and the first also raises the camera. A tap on
// the shutter photographs the studio into "Corvalin_Photo.png" in the
// writable folder, shows it small in the camera and blinks the flash. The
// first photo ends the level; later ones give a burst and a praise.
// Every tap acts at touch-began, while input is free. A stand's opacity is
// its state: 255 the one stand the next tap lights, 254 any other. The
// camera's opacity says whether it is up (255) or still waiting (254).
#pragma once

#include <array>

#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "levels/LevelScene.h"
#include "levels/decoration/BuildCouple.h"

class PhotoShootView : public LevelScene {
public:
    static constexpr int kStands = 3;
    static constexpr int kBackdrops = 10;  // 1..10 cycle; 0 is the opening one
    static constexpr const char* kPhotoFile = "Corvalin_Photo.png";
    // The photo's callback (the level end or a praise) comes this long after
    // the shutter, and input stays locked until then.
    static constexpr float kPhotoCallbackDelay = 2.0f;

    PhotoShootView();
    static eng::Ptr<eng::Scene> createScene();

    // 1-based; nullptr outside.
    eng::Sprite* lightStand(int n) const;
    eng::Sprite* standLight(int n) const;
    eng::Sprite* umbrella(int n) const;
    eng::Sprite* cameraLight(int n) const;
    eng::Sprite* getBgChangeButton() const { return bgChangeButton; }
    eng::Sprite* getPhotoCamera() const { return photoCamera; }
    eng::Sprite* getCameraFlash() const { return cameraFlash; }
    eng::Sprite* getHeadClick() const { return headClick; }
    // The latest photo shown in the camera; nullptr before the first.
    eng::Sprite* getPhotoPreview() const { return photoPreview; }
    const Couple& couple() const { return couple_; }
    int getNextLight() const { return nextLight; }
    int getBgIndex() const { return bgIndex; }

protected:
    void buildContent() override;
    void touchBegan(eng::Vec2 p) override;

    void LightStart();
    void CaptureScreenShot();
    void ShowSaveImage();

private:
    void standTap(eng::Vec2 p);
    void backdropTap(eng::Vec2 p);
    void shutterTap(eng::Vec2 p);
    void photoCallback();
    void showHint(int point);

    int nextLight = 1;
    int bgIndex = 0;
    // The last capture's write, finished by its preview or, should the level
    // close first, with the level. Whether it reached the file decides the
    // preview: an older photo must never pass for the new one.
    eng::PendingSave photoSave;
    // The picture each photo is drawn into, made with the level and kept
    // from one photo to the next.
    eng::Ptr<eng::RenderTexture> photoPicture_;
    Couple couple_;
    std::array<eng::Sprite*, kStands> lightStand_{};
    std::array<eng::Sprite*, kStands> standLight_{};
    std::array<eng::Sprite*, 2> umbrella_{};
    std::array<eng::Sprite*, 2> cameraLight_{};
    eng::Sprite* bgChangeButton = nullptr;
    eng::Sprite* cameraFlash = nullptr;
    eng::Sprite* photoCamera = nullptr;
    eng::Sprite* headClick = nullptr;
    eng::Sprite* photoPreview = nullptr;
};
