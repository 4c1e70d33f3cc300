#include "engine/Png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/FileUtils.h"

namespace eng::png {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Our pictures are written fast rather than small: the capture must fit in
// one frame. Level 1 still halves a photo.
constexpr int kCompressionLevel = 1;
// Sides past this are refused before any memory is taken for them.
constexpr uint32_t kLargestSide = 16384;

enum ColourType : uint8_t { kRGB = 2, kRGBA = 6 };

uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void putBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    putBE32(out, uint32_t(size));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putBE32(out, uint32_t(libdeflate_crc32(0, out.data() + start, size + 4)));
}

// Straight colour of each premultiplied channel value at each alpha.
const std::array<uint8_t, 256 * 256>& unpremultiplyTable() {
    static const auto table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                uint32_t v = (c * 255 + a / 2) / a;
                t[a * 256 + c] = uint8_t(v > 255 ? 255 : v);
            }
        return t;
    }();
    return table;
}

// The predictor of filter 4: whichever of left, above and above-left is
// nearest to left + above - above-left (ties in that order).
// Written as selections rather than branches: which one wins is as good as
// random, and the compiler turns these into conditional moves.
inline uint8_t paeth(int a, int b, int c) {
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    int bOrC = pb <= pc ? b : c;
    return uint8_t(pa <= pb && pa <= pc ? a : bOrC);
}

// Undoes one row's filter in place; `previous` is the row above (zeros for
// the first). The first pixel has nothing to its left, so it is done apart
// and the loops that follow have no branches on the position. False for an
// unknown filter.
// Byte-wise sums of eight bytes at once, without carries between them.
inline uint64_t addBytes(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
}

// Sixteen bytes that add lane by lane, wrapping (the compiler's vector
// extension: one instruction where the machine has vectors).
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The row above added to the row, byte by byte, sixteen at a time (most of
// our pictures' rows are filtered this way).
void addRowAbove(uint8_t* row, const uint8_t* previous, size_t bytes) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        Bytes16 a, b;
        std::memcpy(&a, row + i, 16);
        std::memcpy(&b, previous + i, 16);
        a += b;
        std::memcpy(row + i, &a, 16);
    }
    for (; i < bytes; ++i) row[i] = uint8_t(row[i] + previous[i]);
}

// Filter 4 on every pixel but the first (already done).
#if defined(__SSE2__)
// A pixel's channels as 16-bit lanes (for three, a fourth byte is read
// too and left alone), and back.
inline __m128i loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}
template <size_t bpp>
inline void storePixel(uint8_t* p, __m128i lanes) {
    uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    if constexpr (bpp == 4) {
        std::memcpy(p, &v, 4);
    } else {
        uint16_t low = uint16_t(v);
        std::memcpy(p, &low, 2);
        p[2] = uint8_t(v >> 16);
    }
}
inline __m128i absLanes(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// One pixel's channels (or two pixels', side by side), each lane 0..255.
inline __m128i paethStep(__m128i left, __m128i above, __m128i aboveLeft, __m128i filtered) {
    // pa = |b - c| (known before the pixel to the left), pb = |a - c|,
    // pc = |a + b - 2c|: a unless pb or pc is below pa, then b unless pc is
    // below pb.
    __m128i p = _mm_sub_epi16(above, aboveLeft), q = _mm_sub_epi16(left, aboveLeft);
    __m128i pa = absLanes(p), pb = absLanes(q), pc = absLanes(_mm_add_epi16(p, q));
    __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    __m128i aboveOrCorner = select(_mm_cmpgt_epi16(pb, pc), aboveLeft, above);
    // Bytes that add, wrapping, in the low half of each lane (the high
    // halves are all zero): the lanes stay 0..255.
    return _mm_add_epi8(filtered, select(notLeft, aboveOrCorner, left));
}

// Two RGBA rows in a row both filtered so, at once: pixel x of the first
// beside pixel x - 1 of the second (whose pixels above and above-left are
// done by then), so each step waits for one pixel to the left but makes
// two.
void paethTwoRows(uint8_t* first, uint8_t* second, const uint8_t* previous, size_t bytes) {
    const size_t count = bytes / 4;
    auto addBytes4 = [](uint8_t* to, const uint8_t* from) {
        for (int k = 0; k < 4; ++k) to[k] = uint8_t(to[k] + from[k]);
    };
    addBytes4(first, previous);
    addBytes4(second, first);
    if (count == 1) return;
    __m128i made = paethStep(loadPixel(first), loadPixel(previous + 4), loadPixel(previous), loadPixel(first + 4));
    storePixel<4>(first + 4, made);
    // Lanes 0-3 the first row's pixel, 4-7 the second's.
    made = _mm_unpacklo_epi64(made, loadPixel(second));
    __m128i above = _mm_unpacklo_epi64(loadPixel(previous + 4), loadPixel(first));
    for (size_t x = 2; x < count; ++x) {
        __m128i aboveLeft = above;
        above = _mm_unpacklo_epi64(loadPixel(previous + 4 * x), made);
        __m128i filtered = _mm_unpacklo_epi64(loadPixel(first + 4 * x), loadPixel(second + 4 * (x - 1)));
        made = paethStep(made, above, aboveLeft, filtered);
        uint64_t both = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(made, made)));
        uint32_t one = uint32_t(both), two = uint32_t(both >> 32);
        std::memcpy(first + 4 * x, &one, 4);
        std::memcpy(second + 4 * (x - 1), &two, 4);
    }
    // The second row's last pixel.
    __m128i left = _mm_unpackhi_epi64(made, made), aboveLeft = _mm_unpackhi_epi64(above, above);
    made = paethStep(left, made, aboveLeft, loadPixel(second + 4 * (count - 1)));
    storePixel<4>(second + 4 * (count - 1), made);
}

