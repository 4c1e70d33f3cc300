// Inflating a deflate stream of fixed-size rows, handing the rows over as
// they are made: only a window of the stream's output is ever held, so a
// large picture needs no buffer of its whole size, and each row is read
// again while it is still in the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace eng::inflate {

// Called with `count` (at least one) whole rows in a row, `stride` bytes
// apart from `rows`, the first of them row `first`; the bytes stay valid
// only for the call. False stops the inflating (and it fails).
using RowSink = std::function<bool(const uint8_t* rows, uint32_t first, uint32_t count)>;

// Inflates raw deflate `data` into `rowCount` rows of `stride` bytes,
// handed to `sink` in order. False when the stream is damaged, makes more
// or fewer bytes than the rows hold, or the sink says stop; rows handed
// over before a damage is found are then worthless.
bool inflateRows(const uint8_t* data, size_t size, size_t stride, uint32_t rowCount, const RowSink& sink);

}  // namespace eng::inflate
