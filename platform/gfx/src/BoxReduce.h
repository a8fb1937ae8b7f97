#pragma once
// Decoding a picture smaller than it is stored, a row at a time: every
// pixel of the smaller picture is the average of the stored pixels its area
// covers (a box filter with fractional edges), computed as the rows arrive,
// so that the stored picture is never held whole.

#include <cstdint>
#include <vector>

#include "pf/gfx/ImageCodec.h"

namespace pf::gfx::reduce {

struct PixelSize {
  int width = 0;
  int height = 0;
};
// The size a width x height picture is decoded at within the limits: its
// shorter side at most maxShortSide and its pixels at most maxPixels, the
// proportions kept as closely as whole pixels allow; never larger than the
// picture, never below one pixel a side.
PixelSize reducedPixelSize(int width, int height, const ImageDecodeLimits& limits);

// One direction: `source` pixels onto `cells` (cells <= source). Measured in
// 1/cells of a source pixel, cell i spans [i * source, (i + 1) * source) and
// pixel x spans [x * cells, (x + 1) * cells): the pixel lies in cell first(x)
// with weight inFirst(x) and in the next cell with the rest of `cells`. The
// weights in one cell add up to `source`.
class Axis {
 public:
  Axis(int source, int cells);
  int source() const { return source_; }
  int cells() const { return cells_; }
  int first(int x) const { return first_[static_cast<std::size_t>(x)]; }
  std::uint32_t inFirst(int x) const { return inFirst_[static_cast<std::size_t>(x)]; }
  std::uint32_t inNext(int x) const { return static_cast<std::uint32_t>(cells_) - inFirst(x); }
  // The weight of the source span [begin, end) in every cell (cells() entries).
  std::vector<std::uint32_t> coverage(int begin, int end, int step = 1) const;
  // Adds pixel x's four channels, weighted, to the sums of the cells it
  // lies in (`sums` holds 4 words a cell).
  void spread(int x, const std::uint32_t (&channels)[4], std::uint32_t* sums) const {
    std::uint32_t* cell = sums + static_cast<std::size_t>(first(x)) * 4;
    const std::uint32_t w0 = inFirst(x), w1 = inNext(x);
    for (int c = 0; c < 4; ++c) cell[c] += w0 * channels[c];
    if (w1 > 0)
      for (int c = 0; c < 4; ++c) cell[4 + c] += w1 * channels[c];
  }

 private:
  int source_, cells_;
  std::vector<int> first_;
  std::vector<std::uint32_t> inFirst_;
};

// Adds words [from, to) of a row of sums (a source row averaged across) to
// the two output rows being summed in `acc` (row.size() words each), weighted
// by how much source row y lies in each: the first output row with y's weight
// in `down.first(y)`, the second with the rest.
inline void addRowSums(const Axis& down, int y, const std::vector<std::uint32_t>& row, std::size_t from, std::size_t to,
                       std::vector<std::uint64_t>& acc) {
  const std::uint64_t w0 = down.inFirst(y), w1 = down.inNext(y);
  const std::size_t n = row.size();
  for (std::size_t i = from; i < to; ++i) acc[i] += w0 * row[i];
  if (w1 > 0)
    for (std::size_t i = from; i < to; ++i) acc[n + i] += w1 * row[i];
}

// Averages the premultiplied pixels of a picture, fed row by row, into a
// smaller one. The rows may come in passes (interlaced files): a pass is a
// lattice of columns x0, x0 + dx, ... and rows y0, y0 + dy, ...; its rows
// come top to bottom. Each pass's average is merged into what earlier passes
// left in proportion to the pixels each covered, so the result is the
// average of all pixels (to within rounding once per pass). Memory: the
// output and a few rows of the output's width.
class RowReducer {
 public:
  // `out` holds dstWidth x dstHeight words and is written as rows complete.
  RowReducer(int srcWidth, int srcHeight, int dstWidth, int dstHeight, std::uint32_t* out);

  void beginPass(int x0, int dx, int y0, int dy);
  // The pass's pixels of source row y (as many as the pass has columns).
  void addRow(int y, const std::uint32_t* pixels);
  void endPass();

 private:
  struct Pass {
    std::vector<std::uint32_t> columns;  // weight of the pass's columns in each output column
    std::vector<std::uint32_t> rows;     // weight of the pass's rows in each output row
  };
  void flushRow();  // merges the oldest accumulated output row and moves on

  Axis ax_, ay_;
  std::uint32_t* out_;
  std::vector<Pass> done_;
  Pass pass_;
  int x0_ = 0, dx_ = 1, count_ = 0;  // the current pass's columns
  int base_ = 0;                     // the output row acc_[0] holds
  std::vector<std::uint32_t> row_;   // one source row, averaged across: 4 channels an output column
  std::vector<std::uint64_t> acc_;   // two output rows being summed: 4 channels a column each
};

}  // namespace pf::gfx::reduce
