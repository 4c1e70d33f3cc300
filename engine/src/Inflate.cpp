#include "engine/Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng::inflate {

namespace {

// How far back a match may reach.
constexpr size_t kWindow = 32768;
// Output made between two hand-overs: large enough that moving the window
// back to the front of the buffer costs little, small enough to stay in
// the cache.
constexpr size_t kRun = 256 * 1024;
// The longest match, and what a match's copy may write past its end (it
// copies whole words).
constexpr size_t kLongestMatch = 258;
constexpr size_t kCopySlack = 32;

constexpr int kMaxCodeLength = 15;
// Codes up to this long are found with one look-up; longer ones in a
// second table under their first bits.
constexpr int kLitLenBits = 10;
constexpr int kDistanceBits = 8;
constexpr int kPrecodeBits = 7;

// A table entry: the bits the code takes (for a pointer to a second table,
// none: the entry found there gives the whole length), what it stands for,
// its extra bits and a value (literal byte, base length or distance, or
// where the second table starts).
enum Kind : uint32_t { kLiteral, kLength, kEnd, kSubtable, kInvalid };
constexpr uint32_t entry(uint32_t bits, Kind kind, uint32_t extra, uint32_t value) {
    return bits | uint32_t(kind) << 5 | extra << 8 | value << 16;
}
inline uint32_t bitsOf(uint32_t e) { return e & 0x1f; }
inline Kind kindOf(uint32_t e) { return Kind(e >> 5 & 0x7); }
inline uint32_t extraOf(uint32_t e) { return e >> 8 & 0x1f; }
inline uint32_t valueOf(uint32_t e) { return e >> 16; }
constexpr uint32_t kInvalidEntry = entry(0, kInvalid, 0, 0);

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class Alphabet { kLitLen, kDistance, kPrecode };

// The entry a symbol of each alphabet decodes to, given its code's length.
uint32_t symbolEntry(Alphabet alphabet, uint32_t symbol, uint32_t bits) {
    switch (alphabet) {
        case Alphabet::kLitLen:
            if (symbol < 256) return entry(bits, kLiteral, 0, symbol);
            if (symbol == 256) return entry(bits, kEnd, 0, 0);
            if (symbol < 286) return entry(bits, kLength, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
            return entry(bits, kInvalid, 0, 0);
        case Alphabet::kDistance:
            if (symbol < 30) return entry(bits, kLength, kDistanceExtra[symbol], kDistanceBase[symbol]);
            return entry(bits, kInvalid, 0, 0);
        case Alphabet::kPrecode: return entry(bits, kLiteral, 0, symbol);
    }
    return kInvalidEntry;
}

// The low `bits` bits of `code` in the opposite order (codes are stored
// first bit first, the tables look them up by the bits as read).
uint32_t reversed(uint32_t code, int bits) {
    static const auto kBytes = [] {
        std::array<uint8_t, 256> t{};
        for (uint32_t b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b >> i & 1) t[b] |= uint8_t(0x80 >> i);
        return t;
    }();
    return (uint32_t(kBytes[code & 0xff]) << 8 | kBytes[code >> 8 & 0xff]) >> (16 - bits);
}

// A canonical Huffman code's decoding table: `rootBits` bits look up the
// first table; codes longer than that point to second tables of
// (longest - rootBits) bits. `Capacity` entries: the root and, at worst, a
// second table under every root entry.
template <size_t Capacity>
class Table {
public:
    // False for lengths that make no code: too many codes of a length, or
    // too few to fill the code (allowed only for one code of one bit, or,
    // for distances, none at all).
    bool build(const uint8_t* lengths, uint32_t count, int rootBits, Alphabet alphabet) {
        rootBits_ = rootBits;
        uint32_t perLength[kMaxCodeLength + 1] = {};
        for (uint32_t s = 0; s < count; ++s) ++perLength[lengths[s]];
        perLength[0] = 0;
        int longest = 0;
        int left = 1;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            left = left * 2 - int(perLength[len]);
            if (left < 0) return false;
            if (perLength[len]) longest = len;
        }
        const size_t root = size_t(1) << rootBits;
        if (root > Capacity || (longest > rootBits && root + (size_t(1) << kMaxCodeLength) > Capacity)) return false;
        std::fill(entries_, entries_ + root, kInvalidEntry);
        used_ = root;
        if (longest == 0) return alphabet == Alphabet::kDistance;  // no code: any use fails
        // (zlib's rule: the code-length code must be complete.)
        if (left > 0 && (longest != 1 || alphabet == Alphabet::kPrecode)) return false;
        uint32_t next[kMaxCodeLength + 2] = {};
        for (int len = 1, code = 0; len <= kMaxCodeLength; ++len) {
            code = (code + int(perLength[len - 1])) << 1;
            next[len] = uint32_t(code);
        }
        const int subBits = std::max(longest - rootBits, 0);
        for (uint32_t s = 0; s < count; ++s) {
            const int len = lengths[s];
            if (len == 0) continue;
            const uint32_t code = reversed(next[len]++, len);
            const uint32_t e = symbolEntry(alphabet, s, uint32_t(len));
            if (len <= rootBits) {
                for (size_t i = code; i < root; i += size_t(1) << len) entries_[i] = e;
                continue;
            }
            const uint32_t prefix = code & uint32_t(root - 1);
            if (kindOf(entries_[prefix]) != kSubtable) {
                entries_[prefix] = entry(0, kSubtable, uint32_t(subBits), uint32_t(used_));
                std::fill(entries_ + used_, entries_ + used_ + (size_t(1) << subBits), kInvalidEntry);
                used_ += size_t(1) << subBits;
            }
            uint32_t* sub = entries_ + valueOf(entries_[prefix]);
            for (size_t i = code >> rootBits; i < (size_t(1) << subBits); i += size_t(1) << (len - rootBits)) sub[i] = e;
        }
        return true;
    }
    // The entry of the code at the bottom of `bits` (at least the longest
    // code's length of them).
    uint32_t find(uint64_t bits) const {
        uint32_t e = entries_[bits & ((uint64_t(1) << rootBits_) - 1)];
        if (kindOf(e) == kSubtable)
            e = entries_[valueOf(e) + ((bits >> rootBits_) & ((uint64_t(1) << extraOf(e)) - 1))];
        return e;
    }

private:
    int rootBits_ = 0;
    size_t used_ = 0;
    uint32_t entries_[Capacity];
};

// Reads the stream's bits, lowest first, from a 64-bit store kept at least
// 56 bits full. Past the end it reads zeros; more than a store's worth of
// them means the stream ran past its end.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    void refill() {
        if (end_ - at_ >= 8) {
            uint64_t word;
            std::memcpy(&word, at_, 8);
            bits_ |= word << held_;
            at_ += (63 - held_) >> 3;
            held_ |= 56;
            return;
        }
        while (held_ <= 56) {
            uint64_t byte = 0;
            if (at_ < end_) byte = *at_++;
            else ++pastEnd_;
            bits_ |= byte << held_;
            held_ += 8;
        }
    }
    uint64_t peek() const { return bits_; }
    void drop(uint32_t n) {
        bits_ >>= n;
        held_ -= n;
    }
    uint32_t take(uint32_t n) {
        uint32_t v = uint32_t(bits_ & ((uint64_t(1) << n) - 1));
        drop(n);
        return v;
    }
    // Whether any bit taken lay past the end.
    bool overrun() const { return pastEnd_ > 0 && size_t(pastEnd_) * 8 > held_; }
    // To the next whole byte, with the store emptied back into the input:
    // where the bytes of a stored block start; nullptr past the end.
    const uint8_t* alignedBytes() {
        drop(held_ & 7);
        const uint8_t* at = at_ + pastEnd_ - held_ / 8;
        bits_ = 0;
        held_ = 0;
        pastEnd_ = 0;
        if (at > end_) return nullptr;
        at_ = at;
        return at;
    }
    void skipTo(const uint8_t* at) { at_ = at; }
    const uint8_t* end() const { return end_; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    uint64_t bits_ = 0;
    uint32_t held_ = 0;
    uint32_t pastEnd_ = 0;
};

