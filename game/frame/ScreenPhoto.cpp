/*
 * Draws a layer into an off-screen texture, hands it to a save that finishes later, and reads the
 * saved file back as a sprite. The order of a photo matters: the ad squash is lifted, the caller
 * arranges, the texture cache is emptied, the layer is drawn, and only then are the squash and the
 * arrangement put back.
 */
#include "frame/ScreenPhoto.h"

#include <filesystem>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/RenderTexture.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "frame/Globals.h"

void reapplyAdScale(eng::Scene* scene) {
    float adScale = eng::Store::get().getFloat("AdScale", 1);
    if (scene && adScale > 0 && adScale < 1) scene->setScaleY(adScale);
}

namespace {
// The design area stretched to the screen's shape, in whole texels.
int photoWidth() { return int(ViewResolutionSize.width / screenSize.width * 640); }
// A view 1704 high on a 1136 high screen gives 1.5 * 1136 = 1704 texels; int() drops any fraction.
int photoHeight() { return int(ViewResolutionSize.height / screenSize.height * 1136); }
}  // namespace

eng::Ptr<eng::RenderTexture> MakeScreenPhotoPicture() {
    auto picture = eng::RenderTexture::create(photoWidth(), photoHeight());
    picture->clear(0, 0, 0, 0);
    return picture;
}

eng::PendingSave SaveScreenPhoto(eng::Node* layer, const std::string& file, const std::function<void()>& arrange,
                                 const std::function<void()>& restore, eng::Ptr<eng::RenderTexture>* keep) {
    eng::Scene* scene = eng::Director::get().getRunningScene();
    // Done before arrange(), so both it and the draw see the scene at full height.
    if (scene) scene->setScaleY(1);
    if (arrange) arrange();
    eng::TextureCache::get().removeAllTextures();

    const int width = photoWidth(), height = photoHeight();
    eng::Ptr<eng::RenderTexture> picture;
    // Only the keeper holds it once the earlier save has finished with it.
    if (keep && *keep && (*keep)->referenceCount() == 1 && (*keep)->canvas().width() == width &&
        (*keep)->canvas().height() == height)
        picture = *keep;
    else
        picture = eng::RenderTexture::create(width, height);
    // From here the caller's slot holds the picture in use; one that was busy or of another size
    // leaves the slot instead of being drawn over.
    if (keep) *keep = picture;
    picture->beginWithClear(0, 0, 0, 0);
    picture->visit(layer);
    picture->end();
    reapplyAdScale(scene);
    if (restore) restore();
    return picture->saveToFileLater(file);
}

eng::Ptr<eng::Sprite> LoadScreenPhoto(const std::string& file) {
    // Made absolute: a relative path would be looked up among the assets.
    std::string path =
        std::filesystem::absolute(eng::FileUtils::joinPath(eng::FileUtils::get().writablePath(), file)).string();
    return eng::Sprite::createFromPath(path);
}
