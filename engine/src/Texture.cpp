#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/FileUtils.h"
#include "engine/Png.h"
#include "engine/Trace.h"

namespace eng {

namespace {
uint64_t nextSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
}  // namespace

Texture::Texture(int width, int height)
    : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height), serial_(nextSerial()), drawn_{0, 0, width_, height_} {}

Texture::Texture(int width, int height, Uninitialised) : Texture(width, height) {
    pixels_.reset(new uint32_t[size_t(width_) * size_t(height_)]);
}

Ptr<Texture> Texture::uninitialised(int width, int height) { return Ptr<Texture>(new Texture(width, height, Uninitialised{})); }

void Texture::finishLoadingAndStore() const {
    if (loading_) finishLoading();
    if (!pixels_) {
        // The pixels it stood for, taken only now that they are read.
        const size_t count = size_t(width_) * size_t(height_);
        pixels_.reset(new uint32_t[count]);
        std::fill(pixels_.get(), pixels_.get() + count, unstoredPixel_);
    }
}

void premultiplyRow(const uint8_t* rgba, uint32_t* out, int count) {
    // t = c·a + 128; (t + t/256) / 256 is c·a/255 rounded, without a
    // division, so the loop vectorises.
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time as 16-bit lanes: red and blue swap places and
    // alpha's own lane is multiplied as 255 (giving alpha back), the others
    // by alpha.
    const __m128i zero = _mm_setzero_si128(), alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(128);
    auto twoPixels = [&](__m128i lanes) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xff), 0xff);
        __m128i colour = _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xc6), 0xc6), alphaLane);
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(colour, alpha), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    // Most runs of four in a row that needs this are wholly opaque (only
    // red and blue swap) or wholly clear (zeros); only the edges between
    // are multiplied.
    const __m128i opaque = _mm_set1_epi8(-1), greenAlpha = _mm_set1_epi32(int(0xff00ff00u));
    const __m128i redBlue = _mm_set1_epi32(0x00ff00ff);
    constexpr int kAlphaBytes = 0x8888;
    for (; x + 4 <= count; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * x));
        __m128i made;
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(p, opaque)) & kAlphaBytes) == kAlphaBytes) {
            __m128i rb = _mm_and_si128(p, redBlue);
            made = _mm_or_si128(_mm_and_si128(p, greenAlpha), _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16)));
        } else if ((_mm_movemask_epi8(_mm_cmpeq_epi8(p, zero)) & kAlphaBytes) == kAlphaBytes) {
            made = zero;
        } else {
            made = _mm_packus_epi16(twoPixels(_mm_unpacklo_epi8(p, zero)), twoPixels(_mm_unpackhi_epi8(p, zero)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), made);
    }
#endif
    for (rgba += 4 * x; x < count; ++x, rgba += 4) {
        uint32_t a = rgba[3];
        uint32_t r = rgba[0] * a + 128, g = rgba[1] * a + 128, b = rgba[2] * a + 128;
        r = (r + (r >> 8)) >> 8;
        g = (g + (g >> 8)) >> 8;
        b = (b + (b >> 8)) >> 8;
        out[x] = a << 24 | r << 16 | g << 8 | b;
    }
}