// The output: a buffer holding the window the matches reach into and the
// rows not yet handed over.
class Output {
public:
    // `buffer` holds `bufferSize(stride, rowCount)` bytes.
    Output(uint8_t* buffer, size_t stride, uint32_t rowCount, const RowSink& sink)
        : stride_(stride), rowCount_(rowCount), total_(stride * rowCount), sink_(sink), buffer_(buffer) {
        at_ = buffer_;
        markHandOver();
    }
    static size_t bufferSize(size_t stride, uint32_t rowCount) {
        return std::min(kWindow + stride + kRun, stride * rowCount) + kLongestMatch + kCopySlack;
    }
    uint8_t* at_;
    uint8_t* handOverAt_;
    // Where the bytes held start: a match may reach back to here.
    const uint8_t* start() const { return buffer_; }
    // Bytes made so far.
    size_t made() const { return movedOut_ + size_t(at_ - buffer_); }
    size_t total() const { return total_; }

    // Hands over the whole rows made and moves what must be kept to the
    // front of the buffer.
    bool handOver() {
        const size_t made = this->made();
        const uint32_t done = uint32_t(std::min<size_t>(made / stride_, rowCount_));
        if (done > handed_) {
            const uint8_t* first = buffer_ + (size_t(handed_) * stride_ - movedOut_);
            if (!sink_(first, handed_, done - handed_)) return false;
            handed_ = done;
        }
        const size_t keepFrom = std::min(std::max<size_t>(made, kWindow) - kWindow, size_t(handed_) * stride_);
        const size_t shift = keepFrom - movedOut_;
        if (shift) {
            std::memmove(buffer_, buffer_ + shift, size_t(at_ - buffer_) - shift);
            at_ -= shift;
            movedOut_ = keepFrom;
            markHandOver();
        }
        return true;
    }
    bool allHanded() const { return handed_ == rowCount_; }

private:
    // Where the next hand-over falls: once the run is made, or where the
    // last byte of the rows is.
    void markHandOver() { handOverAt_ = buffer_ + (std::min(movedOut_ + kWindow + stride_ + kRun, total_) - movedOut_); }

