#include "engine/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "engine/FileUtils.h"
#include "engine/Png.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Trace.h"

namespace eng {

namespace {

Color4B straightColor(float r, float g, float b, float a) {
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(r), byte(g), byte(b), byte(a)};
}

bool leavesFolder(const std::string& name) {
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return true;
    return false;
}

// `path` relative to `folder`, or "" when it is not inside it.
std::string pathInFolder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::absolute(path, ec).lexically_normal();
    fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec) return "";
    fs::path inside = file.lexically_relative(base);
    if (inside.empty() || inside == "." || *inside.begin() == "..") return "";
    return inside.string();
}

// Far beyond any screen the game fits; a size past it is a fault, and an
// empty texture is safer than memory running out.
constexpr int kLargestSide = 8192;

int usableSide(int side, int width, int height, bool report) {
    if (width > kLargestSide || height > kLargestSide) {
        if (report)
            trace::error("render texture of " + std::to_string(width) + " x " + std::to_string(height) +
                         " is too large; it stays empty");
        return 0;
    }
    return std::max(side, 0);
}

}  // namespace

Ptr<RenderTexture> RenderTexture::create(int width, int height) { return make<RenderTexture>(width, height); }

RenderTexture::RenderTexture(int width, int height)
    : canvas_(usableSide(width, width, height, true), usableSide(height, width, height, false), 1) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({float(canvas_.width()), float(canvas_.height())});
    // Its opaque blocks hide what it is drawn over, worked out as it is
    // drawn into rather than by a scan of every photo taken into it.
    canvas_.asTexture().keepBlocks();
}

void RenderTexture::clear(float r, float g, float b, float a) { canvas_.clear(straightColor(r, g, b, a)); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

void RenderTexture::begin() {}
void RenderTexture::end() {}

void RenderTexture::visit(Node* node) { SoftwareRenderer::visit(node, canvas_, {}); }

namespace {

// Where a save of `nameOrPath` goes; "" (with its error line) when the name
// is no file of the writable folder.
std::string savePath(const std::string& nameOrPath) {
    bool absolute = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (nameOrPath.empty() || (!absolute && leavesFolder(nameOrPath))) {
        trace::error("cannot save render texture as \"" + nameOrPath + "\": not a file name in the writable folder");
        return "";
    }
    return absolute ? nameOrPath : FileUtils::joinPath(FileUtils::get().writablePath(), nameOrPath);
}

// The save's line: the file's path inside the writable folder (none for a
// file elsewhere), or why it failed.
bool reportSave(const std::string& path, bool written, const std::string& why) {
    if (!written) {
        trace::error("cannot save render texture " + path + ": " + why);
        return false;
    }
    std::string inFolder = pathInFolder(path, FileUtils::get().writablePath());
    if (!inFolder.empty()) trace::emit("file", {{"path", inFolder}});
    return true;
}

}  // namespace

// The worker touches only the picture's pixels, `path`, `written` and
// `why`; everything else, the reference that keeps the texture alive
// included, is the main thread's.
struct PendingSave::Job {
    Ptr<RenderTexture> texture;
    std::string path;
    std::thread worker;
    bool written = false;
    std::string why;
    bool reported = false;

    bool finish();

    // The save still being written, if any: two saves of one file must not
    // overlap, and the earlier is reported first.
    static inline Job* writing = nullptr;
};

bool PendingSave::Job::finish() {
    if (worker.joinable()) worker.join();
    if (writing == this) writing = nullptr;
    if (!reported) {
        reported = true;
        texture = nullptr;
        reportSave(path, written, why);
    }
    return written;
}

PendingSave::PendingSave() = default;
PendingSave::PendingSave(PendingSave&& other) noexcept = default;

PendingSave& PendingSave::operator=(PendingSave&& other) noexcept {
    if (this != &other) {
        finish();
        job_ = std::move(other.job_);
    }
    return *this;
}

PendingSave::~PendingSave() { finish(); }

bool PendingSave::pending() const { return job_ && !job_->reported; }

bool PendingSave::finish() { return job_ && job_->finish(); }

bool RenderTexture::saveToFile(const std::string& nameOrPath) {
    if (PendingSave::Job::writing) PendingSave::Job::writing->finish();
    std::string path = savePath(nameOrPath);
    if (path.empty()) return false;
    std::string why;
    bool written = png::save(canvas_, path, &why);
    return reportSave(path, written, why);
}

PendingSave RenderTexture::saveToFileLater(const std::string& nameOrPath) {
    if (PendingSave::Job::writing) PendingSave::Job::writing->finish();
    PendingSave save;
    save.job_ = std::make_unique<PendingSave::Job>();
    PendingSave::Job& job = *save.job_;
    job.path = savePath(nameOrPath);
    if (job.path.empty()) {
        job.reported = true;  // its error line is out already
        return save;
    }
    job.texture = this;
    const Texture* picture = &canvas_.asTexture();
    auto write = [&job, picture] { job.written = png::save(*picture, job.path, &job.why); };
    try {
        job.worker = std::thread(write);
        PendingSave::Job::writing = &job;
    } catch (const std::system_error&) {
        write();  // no thread to be had: written now, reported at the finish all the same
    }
    return save;
}

void RenderTexture::draw(Canvas& canvas, const DrawState& state) {
    // Nothing drawn into it yet (an untouched scratch layer) shows nothing.
    if (canvas_.width() == 0 || canvas_.height() == 0 || canvas_.isBlank()) return;
    const Texture& picture = canvas_.asTexture();
    Size content = getContentSize();
    Affine texelsToContent{content.width / picture.width(), 0, 0, content.height / picture.height(), 0, 0};
    canvas.drawTexture(picture, {0, 0, float(picture.width()), float(picture.height())},
                       state.transform * texelsToContent, getColor(), state.parentOpacity * getOpacity() / 255.0f,
                       BlendOp::Over);
}

}  // namespace eng