namespace {
// Spans of changes a texture keeps: a few frames' worth.
constexpr size_t kKeptChanges = 8;
// Boxes a span keeps of its touches; beyond them the last one grows.
constexpr size_t kMostParts = 48;

long areaOf(const PixelBox& b) { return b.empty() ? 0 : long(b.width()) * b.height(); }

PixelBox unionOf(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The 16-texel squares a box touches, with the couple of texels around it
// that a drawn texel feeds: about the frame's tiles it damages drawn at
// unit scale.
PixelBox squaresOf(const PixelBox& b) {
    constexpr int kShift = 4, kReach = 4;  // 16-texel squares
    constexpr int kUp = (1 << kShift) - 1;
    // Shifts round down, below 0 too.
    return {(b.x0 - kReach) >> kShift, (b.y0 - kReach) >> kShift, (b.x1 + kReach + kUp) >> kShift,
            (b.y1 + kReach + kUp) >> kShift};
}

PixelBox overlapOf(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

// A touched box joins the last of a span's boxes while the squares around
// both are no more than those they touch (the stamps of a stroke along an
// axis, or close together), else starts one of its own: a diagonal stroke
// is a staircase of boxes along it, damaging little more than its stamps.
void Texture::addPart(std::vector<Part>& parts, const PixelBox& box) {
    if (box.empty()) return;
    const PixelBox squares = squaresOf(box);
    if (!parts.empty()) {
        Part& last = parts.back();
        const PixelBox both = unionOf(last.box, box);
        const long covered = last.covered + areaOf(squares) - areaOf(overlapOf(squaresOf(last.box), squares));
        if (parts.size() >= kMostParts || areaOf(squaresOf(both)) <= covered) {
            last = {both, covered};
            return;
        }
    }
    parts.push_back({box, areaOf(squares)});
}

PixelBox Texture::within(const PixelBox& changed) const {
    PixelBox box{std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, width_),
                 std::min(changed.y1, height_)};
    return box.empty() ? PixelBox{} : box;
}

void Texture::touch(const PixelBox& changed) {
    const PixelBox box = within(changed);
    drawn_ = unionOf(drawn_, box);
    if (drawnBlocks_) drawnBlocks_->changed(box);
    changeTexels(box);
}

void Texture::changeTexels(const PixelBox& box) {
    ++version_;
    if (spanOpen_ && !changes_.empty()) {
        Change& c = changes_.back();
        c.upTo = version_;
        c.box = unionOf(c.box, box);
        addPart(c.parts, box);
        return;
    }
    changes_.push_back({version_ - 1, version_, box, {}});
    addPart(changes_.back().parts, box);
    if (changes_.size() > kKeptChanges) changes_.erase(changes_.begin());
    spanOpen_ = true;
}

void Texture::touchDrawnOver(const PixelBox& changed, const Cover& cover) {
    if (!drawnBlocks_ || !(cover.solid || cover.picture)) {
        touch(changed);
        return;
    }
    const PixelBox box = within(changed);
    drawn_ = unionOf(drawn_, box);
    const Texture* p = cover.picture;
    // A picture from a file wholly opaque keeps no blocks; one drawn into
    // is asked only for its blocks (never scanned whole).
    const bool solid = cover.solid || (p && !p->isDrawnInto() && p->isOpaque());
    drawnBlocks_->drawnOver(box, solid, solid ? nullptr : p->blockKinds(), p ? p->width() : 0, p ? p->height() : 0,
                            cover.landX, cover.landY);
    changeTexels(box);
}

void Texture::keepBlocks() const {
    if (!drawnBlocks_) drawnBlocks_ = std::make_unique<DrawnBlocks>(width_, height_, drawn_);
}

void Texture::touchTakenAway(const PixelBox& changed) {
    const PixelBox box = within(changed);
    if (drawnBlocks_) drawnBlocks_->erased(box);
    changeTexels(box);
}

void Texture::changedPartsSince(uint64_t version, std::vector<PixelBox>& out) const {
    if (version >= version_) return;
    if (changes_.empty() || version < changes_.front().after) {
        out.push_back({0, 0, width_, height_});
        return;
    }
    for (const Change& c : changes_)
        if (c.upTo > version)
            for (const Part& part : c.parts) out.push_back(part.box);
}

PixelBox Texture::changedSince(uint64_t version) const {
    if (version >= version_) return {};
    if (changes_.empty() || version < changes_.front().after) return {0, 0, width_, height_};
    PixelBox box;
    for (const Change& c : changes_)
        if (c.upTo > version) box = unionOf(box, c.box);
    return box;
}

namespace {

// Whether every pixel is opaque, the box of those that are not clear,
// whether they are all one pixel (a dimming layer), and which blocks are
// opaque (for a picture that is neither wholly opaque nor clear).
struct PixelSummary {
    bool opaque = false;
    PixelBox content;
    bool uniform = false;
    uint32_t pixel = 0;
    std::shared_ptr<const BlockKinds> blocks;
};

PixelSummary summarise(const uint32_t* p, int width, int height) {
    uint32_t all = 0xff000000u;
    const uint32_t first = width > 0 && height > 0 ? p[0] : 0;
    uint32_t differ = 0;
    PixelBox box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = p + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            all &= row[x];
            differ |= row[x] ^ first;
        }
        int x = 0;
        while (x < width && row[x] == 0) ++x;
        if (x == width) continue;
        int last = width;
        while (row[last - 1] == 0) --last;
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, last), y + 1};
    }
    const bool some = width > 0 && height > 0;
    PixelSummary s{some && (all & 0xff000000u) == 0xff000000u, box.empty() ? PixelBox{} : box, some && differ == 0, first, {}};
    if (!s.opaque && !s.content.empty()) s.blocks = BlockKinds::of(p, width, height, s.content);
    return s;
}

