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
#if defined(__x86_64__) && defined(__GNUC__)
#include <smmintrin.h>
#include <tmmintrin.h>
#endif

#include "engine/FileUtils.h"
#include "engine/Inflate.h"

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

// Byte-wise sums of eight bytes at once, without carries between them.
inline uint64_t addBytes(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
}

// Sixteen bytes that add lane by lane, wrapping (the compiler's vector
// extension: one instruction where the machine has vectors).
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The row above added to the row, byte by byte, sixteen at a time (most of
// our pictures' rows are filtered this way), into `out` (which may be the
// row).
void addRowAbove(uint8_t* out, const uint8_t* row, const uint8_t* previous, size_t bytes) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        Bytes16 a, b;
        std::memcpy(&a, row + i, 16);
        std::memcpy(&b, previous + i, 16);
        a += b;
        std::memcpy(out + i, &a, 16);
    }
    for (; i < bytes; ++i) out[i] = uint8_t(row[i] + previous[i]);
}

// Filters 1, 3 and 4 on every pixel but the first (already done): each
// pixel waits for the one to its left, so the speed is in how little of
// the work waits. Pixels whose four bytes reach past the row go byte by
// byte.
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
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
// How filter 4 picks between lanes: three operations anywhere, or one
// blend where the processor has it (nearly every one made since 2008); its
// loops are written once for both and compiled for each.
struct MaskSelect {
    static __m128i pick(__m128i mask, __m128i yes, __m128i no) { return select(mask, yes, no); }
};
#if defined(__x86_64__) && defined(__GNUC__)
#define ENG_PNG_X86 1
struct BlendSelect {
    __attribute__((target("sse4.1"))) static inline __m128i pick(__m128i mask, __m128i yes, __m128i no) {
        return _mm_blendv_epi8(no, yes, mask);
    }
};
// SSE4.1 and with it SSSE3's shuffles.
bool hasSse41() {
    static const bool has = __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    return has;
}
#endif
// The loops below are inlined into each compiled form, so the picks are too.
#define ENG_PNG_INLINE inline __attribute__((always_inline))

// Filter 4 worked out so that little waits for the pixel to the left.
// With above b, above-left c and p = b - c, the left pixel a is taken
// unless it lies strictly between b and c - 2p (where it is further from
// the estimate a + p than b or c is); there it gives c when nearer to
// c - p than to c, else b. All that needs only b and c, and the chain from
// a to the next pixel is a few compares and selections.
struct PaethAbove {
    __m128i low, high;           // a in between: not a
    __m128i split, flip;         // c where (a ^ flip) < split
    __m128i withAbove, withCorner;  // the filtered bytes plus b, plus c
};
inline PaethAbove paethAbove(__m128i b, __m128i c, __m128i filtered) {
    __m128i p = _mm_sub_epi16(b, c);
    __m128i negative = _mm_cmpgt_epi16(_mm_setzero_si128(), p);
    __m128i far = _mm_sub_epi16(_mm_sub_epi16(c, p), p);
    // Nearer to c - p: a < c - p / 2 for p > 0, a > c - p / 2 for p < 0
    // (both sides flipped so one compare serves), rounded for whole a.
    __m128i halfP = _mm_srai_epi16(_mm_sub_epi16(p, negative), 1);
    return {_mm_min_epi16(b, far),
            _mm_max_epi16(b, far),
            _mm_xor_si128(_mm_sub_epi16(c, halfP), negative),
            negative,
            _mm_add_epi8(filtered, b),
            _mm_add_epi8(filtered, c)};
}
// Lanes 0..255 in and out; the bytes add wrapping in the low half of each
// lane, whose high half stays zero.
template <class Select>
ENG_PNG_INLINE __m128i paethLeft(const PaethAbove& k, __m128i a, __m128i filtered) {
    __m128i inside = _mm_and_si128(_mm_cmpgt_epi16(a, k.low), _mm_cmpgt_epi16(k.high, a));
    __m128i corner = _mm_cmpgt_epi16(k.split, _mm_xor_si128(a, k.flip));
    return Select::pick(inside, Select::pick(corner, k.withCorner, k.withAbove), _mm_add_epi8(filtered, a));
}
template <class Select>
ENG_PNG_INLINE __m128i paethStep(__m128i left, __m128i above, __m128i aboveLeft, __m128i filtered) {
    return paethLeft<Select>(paethAbove(above, aboveLeft, filtered), left, filtered);
}

