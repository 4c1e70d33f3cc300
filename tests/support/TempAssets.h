// Files for tests: a temporary folder of their own, small PNGs written into
// it, and whole files read back.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Pixels.h"
#include "engine/FileUtils.h"

// A w x h RGBA32 surface of straight-alpha pixels given as rows top-first;
// the caller frees it.
inline SDL_Surface* straightSurface(int w, int h, const std::vector<Rgba>& pixels) {
    if (pixels.size() != size_t(w) * size_t(h)) {
        ADD_FAILURE() << pixels.size() << " pixels given for " << w << " x " << h;
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        ADD_FAILURE() << SDL_GetError();
        return nullptr;
    }
    const std::vector<uint8_t> bytes = straightBytes(pixels);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &bytes[size_t(y) * size_t(w) * 4],
                    size_t(w) * 4);
    return s;
}

// The whole content of a file; "" when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh temporary folder for one test, removed with all it holds when the
// object goes. Installed as the asset root or the writable folder, it stands
// in for the old one while it lives.
class TempAssets {
public:
    enum Install { NotInstalled, AsAssetRoot, AsWritablePath };

    // The folder is made under the system's temporary folder, named
    // `prefix` and a unique suffix.
    explicit TempAssets(const std::string& prefix, Install install = NotInstalled) : install_(install) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
        dir_ = pattern;
        auto& files = eng::FileUtils::get();
        if (install_ == AsAssetRoot) {
            previous_ = files.assetRoot();
            files.setAssetRoot(dir_.string());
        } else if (install_ == AsWritablePath) {
            previous_ = files.writablePath();
            files.setWritablePath(dir_.string());
        }
    }
    ~TempAssets() {
        auto& files = eng::FileUtils::get();
        if (install_ == AsAssetRoot) files.setAssetRoot(previous_);
        if (install_ == AsWritablePath) files.setWritablePath(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Writes `bytes` as the file `name` in the folder; returns its path.
    std::string writeFile(const std::string& name, const std::string& bytes) const {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Writes a w x h PNG of one colour (straight alpha, as files hold it);
    // returns its path.
    std::string writePng(const std::string& name, int w, int h, Rgba colour = kWhite) const {
        std::string path = (dir_ / name).string();
        SDL_Surface* s = straightSurface(w, h, std::vector<Rgba>(size_t(w) * size_t(h), colour));
        if (!s) return path;
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << path << ": " << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }

private:
    Install install_;
    std::filesystem::path dir_;
    std::string previous_;
};