// What the decoder learnt as the rows passed; only a picture with nothing
// clear at its edges can be all one pixel, and for a picture neither wholly
// opaque nor clear, what each block holds.
void summariseDecoded(int width, int height, const png::Summary& decoded, PixelSummary& s) {
    s.opaque = decoded.opaque;
    s.content = decoded.content;
    if (s.content.empty()) return;
    if (s.content == PixelBox{0, 0, width, height}) {
        s.uniform = decoded.uniform;
        s.pixel = decoded.pixel;
    }
    if (!s.opaque) s.blocks = BlockKinds::fromKinds(width, height, decoded.blockKinds);
}

}  // namespace

std::shared_ptr<const BlockKinds> BlockKinds::of(const uint32_t* p, int width, int height, const PixelBox& content) {
    const int columns = (width + kSide - 1) / kSide, rows = (height + kSide - 1) / kSide;
    // Blocks outside what is not clear are clear. Clear is every channel
    // 0 (all a decoded clear texel can be): a texel with colour but no
    // alpha still adds its colour.
    std::vector<uint8_t> kinds(size_t(columns) * size_t(rows), Clear);
    const int bx0 = content.x0 / kSide, bx1 = (content.x1 + kSide - 1) / kSide;
    std::vector<uint32_t> rowAll(static_cast<size_t>(columns), 0u), rowAny(static_cast<size_t>(columns), 0u);
    for (int by = content.y0 / kSide; by * kSide < content.y1; ++by) {
        std::fill(rowAll.begin() + bx0, rowAll.begin() + bx1, 0xff000000u);
        std::fill(rowAny.begin() + bx0, rowAny.begin() + bx1, 0u);
        for (int y = by * kSide; y < std::min(height, (by + 1) * kSide); ++y) {
            const uint32_t* row = p + size_t(y) * size_t(width);
            for (int bx = bx0; bx < bx1; ++bx) {
                uint32_t all = 0xff000000u, any = 0;
                for (int x = bx * kSide; x < std::min(width, (bx + 1) * kSide); ++x) {
                    all &= row[x];
                    any |= row[x];
                }
                rowAll[size_t(bx)] &= all;
                rowAny[size_t(bx)] |= any;
            }
        }
        for (int bx = bx0; bx < bx1; ++bx)
            kinds[size_t(by) * size_t(columns) + size_t(bx)] = (rowAll[size_t(bx)] & 0xff000000u) == 0xff000000u ? Opaque
                                                               : rowAny[size_t(bx)] == 0                     ? Clear
                                                                                                               : Mixed;
    }
    return fromKinds(width, height, std::move(kinds));
}

std::shared_ptr<const BlockKinds> BlockKinds::fromKinds(int width, int height, std::vector<uint8_t> kinds) {
    static_assert(kSide == png::Summary::kBlockSide);
    const int columns = (width + kSide - 1) / kSide, rows = (height + kSide - 1) / kSide;
    if (kinds.size() != size_t(columns) * size_t(rows)) return nullptr;
    auto blocks = std::make_shared<BlockKinds>();
    blocks->columns = columns;
    blocks->rows = rows;
    blocks->seeThroughAbove.assign(size_t(columns + 1) * size_t(rows + 1), 0);
    auto at = [&](int x, int y) -> uint32_t& { return blocks->seeThroughAbove[size_t(y) * size_t(columns + 1) + size_t(x)]; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (kinds[size_t(y) * size_t(columns) + size_t(x)] == Opaque ? 0 : 1);
    blocks->kinds = std::move(kinds);
    return blocks;
}

bool BlockKinds::allOpaque(const PixelBox& texels, int width, int height) const {
    PixelBox t{std::max(texels.x0, 0), std::max(texels.y0, 0), std::min(texels.x1, width), std::min(texels.y1, height)};
    if (t.empty() || t != texels) return false;
    const int x0 = t.x0 / kSide, y0 = t.y0 / kSide, x1 = (t.x1 + kSide - 1) / kSide, y1 = (t.y1 + kSide - 1) / kSide;
    if (seeThroughAbove.empty()) {
        // Kinds that change as the picture is drawn into keep no counts.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (kinds[size_t(y) * size_t(columns) + size_t(x)] != Opaque) return false;
        return true;
    }
    auto at = [this](int x, int y) { return seeThroughAbove[size_t(y) * size_t(columns + 1) + size_t(x)]; };
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) == 0;
}