// Two RGBA rows in a row both filtered so, at once: pixel x of the first
// beside pixel x - 1 of the second (whose pixels above and above-left are
// done by then), so each step waits for one pixel to the left but makes
// two.
template <class Select>
ENG_PNG_INLINE void paethTwoRowsWith(uint8_t* first, uint8_t* second, const uint8_t* previous, size_t bytes) {
    const size_t count = bytes / 4;
    auto addBytes4 = [](uint8_t* to, const uint8_t* from) {
        for (int k = 0; k < 4; ++k) to[k] = uint8_t(to[k] + from[k]);
    };
    addBytes4(first, previous);
    addBytes4(second, first);
    if (count == 1) return;
    __m128i made = paethStep<Select>(loadPixel(first), loadPixel(previous + 4), loadPixel(previous), loadPixel(first + 4));
    storePixel<4>(first + 4, made);
    // Lanes 0-3 the first row's pixel, 4-7 the second's.
    made = _mm_unpacklo_epi64(made, loadPixel(second));
    __m128i above = _mm_unpacklo_epi64(loadPixel(previous + 4), loadPixel(first));
    for (size_t x = 2; x < count; ++x) {
        __m128i aboveLeft = above;
        above = _mm_unpacklo_epi64(loadPixel(previous + 4 * x), made);
        __m128i filtered = _mm_unpacklo_epi64(loadPixel(first + 4 * x), loadPixel(second + 4 * (x - 1)));
        made = paethStep<Select>(made, above, aboveLeft, filtered);
        uint64_t both = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(made, made)));
        uint32_t one = uint32_t(both), two = uint32_t(both >> 32);
        std::memcpy(first + 4 * x, &one, 4);
        std::memcpy(second + 4 * (x - 1), &two, 4);
    }
    // The second row's last pixel.
    __m128i left = _mm_unpackhi_epi64(made, made), aboveLeft = _mm_unpackhi_epi64(above, above);
    made = paethStep<Select>(left, made, aboveLeft, loadPixel(second + 4 * (count - 1)));
    storePixel<4>(second + 4 * (count - 1), made);
}

// One row, pixel by pixel.
template <size_t bpp, class Select>
ENG_PNG_INLINE void paethRestWith(uint8_t* row, const uint8_t* previous, size_t bytes) {
    size_t i = bpp;
    if (bytes >= bpp + 4) {
        __m128i left = loadPixel(row), aboveLeft = loadPixel(previous);
        for (; i + 4 <= bytes; i += bpp) {
            __m128i above = loadPixel(previous + i);
            left = paethStep<Select>(left, above, aboveLeft, loadPixel(row + i));
            storePixel<bpp>(row + i, left);
            aboveLeft = above;
        }
    }
    for (; i < bytes; ++i) row[i] = uint8_t(row[i] + paeth(row[i - bpp], previous[i], previous[i - bpp]));
}