// All channels of a pixel at once: each pixel waits for the one to its
// left, so the speed is in how short that wait is. The pixels whose four
// bytes reach past the row go byte by byte.
template <size_t bpp>
void paethRest(uint8_t* row, const uint8_t* previous, size_t bytes) {
    size_t i = bpp;
    __m128i left = _mm_setzero_si128(), aboveLeft = left;
    if (bytes >= bpp + 4) {
        left = loadPixel(row);
        aboveLeft = loadPixel(previous);
    }
    for (; i + 4 <= bytes; i += bpp) {
        __m128i above = loadPixel(previous + i);
        left = paethStep(left, above, aboveLeft, loadPixel(row + i));
        storePixel<bpp>(row + i, left);
        aboveLeft = above;
    }
    for (; i < bytes; ++i) row[i] = uint8_t(row[i] + paeth(row[i - bpp], previous[i], previous[i - bpp]));
}
constexpr bool kTwoRowPaeth = true;
#else
constexpr bool kTwoRowPaeth = false;
inline void paethTwoRows(uint8_t*, uint8_t*, const uint8_t*, size_t) {}
template <size_t bpp>
void paethRest(uint8_t* row, const uint8_t* previous, size_t bytes) {
    for (size_t i = bpp; i < bytes; i += bpp)
        for (size_t k = 0; k < bpp; ++k)
            row[i + k] = uint8_t(row[i + k] + paeth(row[i + k - bpp], previous[i + k], previous[i + k - bpp]));
}
#endif

template <size_t bpp>
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t bytes) {
    switch (filter) {
        case 0: return true;
        case 1:
            if constexpr (bpp == 4) {
                // Pixel by pixel: each adds the one to its left.
                uint32_t left;
                std::memcpy(&left, row, 4);
                for (size_t i = 4; i + 4 <= bytes; i += 4) {
                    uint32_t p;
                    std::memcpy(&p, row + i, 4);
                    left = uint32_t(addBytes(p, left));
                    std::memcpy(row + i, &left, 4);
                }
                return true;
            }
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            return true;
        case 2:
            addRowAbove(row, previous, bytes);
            return true;
        case 3:
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + previous[i] / 2);
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + (row[i - bpp] + previous[i]) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + previous[i]);
            paethRest<bpp>(row, previous, bytes);
            return true;
        default: return false;
    }
}

bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t bytes, size_t bpp) {
    return bpp == 4 ? unfilterRow<4>(filter, row, previous, bytes) : unfilterRow<3>(filter, row, previous, bytes);
}

}  // namespace

