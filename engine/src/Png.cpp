#include "engine/Png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <thread>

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
            for (size_t i = bpp; i < bytes; i += bpp)
                for (size_t k = 0; k < bpp; ++k)
                    row[i + k] = uint8_t(row[i + k] + paeth(row[i + k - bpp], previous[i + k], previous[i + k - bpp]));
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

bool decodeInto(const Header& header, uint32_t* pixels) {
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

    std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = raw.get() + size_t(y) * (rowBytes + 1);
        if (!unfilter(row[0], row + 1, previous, rowBytes, bpp)) return false;
        previous = row + 1;
        uint32_t* out = pixels + size_t(y) * w;
        if (header.colourType == kRGBA) {
            premultiplyRow(row + 1, out, int(w));
        } else {
            const uint8_t* in = row + 1;
            for (uint32_t x = 0; x < w; ++x, in += 3)
                out[x] = 0xff000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    }
    return true;
}

Ptr<Texture> decode(const uint8_t* data, size_t size) {
    Header header;
    if (!readHeader(data, size, header)) return nullptr;
    auto texture = Texture::uninitialised(int(header.width), int(header.height));
    if (!decodeInto(header, texture->pixels())) return nullptr;
    return texture;
}

}  // namespace eng::png