void paethTwoRowsMasked(uint8_t* first, uint8_t* second, const uint8_t* previous, size_t bytes) {
    paethTwoRowsWith<MaskSelect>(first, second, previous, bytes);
}
template <size_t bpp>
void paethRestMasked(uint8_t* row, const uint8_t* previous, size_t bytes) {
    paethRestWith<bpp, MaskSelect>(row, previous, bytes);
}
#if ENG_PNG_X86
__attribute__((target("sse4.1"))) void paethTwoRowsBlended(uint8_t* first, uint8_t* second, const uint8_t* previous,
                                                           size_t bytes) {
    paethTwoRowsWith<BlendSelect>(first, second, previous, bytes);
}
template <size_t bpp>
__attribute__((target("sse4.1"))) void paethRestBlended(uint8_t* row, const uint8_t* previous, size_t bytes) {
    paethRestWith<bpp, BlendSelect>(row, previous, bytes);
}
#endif
void paethTwoRows(uint8_t* first, uint8_t* second, const uint8_t* previous, size_t bytes) {
#if ENG_PNG_X86
    if (hasSse41()) return paethTwoRowsBlended(first, second, previous, bytes);
#endif
    paethTwoRowsMasked(first, second, previous, bytes);
}
template <size_t bpp>
void paethRest(uint8_t* row, const uint8_t* previous, size_t bytes) {
#if ENG_PNG_X86
    if (hasSse41()) return paethRestBlended<bpp>(row, previous, bytes);
#endif
    paethRestMasked<bpp>(row, previous, bytes);
}

// Filter 3: the floor of the mean of left and above.
template <size_t bpp>
void averageRest(uint8_t* row, const uint8_t* previous, size_t bytes) {
    size_t i = bpp;
    if (bytes >= bpp + 4) {
        __m128i left = loadPixel(row);
        for (; i + 4 <= bytes; i += bpp) {
            __m128i mean = _mm_srli_epi16(_mm_add_epi16(left, loadPixel(previous + i)), 1);
            left = _mm_add_epi8(loadPixel(row + i), mean);
            storePixel<bpp>(row + i, left);
        }
    }
    for (; i < bytes; ++i) row[i] = uint8_t(row[i] + (row[i - bpp] + previous[i]) / 2);
}

// Filter 1 on RGBA: four pixels at a time, each the sum of those to its
// left within the four, plus the last pixel before them.
void subRest4(uint8_t* row, size_t bytes) {
    size_t i = 4;
    uint32_t first;
    std::memcpy(&first, row, 4);
    __m128i carried = _mm_set1_epi32(int(first));
    for (; i + 16 <= bytes; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carried);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        carried = _mm_shuffle_epi32(x, 0xff);
    }
    uint32_t left = uint32_t(_mm_cvtsi128_si32(carried));
    for (; i + 4 <= bytes; i += 4) {
        uint32_t p;
        std::memcpy(&p, row + i, 4);
        left = uint32_t(addBytes(p, left));
        std::memcpy(row + i, &left, 4);
    }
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
template <size_t bpp>
void averageRest(uint8_t* row, const uint8_t* previous, size_t bytes) {
    for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + (row[i - bpp] + previous[i]) / 2);
}
// Pixel by pixel: each adds the one to its left.
void subRest4(uint8_t* row, size_t bytes) {
    uint32_t left;
    std::memcpy(&left, row, 4);
    for (size_t i = 4; i + 4 <= bytes; i += 4) {
        uint32_t p;
        std::memcpy(&p, row + i, 4);
        left = uint32_t(addBytes(p, left));
        std::memcpy(row + i, &left, 4);
    }
}
#endif