    size_t stride_;
    uint32_t rowCount_;
    size_t total_;
    const RowSink& sink_;
    uint8_t* buffer_;
    size_t movedOut_ = 0;   // bytes dropped off the buffer's front
    uint32_t handed_ = 0;   // rows handed over
};

// Copies a match of `length` bytes from `distance` back, in whole words
// (up to `kCopySlack` bytes past its end are written too).
inline void copyMatch(uint8_t* to, size_t distance, size_t length) {
    const uint8_t* from = to - distance;
    uint8_t* const end = to + length;
    if (distance >= 16) {
        do {
            std::memcpy(to, from, 16);
            to += 16;
            from += 16;
        } while (to < end);
        return;
    }
    if (distance == 1) {
        // A run of one byte (most of a clear row).
        const uint64_t run = uint64_t(*from) * 0x0101010101010101ull;
        for (; to < end; to += 8) std::memcpy(to, &run, 8);
        return;
    }
    // A short distance repeats a pattern: the first bytes one by one, then
    // words from as far back as a whole number of patterns reaches 8 bytes.
    const size_t period = distance * ((8 + distance - 1) / distance);
    size_t i = 0;
    for (; i < std::min(period, length); ++i) to[i] = from[i];
    for (; i < length; i += 8) std::memcpy(to + i, to + i - period, 8);
}

using LitLenTable = Table<(1u << kLitLenBits) + (1u << kMaxCodeLength)>;
using DistanceTable = Table<(1u << kDistanceBits) + (1u << kMaxCodeLength)>;

bool readDynamicTables(Bits& in, LitLenTable& litLen, DistanceTable& distance) {
    static constexpr uint8_t kPrecodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    in.refill();
    const uint32_t litLenCount = in.take(5) + 257, distanceCount = in.take(5) + 1, precodeCount = in.take(4) + 4;
    if (litLenCount > 286 || distanceCount > 30) return false;
    uint8_t precodeLengths[19] = {};
    for (uint32_t i = 0; i < precodeCount; ++i) {
        in.refill();
        precodeLengths[kPrecodeOrder[i]] = uint8_t(in.take(3));
    }
    Table<1u << kPrecodeBits> precode;
    if (!precode.build(precodeLengths, 19, kPrecodeBits, Alphabet::kPrecode)) return false;
    uint8_t lengths[286 + 30] = {};
    for (uint32_t i = 0; i < litLenCount + distanceCount;) {
        in.refill();
        const uint32_t e = precode.find(in.peek());
        if (kindOf(e) != kLiteral) return false;
        in.drop(bitsOf(e));
        const uint32_t symbol = valueOf(e);
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (symbol == 17) {
            repeat = 3 + in.take(3);
        } else {
            repeat = 11 + in.take(7);
        }
        if (i + repeat > litLenCount + distanceCount) return false;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    if (in.overrun() || lengths[256] == 0) return false;
    return litLen.build(lengths, litLenCount, kLitLenBits, Alphabet::kLitLen) &&
           distance.build(lengths + litLenCount, distanceCount, kDistanceBits, Alphabet::kDistance);
}

void fixedTables(LitLenTable& litLen, DistanceTable& distance) {
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, uint8_t(8));
    std::fill(lengths + 144, lengths + 256, uint8_t(9));
    std::fill(lengths + 256, lengths + 280, uint8_t(7));
    std::fill(lengths + 280, lengths + 288, uint8_t(8));
    litLen.build(lengths, 288, kLitLenBits, Alphabet::kLitLen);
    uint8_t distances[32];
    std::fill(distances, distances + 32, uint8_t(5));
    distance.build(distances, 32, kDistanceBits, Alphabet::kDistance);
}