namespace {

// Straight RGBA rows [y0, y1) of the picture, each after its filter byte
// (none).
void straightRows(const uint32_t* pixels, int w, int y0, int y1, uint8_t* o) {
    const auto& straight = unpremultiplyTable();
    const uint32_t* p = pixels + size_t(y0) * size_t(w);
    for (int y = y0; y < y1; ++y) {
        *o++ = 0;
        for (int x = 0; x < w; ++x, o += 4) {
            uint32_t px = *p++;
            uint32_t a = px >> 24;
            // Opaque pixels, most of a photo, are their own straight colour.
            if (a == 255) {
                o[0] = uint8_t(px >> 16);
                o[1] = uint8_t(px >> 8);
                o[2] = uint8_t(px);
                o[3] = 255;
                continue;
            }
            const uint8_t* column = &straight[a * 256];
            o[0] = column[(px >> 16) & 0xff];
            o[1] = column[(px >> 8) & 0xff];
            o[2] = column[px & 0xff];
            o[3] = uint8_t(a);
        }
    }
}

// A band of rows, compressed on a thread of its own: raw deflate that, but
// for the last band, ends on a whole byte with the stream left open (a sync
// flush), so the bands one after another are one stream.
struct Band {
    int y0 = 0, y1 = 0;
    bool last = false;
    std::vector<uint8_t> packed;
    uLong adler = 0;
    size_t rawSize = 0;
    bool ok = false;
};

void packBand(const uint32_t* pixels, int w, Band& band) {
    band.rawSize = (size_t(w) * 4 + 1) * size_t(band.y1 - band.y0);
    std::unique_ptr<uint8_t[]> raw(new uint8_t[band.rawSize]);
    straightRows(pixels, w, band.y0, band.y1, raw.get());
    band.adler = adler32(adler32(0, nullptr, 0), raw.get(), uInt(band.rawSize));
    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // Room for the worst case and the flush's marker.
    band.packed.resize(deflateBound(&stream, uLong(band.rawSize)) + 16);
    stream.next_in = raw.get();
    stream.avail_in = uInt(band.rawSize);
    stream.next_out = band.packed.data();
    stream.avail_out = uInt(band.packed.size());
    int result = deflate(&stream, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = stream.avail_in == 0 && (band.last ? result == Z_STREAM_END : result == Z_OK);
    band.packed.resize(stream.total_out);
    deflateEnd(&stream);
}

// Rows per band at least, and bands at most: a photo of the screen is
// compressed on four threads.
constexpr int kBandRows = 128;
constexpr int kMaxBands = 4;

}  // namespace

bool encode(const Texture& picture, std::vector<uint8_t>& out, std::string* why) {
    int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) {
        if (why) *why = "the picture is empty";
        return false;
    }
    const uint32_t* pixels = picture.pixels();
    const int count = std::clamp(h / kBandRows, 1, kMaxBands);
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[size_t(i)].y0 = h * i / count;
        bands[size_t(i)].y1 = h * (i + 1) / count;
        bands[size_t(i)].last = i == count - 1;
    }
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < bands.size(); ++i) helpers.emplace_back([&bands, i, pixels, w] { packBand(pixels, w, bands[i]); });
    packBand(pixels, w, bands[0]);
    for (std::thread& t : helpers) t.join();

    // The zlib stream: its header (fastest compression), the bands, and the
    // checksum of all the rows.
    std::vector<uint8_t> packed{0x78, 0x01};
    uLong adler = bands[0].adler;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (!bands[i].ok) {
            if (why) *why = "cannot encode PNG: the compressor failed";
            return false;
        }
        if (i > 0) adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].rawSize));
        packed.insert(packed.end(), bands[i].packed.begin(), bands[i].packed.end());
    }
    putBE32(packed, uint32_t(adler));

    out.clear();
    out.reserve(packed.size() + 64);
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    putBE32(header, uint32_t(w));
    putBE32(header, uint32_t(h));
    header.insert(header.end(), {8, kRGBA, 0, 0, 0});  // depth, colour type, compression, filter, interlace
    putChunk(out, "IHDR", header.data(), header.size());
    putChunk(out, "IDAT", packed.data(), packed.size());
    putChunk(out, "IEND", nullptr, 0);
    return true;
}

bool save(const Texture& picture, const std::string& path, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!encode(picture, bytes, why)) return false;
    return FileUtils::writeFileAtomically(path, bytes, why);
}

