// The title screen: the animated title, the character, stage lights and
// bunting, a camera that photographs the screen into "Corvalin_PS.png" and
// shows the photo, Play (to the level map), the music switch, more apps, the
// video sponsor, the icon ad, and the quit popup on the back key.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/RenderTexture.h"

namespace eng {
class LayerColor;
class ParticleSystem;
class Sprite;
struct Touch;
}  // namespace eng

class MainScreen : public eng::Layer {
public:
    static eng::Ptr<eng::Scene> createScene();
    // The stored sound switches as every opening applies them: switched off,
    // both are set off again. A way into a level that skips this screen
    // calls it too.
    static void applySoundSwitches();

    bool init();

    void ViewStart();
    // Starts the background music, once per process.
    void LoadBgMusic();
    void QuitPoupCreate();
    // Draws the screen off screen and saves it as "Corvalin_PS.png" in the
    // writable folder; the file is written while the next frames run.
    void CaptureScreenShot();
    // Finishes the photo's write, then shows the saved photo inside the
    // camera.
    void ShowSaveImage();

    void onKeyReleased(int keyCode);
    bool onTouchesBegan(eng::Touch* touch);
    void onTouchesMoved(eng::Touch* touch);
    void onTouchesEnded(eng::Touch* touch);

private:
    // The background doubles as the input lock: while it runs any action
    // the screen ignores taps and the back key.
    bool inputLocked() const;
    void lockInput(float seconds);
    void startTitleAttentionLoop();
    void lightsOn();
    void photoStep();
    void quitAnswer();

    eng::Layer* gameLayer = nullptr;
    eng::Sprite* background = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* character = nullptr;
    eng::Sprite* playButton = nullptr;
    eng::ParticleSystem* playParticle = nullptr;
    eng::Sprite* musicButton = nullptr;
    eng::Sprite* moreButton = nullptr;
    eng::Sprite* videoButton = nullptr;
    eng::Sprite* iconAdFrame = nullptr;
    // Index 0 unused: the lights and bunting are numbered from 1 as their art.
    std::array<eng::Sprite*, 4> lightStand{};
    std::array<eng::Sprite*, 4> stageLight{};
    std::array<eng::Sprite*, 3> bunting{};
    eng::Sprite* camera = nullptr;
    eng::Sprite* cameraFlash = nullptr;
    eng::Sprite* photoPreview = nullptr;
    // The photo's write, finished by the preview or, should the screen close
    // first, with the screen.
    eng::PendingSave photoSave;

    eng::LayerColor* quitDim = nullptr;
    eng::Layer* quitPopup = nullptr;
    eng::Sprite* quitYesButton = nullptr;
    eng::Sprite* quitNoButton = nullptr;
    bool quitOpen = false;
    int quitChoice = 0;
};
