// Photos of the screen, as the title screen and the photo shoot take them:
// a layer drawn off screen into a PNG in the writable folder, and the photo
// read back for a preview.
#pragma once

#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"

// Draws `layer` with its own transform only into a transparent picture of
// the design area stretched to the screen's shape, and saves it as `file` in
// the writable folder, replacing an older photo. The running scene is
// unsquashed for the draw; `arrange` runs just before the draw and `restore`
// just after it. The texture cache is emptied first, so that the next read
// of the file reads the new photo. The draw is done when this returns; the
// file is written while the next frames run, and the save's finish(), due
// before the photo is read back, says whether it was written (false, with an
// error line, when it was not). With `keep`, the picture drawn into is
// kept there and the next photo of the same size drawn into it again once
// its save has let go of it.
eng::PendingSave SaveScreenPhoto(eng::Node* layer, const std::string& file, const std::function<void()>& arrange,
                                 const std::function<void()>& restore, eng::Ptr<eng::RenderTexture>* keep = nullptr);

// A transparent picture of a photo's size for SaveScreenPhoto's `keep`,
// its pixels already written once.
eng::Ptr<eng::RenderTexture> MakeScreenPhotoPicture();

// The photo `file` of the writable folder as a sprite; nullptr, with an
// error line, when it cannot be read.
eng::Ptr<eng::Sprite> LoadScreenPhoto(const std::string& file);

// After an off-screen draw, squashes `scene` again by the stored "AdScale"
// when that is a real squash (0 < value < 1); a missing or broken value
// reads as anything else and leaves the scene as it is.
void reapplyAdScale(eng::Scene* scene);