void Texture::summarisePixels() const {
    awaitDecoded();
    if (!pixels_ && unstoredPixel_ != 0) finishLoadingAndStore();
    // A picture that stores nothing is clear throughout.
    PixelSummary s = pixels_ ? summarise(pixels_.get(), width_, height_) : PixelSummary{};
    opaque_ = s.opaque;
    content_ = s.content;
    blockKinds_ = std::move(s.blocks);
    uniform_ = s.uniform;
    uniformPixel_ = s.pixel;
    summaryVersion_ = version_;
}

bool Texture::opaqueOver(const PixelBox& texels) const {
    if (texels.empty() || texels.x0 < 0 || texels.y0 < 0 || texels.x1 > width_ || texels.y1 > height_) return false;
    if (drawnInto_) {
        keptBlocks();
        return drawnBlocks_->allOpaque(texels);
    }
    if (summaryVersion_ != version_) summarisePixels();
    if (opaque_) return true;
    return blockKinds_ && blockKinds_->allOpaque(texels, width_, height_);
}

const BlockKinds& Texture::keptBlocks() const {
    // Drawn into frame after frame (a scratch layer): only the blocks
    // changed since the last question are looked at again.
    keepBlocks();
    return drawnBlocks_->upToDate(pixels_.get());
}

const BlockKinds* Texture::blockKinds() const {
    if (drawnInto_) return &keptBlocks();
    if (summaryVersion_ != version_) summarisePixels();
    return blockKinds_.get();
}

bool Texture::isOpaque() const {
    if (summaryVersion_ != version_) summarisePixels();
    return opaque_;
}

PixelBox Texture::contentBox() const {
    if (summaryVersion_ != version_) summarisePixels();
    return content_;
}

bool Texture::isUniform(uint32_t& pixel) const {
    if (summaryVersion_ != version_) summarisePixels();
    pixel = uniformPixel_;
    return uniform_;
}

Ptr<Texture> Texture::fromStraightRGBA(int width, int height, const uint8_t* rgba, int pitch) {
    auto t = uninitialised(width, height);
    for (int y = 0; y < t->height(); ++y)
        premultiplyRow(rgba + size_t(y) * size_t(pitch), t->pixels() + size_t(y) * size_t(t->width()), t->width());
    return t;
}

namespace {
// Anything our own decoder does not take, through SDL_image.
Ptr<Texture> loadGeneral(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    SDL_LockSurface(rgba);
    auto t = Texture::fromStraightRGBA(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels), rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return t;
}
}  // namespace

Ptr<Texture> Texture::load(const std::string& path) {
    // Our own pictures (8-bit RGB and RGBA) decode straight into their
    // final pixels; anything else goes through SDL_image.
    bool read = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, read);
    Ptr<Texture> t = read ? png::decode(bytes.data(), bytes.size()) : nullptr;
    if (!t) t = loadGeneral(path);
    if (t) t->setPath(path);
    return t;
}

void Texture::finishLoading() const { TextureCache::get().finishLoadingThrough(this); }