// Undoes one row's filter in place; `previous` is the row above (zeros for
// the first). The first pixel has nothing to its left, so it is done apart
// and the loops that follow have no branches on the position. False for an
// unknown filter.
template <size_t bpp>
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t bytes) {
    switch (filter) {
        case 0: return true;
        case 1:
            if constexpr (bpp == 4) {
                subRest4(row, bytes);
                return true;
            }
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            return true;
        case 2:
            addRowAbove(row, row, previous, bytes);
            return true;
        case 3:
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + previous[i] / 2);
            averageRest<bpp>(row, previous, bytes);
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

constexpr uint32_t kBlockSide = Summary::kBlockSide;

// The AND and the OR of a straight RGBA row's alpha: 255 and 0 for rows
// wholly opaque and wholly clear, which need no premultiplying; and into
// `blockAll` and `blockAny` the AND and the OR of the alpha of each run of
// `kBlockSide` pixels (255: all opaque; 0: all clear).
struct RowAlpha {
    uint8_t all, any;
};
RowAlpha alphaOf(const uint8_t* rgba, uint32_t count, uint8_t* __restrict blockAll, uint8_t* __restrict blockAny) {
    static_assert(kBlockSide == 8);
    uint32_t all = ~0u, any = 0, x = 0, bx = 0;
#if defined(__SSE2__)
    // A block is two vectors of four pixels.
    __m128i allLanes = _mm_set1_epi32(-1), anyLanes = _mm_setzero_si128();
    for (; x + 8 <= count; x += 8, ++bx) {
        __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x)));
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x) + 16));
        __m128i block = _mm_and_si128(p0, p1), blockOr = _mm_or_si128(p0, p1);
        block = _mm_and_si128(block, _mm_shuffle_epi32(block, 0x4e));
        block = _mm_and_si128(block, _mm_shuffle_epi32(block, 0xb1));
        blockOr = _mm_or_si128(blockOr, _mm_shuffle_epi32(blockOr, 0x4e));
        blockOr = _mm_or_si128(blockOr, _mm_shuffle_epi32(blockOr, 0xb1));
        allLanes = _mm_and_si128(allLanes, block);
        anyLanes = _mm_or_si128(anyLanes, blockOr);
        blockAll[bx] = uint8_t(uint32_t(_mm_cvtsi128_si32(block)) >> 24);
        blockAny[bx] = uint8_t(uint32_t(_mm_cvtsi128_si32(blockOr)) >> 24);
    }
    all = uint32_t(_mm_cvtsi128_si32(allLanes));
    any = uint32_t(_mm_cvtsi128_si32(anyLanes));
#endif
    for (; x < count; x += kBlockSide, ++bx) {
        uint32_t block = ~0u, blockOr = 0;
        for (uint32_t i = x; i < std::min(count, x + kBlockSide); ++i) {
            uint32_t p;
            std::memcpy(&p, rgba + 4 * size_t(i), 4);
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
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00u)), redBlue = _mm_set1_epi32(0x00ff00ff);
    for (; x + 4 <= count; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x)));
        __m128i rb = _mm_and_si128(p, redBlue);
        __m128i swapped = _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(p, greenAlpha), swapped));
    }
#endif
    for (; x < count; ++x) {
        uint32_t p;  // bytes r g b a, read little-endian
        std::memcpy(&p, rgba + 4 * size_t(x), 4);
        out[x] = (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16;
    }
}

// RGB: opaque, each pixel's three bytes read as one word (the last apart,
// as a word from it would reach past the row); four pixels at a time with
// one shuffle where the processor has it.
#if ENG_PNG_X86
__attribute__((target("ssse3"))) uint32_t rgbShuffled(const uint8_t* in, uint32_t* out, uint32_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    uint32_t x = 0;
    // Sixteen bytes read for twelve: the last pixels go the plain way.
    for (; x + 6 <= count; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * size_t(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(p, order), alpha));
    }
    return x;
}
#endif
void rgbRow(const uint8_t* in, uint32_t* out, uint32_t count) {
    uint32_t x = 0;
#if ENG_PNG_X86
    if (hasSse41()) {
        x = rgbShuffled(in, out, count);
        in += 3 * size_t(x);
    }
#endif
    for (; x + 1 < count; ++x, in += 3) {
        uint32_t p;  // bytes r g b (and the next pixel's r), big-endian
        std::memcpy(&p, in, 4);
        out[x] = 0xff000000u | __builtin_bswap32(p) >> 8;
    }
    out[x] = 0xff000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
}