bool readHeader(const uint8_t* data, size_t size, Header& out) {
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
    out = {};
    bool header = false, end = false;
    for (size_t at = 8; at + 12 <= size && !end;) {
        uint32_t length = readBE32(data + at);
        if (length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (readBE32(body + length) != uint32_t(libdeflate_crc32(0, type, length + 4))) return false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) return false;
            out.width = readBE32(body);
            out.height = readBE32(body + 4);
            out.colourType = body[9];
            // Plain 8-bit RGB or RGBA without interlacing, as our pictures
            // are; anything else goes the general way.
            if (body[8] != 8 || (out.colourType != kRGB && out.colourType != kRGBA) || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            if (out.width == 0 || out.height == 0 || out.width > kLargestSide || out.height > kLargestSide)
                return false;
            header = true;
        } else if (!header) {
            return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            out.packed.insert(out.packed.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            end = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) {
            return false;  // a transparent colour key: the general way
        } else if (!(type[0] & 0x20)) {
            return false;  // an unknown critical chunk
        }
        at += size_t(length) + 12;
    }
    return header && end && !out.packed.empty();
}

namespace {

// The AND and the OR of a straight RGBA row's alpha: 255 and 0 for rows
// wholly opaque and wholly clear, which need no premultiplying.
struct RowAlpha {
    uint8_t all, any;
};
// With `blockAll` and `blockAny`, also the AND and the OR of the alpha of
// each run of `blockSide` texels (255 and 0: all opaque, all clear).
RowAlpha alphaOf(const uint8_t* rgba, uint32_t count, uint8_t* blockAll = nullptr, uint8_t* blockAny = nullptr,
                 uint32_t blockSide = 8) {
    uint32_t all = ~0u, any = 0;
    if (!blockAll) {
        for (uint32_t x = 0; x < count; ++x) {
            uint32_t p;
            std::memcpy(&p, rgba + 4 * size_t(x), 4);
            all &= p;
            any |= p;
        }
        return {uint8_t(all >> 24), uint8_t(any >> 24)};
    }
    for (uint32_t x0 = 0, bx = 0; x0 < count; x0 += blockSide, ++bx) {
        uint32_t block = ~0u, blockOr = 0;
        for (uint32_t x = x0; x < std::min(count, x0 + blockSide); ++x) {
            uint32_t p;
            std::memcpy(&p, rgba + 4 * size_t(x), 4);
            block &= p;
            blockOr |= p;
        }
        all &= block;
        any |= blockOr;
        blockAll[bx] = uint8_t(block >> 24);
        blockAny[bx] = uint8_t(blockOr >> 24);
    }
    return {uint8_t(all >> 24), uint8_t(any >> 24)};
}

// An opaque row is its own premultiplied colour: only red and blue swap.
void opaqueRow(const uint8_t* rgba, uint32_t* out, uint32_t count) {
    for (uint32_t x = 0; x < count; ++x) {
        uint32_t p;  // bytes r g b a, read little-endian
        std::memcpy(&p, rgba + 4 * size_t(x), 4);
        out[x] = (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16;
    }
}

// RGB: opaque, each pixel's three bytes read as one word (the last apart,
// as a word from it would reach past the row).
void rgbRow(const uint8_t* in, uint32_t* out, uint32_t count) {
    uint32_t x = 0;
    for (; x + 1 < count; ++x, in += 3) {
        uint32_t p;  // bytes r g b (and the next pixel's r), big-endian
        std::memcpy(&p, in, 4);
        out[x] = 0xff000000u | __builtin_bswap32(p) >> 8;
    }
    out[x] = 0xff000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
}

bool allZero(const uint8_t* bytes, size_t count) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        any |= v;
    }
    for (; i < count; ++i) any |= bytes[i];
    return any == 0;
}

// The first and one past the last pixel of a row whose alpha is not 0.
std::pair<uint32_t, uint32_t> shownSpan(const uint8_t* rgba, uint32_t count) {
    uint32_t first = 0, end = count;
    while (rgba[4 * size_t(first) + 3] == 0) ++first;
    while (rgba[4 * size_t(end - 1) + 3] == 0) --end;
    return {first, end};
}

// Which blocks are wholly clear or opaque, gathered as the rows are made:
// each row's alpha by block comes with the look at its alpha the row needs
// anyway, and a row the same as the one above adds nothing new.
class BlockAlpha {
public:
    static constexpr uint32_t kSide = Summary::kBlockSide;
    BlockAlpha(uint32_t w, uint32_t h, std::vector<uint8_t>& kinds)
        : h_(h), columns_((w + kSide - 1) / kSide), rowAll_(columns_, 0), rowAny_(columns_, 0),
          blockAll_(columns_, 255), blockAny_(columns_, 0), kinds_(kinds) {
        kinds_.assign(size_t(columns_) * ((h + kSide - 1) / kSide), 0);
    }
    // Where the next row's alpha by block goes (its AND and OR), before `next`.
    uint8_t* rowAll() { return rowAll_.data(); }
    uint8_t* rowAny() { return rowAny_.data(); }
    // The next row: the one the rows were filled for, or the last one again.
    void next() {
        for (uint32_t bx = 0; bx < columns_; ++bx) {
            blockAll_[bx] &= rowAll_[bx];
            blockAny_[bx] |= rowAny_[bx];
        }
        if (++y_ % kSide != 0 && y_ != h_) return;
        uint8_t* out = kinds_.data() + size_t((y_ - 1) / kSide) * columns_;
        // 0 clear, 1 opaque, 2 neither.
        for (uint32_t bx = 0; bx < columns_; ++bx) out[bx] = blockAll_[bx] == 255 ? 1 : blockAny_[bx] == 0 ? 0 : 2;
        std::fill(blockAll_.begin(), blockAll_.end(), uint8_t(255));
        std::fill(blockAny_.begin(), blockAny_.end(), uint8_t(0));
    }

private:
    uint32_t h_, columns_, y_ = 0;
    std::vector<uint8_t> rowAll_, rowAny_, blockAll_, blockAny_;
    std::vector<uint8_t>& kinds_;
};

}  // namespace

