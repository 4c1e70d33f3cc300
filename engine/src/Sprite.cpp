/*
 * Creates sprites and keeps their content size in step with their texture. Loading by file name
 * falls back to a shared placeholder, while createFromPath returns null when the image is missing
 * or cannot be loaded.
 */
#include "engine/Sprite.h"

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

namespace {
Ptr<Texture> textureOrPlaceholder(const std::string& file) {
    if (auto t = TextureCache::get().addImage(file)) return t;
    static Ptr<Texture> missing = Texture::placeholder();
    return missing;
}
}  // namespace

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Ptr<Sprite> Sprite::create() { return make<Sprite>(); }

Ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = make<Sprite>();
    s->setTexture(file);
    return s;
}

Ptr<Sprite> Sprite::createWithTexture(Texture* texture) {
    auto s = make<Sprite>();
    s->setTexture(texture);
    return s;
}

Ptr<Sprite> Sprite::createFromPath(const std::string& absolutePath) {
    if (!FileUtils::isFileExist(absolutePath)) {
        trace::errorOnce("missing image: " + absolutePath, "missing image file: " + absolutePath);
        return nullptr;
    }
    auto t = TextureCache::get().addImage(absolutePath);
    if (!t) return nullptr;
    auto s = make<Sprite>();
    s->setTexture(t.get());
    // Has to follow setTexture, which clears the name.
    s->fileName_ = absolutePath;
    return s;
}

void Sprite::setTexture(const std::string& file) {
    // The overload called here clears fileName_, so the name is stored afterwards. It stays the
    // requested name even when the placeholder is shown.
    setTexture(textureOrPlaceholder(file).get());
    fileName_ = file;
}

void Sprite::setTexture(Texture* texture) {
    // Null is accepted and resets the content size to its default.
    texture_ = texture;
    fileName_.clear();
    setContentSize(texture ? texture->size() : Size{});
}

}  // namespace eng