// Whether every byte is zero; most rows that are not stop at once.
bool allZero(const uint8_t* bytes, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= count; i += 64) {
        __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        for (size_t k = 16; k < 64; k += 16)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + k)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff) return false;
    }
#endif
    uint64_t any = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        any |= v;
    }
    for (; i < count; ++i) any |= bytes[i];
    return any == 0;
}

// Whether each of `count` pixels is `pixel`.
bool allAre(const uint32_t* pixels, uint32_t count, uint32_t pixel) {
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(int(pixel));
    for (; x + 4 <= count; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, wanted)) != 0xffff) return false;
    }
#endif
    for (; x < count; ++x)
        if (pixels[x] != pixel) return false;
    return true;
}

// The first and one past the last pixel of a row whose alpha is not 0
// (there is one), four pixels at a time across the clear ends.
std::pair<uint32_t, uint32_t> shownSpan(const uint8_t* rgba, uint32_t count) {
    uint32_t first = 0, end = count;
#if defined(__SSE2__)
    auto clear4 = [rgba](uint32_t x) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x)));
        return (_mm_movemask_epi8(_mm_cmpeq_epi8(p, _mm_setzero_si128())) & 0x8888) == 0x8888;
    };
    while (first + 4 <= count && clear4(first)) first += 4;
    while (end >= first + 4 && clear4(end - 4)) end -= 4;
#endif
    while (rgba[4 * size_t(first) + 3] == 0) ++first;
    while (rgba[4 * size_t(end - 1) + 3] == 0) --end;
    return {first, end};
}

// Which blocks are wholly clear or opaque, gathered as the rows are made:
// each row's alpha by block comes with the look at its alpha the row needs
// anyway, and a row the same as the one above adds nothing new.
class BlockAlpha {
public:
    BlockAlpha(uint32_t w, uint32_t h, std::vector<uint8_t>& kinds)
        : h_(h), columns_((w + kBlockSide - 1) / kBlockSide), rowAll_(columns_, 0), rowAny_(columns_, 0),
          blockAll_(columns_, 255), blockAny_(columns_, 0), kinds_(kinds) {
        kinds_.assign(size_t(columns_) * ((h + kBlockSide - 1) / kBlockSide), 0);
    }
    // Where the next row's alpha by block goes (its AND and its OR), before
    // `next`.
    uint8_t* rowAll() {
        taken_ = false;
        return rowAll_.data();
    }
    uint8_t* rowAny() { return rowAny_.data(); }
    // The next row: the one the rows were filled for, or the last one again
    // (which the blocks of this band of rows already hold, unless the band
    // began since).
    void next() {
        if (!taken_) {
            andInto(blockAll_.data(), rowAll_.data(), columns_);
            orInto(blockAny_.data(), rowAny_.data(), columns_);
            taken_ = true;
        }
        if (++y_ % kBlockSide != 0 && y_ != h_) return;
        kindsOf(kinds_.data() + size_t((y_ - 1) / kBlockSide) * columns_, blockAll_.data(), blockAny_.data(),
                columns_);
        std::fill(blockAll_.begin(), blockAll_.end(), uint8_t(255));
        std::fill(blockAny_.begin(), blockAny_.end(), uint8_t(0));
        taken_ = false;
    }

private:
    // (Apart, with pointers that cannot overlap, so the loops vectorise.)
    static void andInto(uint8_t* __restrict to, const uint8_t* __restrict from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) to[i] &= from[i];
    }
    static void orInto(uint8_t* __restrict to, const uint8_t* __restrict from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) to[i] |= from[i];
    }
    // 0 clear, 1 opaque, 2 neither.
    static void kindsOf(uint8_t* __restrict out, const uint8_t* __restrict all, const uint8_t* __restrict any,
                        uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) out[i] = all[i] == 255 ? 1 : any[i] == 0 ? 0 : 2;
    }

    uint32_t h_, columns_, y_ = 0;
    bool taken_ = false;  // the blocks of this band hold the row's
    std::vector<uint8_t> rowAll_, rowAny_, blockAll_, blockAny_;
    std::vector<uint8_t>& kinds_;
};