Ptr<Texture> Texture::placeholder() {
    constexpr int kSide = 64, kCell = 8;
    auto t = make<Texture>(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            t->pixels()[y * kSide + x] = ((x / kCell + y / kCell) % 2) ? 0xffff00ffu : 0xff000000u;
    return t;
}

namespace {
// Pictures are freed and made again on every change of scene (and the
// cache is emptied on Home), so the memory of freed ones is kept for the
// next rather than handed back to the system page by page: glibc would
// otherwise map each large picture afresh, fault its pages in as the
// decoder writes them and unmap them again as the picture goes (where it
// settles on depends on which large block happened to be freed first).
// The sizes are what glibc itself moves to after freeing a large block.
void keepPictureMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
}  // namespace

TextureCache& TextureCache::get() {
    static TextureCache* cache = [] {
        keepPictureMemory();
        return new TextureCache;
    }();
    return *cache;
}

namespace {
bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// One key per file: "dir//x.png", "dir/x.png" and the asset name that
// leads there are the same picture.
std::string normalised(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : full).lexically_normal().string();
}

// The file's cache key, or "" for a missing asset (already reported).
std::string resolve(const std::string& nameOrPath) {
    std::string path = isAbsolute(nameOrPath) ? nameOrPath : FileUtils::get().fullPathForFilename(nameOrPath);
    return path.empty() ? path : normalised(path);
}
}  // namespace

// Decodes our own PNGs on a few threads of its own, in the order asked
// for. Jobs are owned by `pending_` on the engine's thread, which alone
// touches their textures (reference counts are not atomic); a worker has a
// plain pointer to the job, writes only its pixels and result, and lets go
// of it once it says it is done.
class TextureCache::Loader {
public:
    struct Job {
        Ptr<Texture> texture;
        png::Header header;
        std::string name;  // as asked for, for an error line
        bool done = false, ok = false;
        // Taken on the engine's thread (where the picture is freed), written
        // here; dropped unwritten for a picture wholly clear.
        std::unique_ptr<uint32_t[]> pixels;
        // Worked out here, while the pixels are at hand, not on the frame.
        PixelSummary summary;
        // One pixel all over: only the first row is written, and none is
        // kept.
        bool uniform = false;
        uint32_t uniformPixel = 0;
    };

    ~Loader() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void start(std::shared_ptr<Job> job) {
        if (workers_.empty()) {
            // A few threads: the rest of the device's cores are other apps'.
            unsigned cores = std::max(2u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < std::min(4u, cores - 1); ++i) workers_.emplace_back([this] { work(); });
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(job.get());
        }
        pending_.push_back(std::move(job));
        wake_.notify_one();
    }

    // The oldest job not yet finished, once its worker is done; nullptr
    // when there is none.
    std::shared_ptr<Job> next() {
        if (pending_.empty()) return nullptr;
        std::shared_ptr<Job> job = pending_.front();
        pending_.pop_front();
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = job.get();
        done_.wait(lock, [&job] { return job->done; });
        awaited_ = nullptr;
        return job;
    }

private:
    void work() {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
            }
            png::Summary decoded;
            bool ok = png::decodeInto(job->header, job->pixels.get(), decoded);
            if (ok) summariseDecoded(int(job->header.width), int(job->header.height), decoded, job->summary);
            job->uniform = ok && decoded.uniform;
            job->uniformPixel = decoded.pixel;
            job->header.packed = {};
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->done = true;
                job->ok = ok;
                awaited = job == awaited_;
            }
            // Only the job the engine's thread waits for wakes it.
            if (awaited) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job*> queue_;  // not yet taken by a worker
    const Job* awaited_ = nullptr;  // the job the engine's thread waits for
    std::deque<std::shared_ptr<Job>> pending_;  // not yet finished, in order
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

TextureCache::Loader& TextureCache::loader() {
    static Loader loader;
    return loader;
}

Ptr<Texture> TextureCache::addImage(const std::string& nameOrPath) {
    std::string path = resolve(nameOrPath);
    if (path.empty()) return nullptr;  // already reported as a missing asset
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    bool read = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, read);
    auto job = std::make_shared<Loader::Job>();
    if (read && png::readHeader(bytes.data(), bytes.size(), job->header)) {
        // Its pixels come with the job's end.
        auto t = make<Texture>(int(job->header.width), int(job->header.height));
        job->pixels.reset(new uint32_t[size_t(t->width()) * size_t(t->height())]);
        t->setPath(path);
        t->loading_ = true;
        job->texture = t;
        job->name = nameOrPath;
        loader().start(std::move(job));
        cache_[path] = t;
        return t;
    }
    auto t = Texture::load(path);
    if (!t) {
        trace::errorOnce("unreadable:" + path, "cannot read image: " + nameOrPath);
        return nullptr;
    }
    cache_[path] = t;
    return t;
}

