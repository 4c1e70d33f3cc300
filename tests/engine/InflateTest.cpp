// The row inflater against zlib: the same bytes for streams of every kind
// of block (stored, fixed and dynamic codes, long runs and short repeats,
// matches reaching across hand-overs), and the same verdict on damaged,
// cut and overlong streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Inflate.h"

using namespace eng;

namespace {

// Rows of `stride` bytes: noise, flat runs, a repeating short pattern, and
// rows that repeat the row above, as pictures' rows are.
std::vector<uint8_t> rowsOf(size_t stride, uint32_t rows, uint32_t seed) {
    std::vector<uint8_t> out(stride * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* row = out.data() + size_t(y) * stride;
        switch ((y + seed) % 5) {
            case 0:
                for (size_t i = 0; i < stride; ++i) row[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
                break;
            case 1: std::memset(row, int(y & 0xff), stride); break;
            case 2:
                for (size_t i = 0; i < stride; ++i) row[i] = uint8_t("\x02\x07\x07\x00\x41"[i % (1 + y % 5)]);
                break;
            default:
                if (y > 0) std::memcpy(row, row - stride, stride);
                break;
        }
    }
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw, int level, int strategy) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&s, uLong(raw.size())) + 64);
    s.next_in = const_cast<Bytef*>(raw.data());
    s.avail_in = uInt(raw.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// zlib's reading of a raw stream: its bytes, or false when it fails or the
// stream does not end.
bool zlibInflate(const std::vector<uint8_t>& packed, size_t most, std::vector<uint8_t>& out) {
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return false;
    out.assign(most + 1, 0);
    s.next_in = const_cast<Bytef*>(packed.data());
    s.avail_in = uInt(packed.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    int result = ::inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    return result == Z_STREAM_END;
}

// Ours, the rows gathered in order; false when it fails.
bool rowsInflate(const std::vector<uint8_t>& packed, size_t stride, uint32_t rows, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t expected = 0;
    bool inOrder = true;
    bool ok = inflate::inflateRows(packed.data(), packed.size(), stride, rows,
                                   [&](const uint8_t* first, uint32_t from, uint32_t count) {
                                       inOrder = inOrder && from == expected && count > 0;
                                       expected = from + count;
                                       out.insert(out.end(), first, first + size_t(count) * stride);
                                       return true;
                                   });
    EXPECT_TRUE(inOrder);
    return ok;
}

TEST(Inflate, EveryKindOfStreamGivesZlibsRows) {
    struct Compression {
        const char* name;
        int level, strategy;
    };
    const Compression compressions[] = {{"stored", 0, Z_DEFAULT_STRATEGY}, {"fastest", 1, Z_DEFAULT_STRATEGY},
                                        {"default", 6, Z_DEFAULT_STRATEGY}, {"best", 9, Z_DEFAULT_STRATEGY},
                                        {"fixed codes", 6, Z_FIXED},        {"codes only", 6, Z_HUFFMAN_ONLY},
                                        {"runs", 6, Z_RLE}};
    // Rows narrow and wide; pictures far larger than what is held at once.
    const std::pair<size_t, uint32_t> shapes[] = {{1, 1}, {2, 7}, {13, 40}, {161, 97}, {2401, 300}, {40001, 23}};
    for (const Compression& c : compressions)
        for (auto [stride, rows] : shapes) {
            SCOPED_TRACE(std::string(c.name) + ", rows of " + std::to_string(stride) + " x " + std::to_string(rows));
            const std::vector<uint8_t> raw = rowsOf(stride, rows, uint32_t(stride + rows));
            const std::vector<uint8_t> packed = deflated(raw, c.level, c.strategy);
            std::vector<uint8_t> ours;
            ASSERT_TRUE(rowsInflate(packed, stride, rows, ours));
            EXPECT_TRUE(ours == raw);
            // The same stream read as more or fewer rows is refused.
            EXPECT_FALSE(rowsInflate(packed, stride, rows + 1, ours));
            if (rows > 1) EXPECT_FALSE(rowsInflate(packed, stride, rows - 1, ours));
        }
}

TEST(Inflate, DamagedStreamsGetZlibsVerdict) {
    const size_t stride = 97;
    const uint32_t rows = 61;
    const std::vector<uint8_t> raw = rowsOf(stride, rows, 7);
    for (int level : {0, 1, 9}) {
        const std::vector<uint8_t> packed = deflated(raw, level, Z_DEFAULT_STRATEGY);
        uint32_t seed = 99;
        for (int trial = 0; trial < 600; ++trial) {
            std::vector<uint8_t> broken = packed;
            if (trial % 3 == 0) {
                broken.resize(size_t(trial) * broken.size() / 600);  // cut short
            } else {
                for (int flips = 0; flips <= trial % 4; ++flips) {
                    seed = seed * 1103515245u + 12345u;
                    broken[(seed >> 8) % broken.size()] ^= uint8_t(1u << (seed >> 28 & 7));
                }
            }
            std::vector<uint8_t> theirs, ours;
            const bool zlibOk = zlibInflate(broken, raw.size(), theirs) && theirs.size() == raw.size();
            const bool oursOk = rowsInflate(broken, stride, rows, ours);
            ASSERT_EQ(oursOk, zlibOk) << "level " << level << ", trial " << trial;
            if (oursOk) {
                EXPECT_TRUE(ours == theirs) << "level " << level << ", trial " << trial;
            }
        }
    }
}

TEST(Inflate, TheSinkStopsIt) {
    const std::vector<uint8_t> raw = rowsOf(64, 200, 3);
    const std::vector<uint8_t> packed = deflated(raw, 6, Z_DEFAULT_STRATEGY);
    int calls = 0;
    EXPECT_FALSE(inflate::inflateRows(packed.data(), packed.size(), 64, 200, [&](const uint8_t*, uint32_t, uint32_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

}  // namespace