// One block's compressed symbols. Up to three literals are taken after
// one refill, and the count of bytes made is checked only at each hand-over
// (before which a block writes at most a match, or three literals, past
// the mark: the buffer has room for that).
bool inflateBlock(Bits& in, const LitLenTable& litLen, const DistanceTable& distance, Output& out) {
    uint8_t* at = out.at_;
    for (;;) {
        if (at >= out.handOverAt_) {
            out.at_ = at;
            if (out.made() > out.total() || !out.handOver()) return false;
            at = out.at_;
            if (at >= out.handOverAt_) {
                // Every byte is made: only the block's end may follow.
                in.refill();
                const uint32_t e = litLen.find(in.peek());
                in.drop(bitsOf(e));
                return kindOf(e) == kEnd && !in.overrun();
            }
        }
        in.refill();
        uint32_t e = litLen.find(in.peek());
        if (kindOf(e) == kLiteral) {
            in.drop(bitsOf(e));
            *at++ = uint8_t(valueOf(e));
            e = litLen.find(in.peek());
            if (kindOf(e) == kLiteral) {
                in.drop(bitsOf(e));
                *at++ = uint8_t(valueOf(e));
                e = litLen.find(in.peek());
                if (kindOf(e) == kLiteral) {
                    in.drop(bitsOf(e));
                    *at++ = uint8_t(valueOf(e));
                    continue;
                }
            }
            in.refill();  // a length and its distance take up to 48 bits
        }
        in.drop(bitsOf(e));
        const Kind kind = kindOf(e);
        if (kind != kLength) {
            out.at_ = at;
            return kind == kEnd && !in.overrun() && out.made() <= out.total();
        }
        const size_t length = valueOf(e) + in.take(extraOf(e));
        e = distance.find(in.peek());
        if (kindOf(e) != kLength) return false;
        in.drop(bitsOf(e));
        const size_t back = valueOf(e) + in.take(extraOf(e));
        if (back > size_t(at - out.start())) return false;
        copyMatch(at, back, length);
        at += length;
    }
}

bool storedBlock(Bits& in, Output& out) {
    const uint8_t* at = in.alignedBytes();
    if (!at || in.end() - at < 4) return false;
    const uint32_t length = uint32_t(at[0]) | uint32_t(at[1]) << 8, check = uint32_t(at[2]) | uint32_t(at[3]) << 8;
    if ((length ^ 0xffff) != check) return false;
    at += 4;
    if (size_t(in.end() - at) < length || out.made() + length > out.total()) return false;
    for (uint32_t done = 0; done < length;) {
        if (out.at_ >= out.handOverAt_ && !out.handOver()) return false;
        const uint32_t n = uint32_t(std::min<size_t>(length - done, size_t(out.handOverAt_ - out.at_) + 1));
        std::memcpy(out.at_, at + done, n);
        out.at_ += n;
        done += n;
    }
    in.skipTo(at + length);
    return true;
}

}  // namespace

bool inflateRows(const uint8_t* data, size_t size, size_t stride, uint32_t rowCount, const RowSink& sink) {
    if (stride == 0 || rowCount == 0) return false;
    if (rowCount > SIZE_MAX / stride) return false;
    // Kept by each thread that inflates, as it needs them again for the
    // next picture.
    thread_local std::unique_ptr<LitLenTable> litLen(new LitLenTable);
    thread_local std::unique_ptr<DistanceTable> distance(new DistanceTable);
    thread_local std::vector<uint8_t> buffer;
    const size_t needed = Output::bufferSize(stride, rowCount);
    if (buffer.size() < needed) buffer.resize(needed);
    Output out(buffer.data(), stride, rowCount, sink);
    Bits in(data, size);
    for (bool last = false; !last;) {
        in.refill();
        last = in.take(1) != 0;
        const uint32_t type = in.take(2);
        bool ok = false;
        if (type == 0) {
            ok = storedBlock(in, out);
        } else if (type == 1) {
            fixedTables(*litLen, *distance);
            ok = inflateBlock(in, *litLen, *distance, out);
        } else if (type == 2) {
            ok = readDynamicTables(in, *litLen, *distance) && inflateBlock(in, *litLen, *distance, out);
        }
        if (!ok || in.overrun()) return false;
    }
    return out.made() == out.total() && out.handOver() && out.allHanded();
}

}  // namespace eng::inflate