void TextureCache::finishLoading() { finishLoadingThrough(nullptr); }

void TextureCache::finishLoadingThrough(const Texture* texture) {
    while (std::shared_ptr<Loader::Job> job = loader().next()) {
        job->texture->loading_ = false;
        if (job->ok && (job->summary.content.empty() || job->uniform)) job->pixels.reset();
        if (job->uniform) job->texture->unstoredPixel_ = job->uniformPixel;
        job->texture->pixels_ = std::move(job->pixels);
        if (!job->ok) {
            recover(*job->texture, job->name);
        } else {
            job->texture->opaque_ = job->summary.opaque;
            job->texture->content_ = job->summary.content;
            job->texture->blockKinds_ = job->summary.blocks;
            job->texture->uniform_ = job->summary.uniform;
            job->texture->uniformPixel_ = job->summary.pixel;
            job->texture->summaryVersion_ = job->texture->version_;
        }
        if (job->texture.get() == texture) return;
    }
}

void TextureCache::recover(Texture& texture, const std::string& name) {
    const size_t count = size_t(texture.width()) * size_t(texture.height());
    if (!texture.pixels_) texture.pixels_.reset(new uint32_t[count]);
    Ptr<Texture> general = loadGeneral(texture.path());
    if (general && general->width() == texture.width() && general->height() == texture.height()) {
        std::copy(general->pixels(), general->pixels() + count, texture.pixels_.get());
        return;
    }
    trace::errorOnce("unreadable:" + texture.path(), "cannot read image: " + name);
    Ptr<Texture> loud = Texture::placeholder();
    const int side = loud->width();
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x)
            texture.pixels_[size_t(y) * size_t(texture.width()) + size_t(x)] =
                loud->pixels()[size_t(y % side) * size_t(side) + size_t(x % side)];
}

Ptr<Texture> TextureCache::find(const std::string& nameOrPath) const {
    std::string path = normalised(isAbsolute(nameOrPath) ? nameOrPath
                                                         : FileUtils::joinPath(FileUtils::get().assetRoot(), nameOrPath));
    auto it = cache_.find(path);
    return it == cache_.end() ? nullptr : it->second;
}

namespace {
// Frees the pixels of pictures let go of all at once (the capture's emptied
// cache: megabytes handed back to the system page by page) on a thread of
// its own, so the frame that lets go of them does not wait for it.
class PixelReleaser {
public:
    using Batch = std::vector<std::unique_ptr<uint32_t[]>>;

    ~PixelReleaser() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void release(Batch batch) {
        if (batch.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!worker_.joinable()) {
                try {
                    worker_ = std::thread([this] { work(); });
                } catch (const std::system_error&) {
                    return;  // no thread to be had: the batch is freed here, as it goes
                }
            }
            queue_.push_back(std::move(batch));
        }
        wake_.notify_one();
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // What is still queued at the end is freed too.
            while (!queue_.empty()) {
                Batch batch = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                batch.clear();
                lock.lock();
            }
            if (stopping_) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    std::thread worker_;
    bool stopping_ = false;
};

PixelReleaser& pixelReleaser() {
    static PixelReleaser releaser;
    return releaser;
}
}  // namespace

void TextureCache::removeAllTextures() {
    // A picture only the cache holds goes with it; its pixels are freed on
    // the releaser's thread. One still being decoded is held by its job too.
    PixelReleaser::Batch pixels;
    for (auto& [path, texture] : cache_)
        if (texture->referenceCount() == 1 && !texture->loading_ && texture->pixels_)
            pixels.push_back(std::move(texture->pixels_));
    cache_.clear();
    pixelReleaser().release(std::move(pixels));
}

void TextureCache::removeUnusedTextures() {
    finishLoading();  // a picture still decoding is held by its job too
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second->referenceCount() == 1) it = cache_.erase(it);
        else ++it;
    }
}

}  // namespace eng