bool decodeInto(const Header& header, uint32_t* pixels, Summary& summary) {
    const uint32_t w = header.width, h = header.height;
    const size_t bpp = header.colourType == kRGBA ? 4 : 3;
    const size_t rowBytes = size_t(w) * bpp;
    // Every byte is written by the inflater before it is read.
    const size_t rawSize = (rowBytes + 1) * size_t(h);
    std::unique_ptr<uint8_t[]> raw(new uint8_t[rawSize]);
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater.get(), header.packed.data(), header.packed.size(), raw.get(), rawSize,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != rawSize)
        return false;

    bool opaque = true, written = false, lastShown = false, unfilteredAhead = false;
    PixelBox box{int(w), int(h), 0, 0};
    std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    summary.blockKinds.clear();
    std::optional<BlockAlpha> blocks;
    if (bpp == 4) blocks.emplace(w, h, summary.blockKinds);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = raw.get() + size_t(y) * (rowBytes + 1);
        uint32_t* out = pixels + size_t(y) * w;
        if (y > 0 && row[0] == 2 && allZero(row + 1, rowBytes)) {
            // The row above again (how most of a flat or clear picture is
            // stored): its pixels are copied, and it stays the row above.
            if (written) std::memcpy(out, out - w, size_t(w) * 4);
            if (lastShown) box.y1 = int(y) + 1;
            if (blocks) blocks->next();
            continue;
        }
        if (unfilteredAhead) {
            unfilteredAhead = false;
        } else if (kTwoRowPaeth && bpp == 4 && row[0] == 4 && y + 1 < h && row[rowBytes + 1] == 4) {
            paethTwoRows(row + 1, row + rowBytes + 2, previous, rowBytes);
            unfilteredAhead = true;
        } else if (!unfilter(row[0], row + 1, previous, rowBytes, bpp)) {
            return false;
        }
        previous = row + 1;
        const uint8_t* in = row + 1;
        if (bpp == 3) {
            rgbRow(in, out, w);
            written = true;
            continue;
        }
        RowAlpha alpha = alphaOf(in, w, blocks->rowAll(), blocks->rowAny(), BlockAlpha::kSide);
        blocks->next();
        if (alpha.all != 255) opaque = false;
        lastShown = alpha.any != 0;
        if (!lastShown) {
            // Clear: nothing is written until a row shows something (the
            // rows before it are then filled in).
            if (written) std::memset(out, 0, size_t(w) * 4);
            continue;
        }
        if (!written) {
            std::memset(pixels, 0, size_t(y) * w * 4);
            written = true;
        }
        if (alpha.all == 255) opaqueRow(in, out, w);
        else premultiplyRow(in, out, int(w));
        auto [first, end] = alpha.all != 0 ? std::pair<uint32_t, uint32_t>{0, w} : shownSpan(in, w);
        box = {std::min(box.x0, int(first)), std::min(box.y0, int(y)), std::max(box.x1, int(end)), int(y) + 1};
    }
    if (bpp == 3) box = {0, 0, int(w), int(h)};
    if (opaque) summary.blockKinds.clear();
    summary.opaque = opaque;
    summary.content = box.empty() ? PixelBox{} : box;
    return true;
}

Ptr<Texture> decode(const uint8_t* data, size_t size) {
    Header header;
    if (!readHeader(data, size, header)) return nullptr;
    auto texture = Texture::uninitialised(int(header.width), int(header.height));
    Summary summary;
    if (!decodeInto(header, texture->pixels(), summary)) return nullptr;
    // A clear picture keeps no storage.
    if (summary.content.empty()) return make<Texture>(texture->width(), texture->height());
    return texture;
}

}  // namespace eng::png