// The zlib wrapper of the image data: deflate with a window of at most
// 32 KB, no preset dictionary, and the checksum of the two header bytes.
bool zlibHeaderOk(const std::vector<uint8_t>& packed) {
    if (packed.size() < 6) return false;
    const uint32_t method = packed[0], flags = packed[1];
    return (method & 0x0f) == 8 && (method >> 4) <= 7 && !(flags & 0x20) && (method * 256 + flags) % 31 == 0;
}

}  // namespace

bool decodeInto(const Header& header, uint32_t* pixels, Summary& summary) {
    const uint32_t w = header.width, h = header.height;
    const size_t bpp = header.colourType == kRGBA ? 4 : 3;
    const size_t rowBytes = size_t(w) * bpp;
    if (!zlibHeaderOk(header.packed)) return false;

    bool opaque = true, written = false, lastShown = false, uniform = true;
    // While every row is the first again (a dimming layer), the rows after
    // it are not written: a picture one pixel all over keeps no pixels.
    bool deferring = false;
    std::unique_ptr<uint32_t[]> pending(new uint32_t[w]);
    auto writeDeferred = [&](uint32_t y) {
        std::fill(pixels + w, pixels + size_t(y) * w, pixels[0]);
        deferring = false;
    };
    // The row's pixels were made in `pending`: they are kept if they are
    // not the first row again.
    auto keepOrDrop = [&](uint32_t* out) {
        if (allAre(pending.get(), w, pixels[0])) return;
        uniform = false;
        writeDeferred(uint32_t(out - pixels) / w);
        std::memcpy(out, pending.get(), size_t(w) * 4);
    };
    PixelBox box{int(w), int(h), 0, 0};
    // The rows are undone out of the inflater's window (which its matches
    // still read): the row above and up to two being undone.
    std::unique_ptr<uint8_t[]> rowStore(new uint8_t[rowBytes * 4]());
    uint8_t* const zeros = rowStore.get();
    uint8_t* const spare[3] = {zeros + rowBytes, zeros + 2 * rowBytes, zeros + 3 * rowBytes};
    auto freeRow = [&spare](const uint8_t* a, const uint8_t* b) {
        for (uint8_t* r : spare)
            if (r != a && r != b) return r;
        return spare[0];
    };
    const uint8_t* previous = zeros;
    uint8_t* ahead = nullptr;  // the next row, already undone with this one
    summary.blockKinds.clear();
    std::optional<BlockAlpha> blocks;
    if (bpp == 4) blocks.emplace(w, h, summary.blockKinds);
    const size_t stride = rowBytes + 1;
    auto takeRows = [&](const uint8_t* rows, uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t y = first + i;
            const uint8_t* raw = rows + size_t(i) * stride;
            uint32_t* out = pixels + size_t(y) * w;
            if (y > 0 && raw[0] == 2 && allZero(raw + 1, rowBytes)) {
                // The row above again (how most of a flat or clear picture
                // is stored): its pixels are copied, and it stays the row
                // above.
                if (written && !deferring) std::memcpy(out, out - w, size_t(w) * 4);
                if (lastShown) box.y1 = int(y) + 1;
                if (blocks) blocks->next();
                continue;
            }
            const uint8_t* row;
            if (ahead) {
                row = ahead;
                ahead = nullptr;
            } else if (raw[0] == 0) {
                row = raw + 1;  // read where it lies (kept past this batch below)
            } else if (raw[0] == 2) {
                uint8_t* made = freeRow(previous, nullptr);
                addRowAbove(made, raw + 1, previous, rowBytes);
                row = made;
            } else {
                uint8_t* made = freeRow(previous, nullptr);
                row = made;
                const uint8_t* next = raw + stride;
                if (kTwoRowPaeth && bpp == 4 && raw[0] == 4 && i + 1 < count && next[0] == 4) {
                    std::memcpy(made, raw + 1, rowBytes);
                    ahead = freeRow(previous, made);
                    std::memcpy(ahead, next + 1, rowBytes);
                    paethTwoRows(made, ahead, previous, rowBytes);
                } else {
                    std::memcpy(made, raw + 1, rowBytes);
                    if (!unfilter(raw[0], made, previous, rowBytes, bpp)) return false;
                }
            }
            previous = row;
            const uint8_t* in = row;
            if (bpp == 3) {
                if (deferring) {
                    rgbRow(in, pending.get(), w);
                    keepOrDrop(out);
                    continue;
                }
                rgbRow(in, out, w);
                written = true;
                uniform = uniform && allAre(out, w, pixels[0]);
                deferring = uniform;
                continue;
            }
            RowAlpha alpha = alphaOf(in, w, blocks->rowAll(), blocks->rowAny());
            blocks->next();
            if (alpha.all != 255) opaque = false;
            lastShown = alpha.any != 0;
            if (!lastShown) {
                // Clear: nothing is written until a row shows something
                // (the rows before it are then filled in).
                if (deferring) writeDeferred(y);
                if (written) std::memset(out, 0, size_t(w) * 4);
                uniform = false;
                continue;
            }
            if (!written) {
                std::memset(pixels, 0, size_t(y) * w * 4);
                written = true;
            }
            uint32_t* made = deferring ? pending.get() : out;
            if (alpha.all == 255) opaqueRow(in, made, w);
            else premultiplyRow(in, made, int(w));
            if (deferring) {
                keepOrDrop(out);
            } else {
                uniform = uniform && allAre(out, w, pixels[0]);
                deferring = uniform && y == 0;
            }
            auto [firstShown, end] = alpha.all != 0 ? std::pair<uint32_t, uint32_t>{0, w} : shownSpan(in, w);
            box = {std::min(box.x0, int(firstShown)), std::min(box.y0, int(y)), std::max(box.x1, int(end)), int(y) + 1};
        }
        // The inflater's window moves on: an unfiltered row read where it
        // lay is kept as the row above.
        const auto at = reinterpret_cast<uintptr_t>(previous), from = reinterpret_cast<uintptr_t>(rows);
        if (at >= from && at < from + size_t(count) * stride) {
            std::memcpy(spare[0], previous, rowBytes);
            previous = spare[0];
        }
        return true;
    };
    // The deflate stream between the wrapper's two header bytes and its
    // checksum, which is not worked out: every chunk's own checksum was
    // checked with the header, and summing the inflated rows again would
    // read every one of them once more.
    if (!inflate::inflateRows(header.packed.data() + 2, header.packed.size() - 6, stride, h, takeRows)) return false;
    if (bpp == 3) box = {0, 0, int(w), int(h)};
    if (opaque) summary.blockKinds.clear();
    summary.opaque = opaque;
    summary.content = box.empty() ? PixelBox{} : box;
    summary.uniform = written && uniform;
    summary.pixel = written ? pixels[0] : 0;
    return true;
}

void fillUniform(const Summary& summary, uint32_t width, uint32_t height, uint32_t* pixels) {
    if (summary.uniform) std::fill(pixels + width, pixels + size_t(width) * height, summary.pixel);
}

Ptr<Texture> decode(const uint8_t* data, size_t size) {
    Header header;
    if (!readHeader(data, size, header)) return nullptr;
    auto texture = Texture::uninitialised(int(header.width), int(header.height));
    Summary summary;
    if (!decodeInto(header, texture->pixels(), summary)) return nullptr;
    fillUniform(summary, header.width, header.height, texture->pixels());
    // A clear picture keeps no storage.
    if (summary.content.empty()) return make<Texture>(texture->width(), texture->height());
    return texture;
}

}  // namespace eng::png
