/*
 * Picks the reduced size, then averages rows into it with integer weights. Two Axis tables say how
 * each source column and row divides among output cells. For each pass, beginPass computes the
 * coverage, addRow averages a row across and adds it to two running output rows, and flushRow
 * merges each finished row into the output. endPass flushes what is left and records the coverage,
 * which later passes use to weigh the pixels already written.
 */
#include "BoxReduce.h"

#include <algorithm>
#include <cmath>

namespace pf::gfx::reduce {

PixelSize reducedPixelSize(int width, int height, const ImageDecodeLimits& limits) {
  const std::int64_t maxShort = std::max(1, limits.maxShortSide);
  const std::int64_t maxPixels = std::max<std::int64_t>(1, limits.maxPixels);
  std::int64_t w = width, h = height;
  if (std::min(w, h) <= maxShort && w * h <= maxPixels) return {width, height};
  // The shorter side sets the first scale and the pixel count may lower it further. With maxShort
  // 1500 and ample maxPixels, 4000 x 3000 scales by 0.5 to 2000 x 1500.
  double scale = std::min(1.0, static_cast<double>(maxShort) / static_cast<double>(std::min(w, h)));
  scale = std::min(scale, std::sqrt(static_cast<double>(maxPixels) / (static_cast<double>(w) * static_cast<double>(h))));
  w = std::clamp<std::int64_t>(std::llround(static_cast<double>(width) * scale), 1, width);
  h = std::clamp<std::int64_t>(std::llround(static_cast<double>(height) * scale), 1, height);
  // Rounding may leave a pixel or a row too many.
  while (w * h > maxPixels || std::min(w, h) > maxShort) {
    if (w >= h && w > 1) {
      --w;
    } else if (h > 1) {
      --h;
    } else {
      break;
    }
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

// With 5 source pixels on 2 cells, pixel 2 starts at 4 and the boundary is at 5, so it gives 1 to
// cell 0 and 1 to cell 1. Since cells <= source, a pixel reaches two cells at most, and the last
// pixel ends exactly on the last boundary, so nothing is written past the final cell.
Axis::Axis(int source, int cells) : source_(source), cells_(cells) {
  first_.resize(static_cast<std::size_t>(source));
  inFirst_.resize(static_cast<std::size_t>(source));
  for (int x = 0; x < source; ++x) {
    const std::int64_t start = static_cast<std::int64_t>(x) * cells;
    const std::int64_t cell = start / source;
    const std::int64_t boundary = (cell + 1) * source;
    first_[static_cast<std::size_t>(x)] = static_cast<int>(cell);
    inFirst_[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(std::min(start + cells, boundary) - start);
  }
}

std::vector<std::uint32_t> Axis::coverage(int begin, int end, int step) const {
  std::vector<std::uint32_t> weights(static_cast<std::size_t>(cells_), 0);
  for (int x = std::max(begin, 0); x < std::min(end, source_); x += step) {
    weights[static_cast<std::size_t>(first(x))] += inFirst(x);
    if (inNext(x) > 0) weights[static_cast<std::size_t>(first(x)) + 1] += inNext(x);
  }
  return weights;
}

RowReducer::RowReducer(int srcWidth, int srcHeight, int dstWidth, int dstHeight, std::uint32_t* out)
    : ax_(srcWidth, dstWidth),
      ay_(srcHeight, dstHeight),
      out_(out),
      row_(static_cast<std::size_t>(dstWidth) * 4),
      acc_(static_cast<std::size_t>(dstWidth) * 8) {}

void RowReducer::beginPass(int x0, int dx, int y0, int dy) {
  pass_.columns = ax_.coverage(x0, ax_.source(), dx);
  pass_.rows = ay_.coverage(y0, ay_.source(), dy);
  x0_ = x0;
  dx_ = dx;
  // Rounded up so a partial last step counts: width 10, x0 4 and dx 8 give 13 / 8 = 1 column.
  count_ = x0 < ax_.source() ? (ax_.source() - x0 + dx - 1) / dx : 0;
  base_ = 0;
  std::fill(acc_.begin(), acc_.end(), 0);
}

void RowReducer::addRow(int y, const std::uint32_t* pixels) {
  std::fill(row_.begin(), row_.end(), 0);
  for (int k = 0; k < count_; ++k) {
    const int x = x0_ + k * dx_;
    const std::uint32_t p = pixels[k];
    const std::uint32_t ch[4] = {p >> 24, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
    // A cell's weights add up to at most the source width, so its sums stay within width * 255,
    // which fits 32 bits up to a width of 16,843,009.
    ax_.spread(x, ch, row_.data());
  }
  // Rows come top to bottom, so output rows above this one can gain nothing more. Flushing them
  // makes base_ equal to first, which is where addRowSums assumes acc_ starts.
  const int first = ay_.first(y);
  while (base_ < first) flushRow();
  addRowSums(ay_, y, row_, 0, row_.size(), acc_);
}

void RowReducer::flushRow() {
  const int j = base_;
  const int width = ax_.cells();
  const std::size_t n = row_.size();
  // The weights come from the pass's lattice, not from the rows received, so a row never fed
  // counts as zeros in the average.
  const std::uint64_t rowWeight = j < ay_.cells() ? pass_.rows[static_cast<std::size_t>(j)] : 0;
  for (int i = 0; rowWeight > 0 && i < width; ++i) {
    const std::uint64_t weight = rowWeight * pass_.columns[static_cast<std::size_t>(i)];
    if (weight == 0) continue;
    std::uint64_t before = 0;  // the weight earlier passes gave this pixel
    for (const Pass& p : done_)
      before += static_cast<std::uint64_t>(p.rows[static_cast<std::size_t>(j)]) * p.columns[static_cast<std::size_t>(i)];
    std::uint32_t& word = out_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)];
    const std::uint64_t total = before + weight;
    std::uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
      const int shift = 24 - 8 * c;
      const std::uint64_t old = (word >> shift) & 0xff;
      // Old value 100 with weight 3 and a new sum of 200 with weight 1 give (200 + 300 + 2) / 4 =
      // 125. In the first pass before is 0, so the buffer's initial contents drop out.
      const std::uint64_t sum = acc_[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(c)] + old * before;
      const std::uint64_t v = std::min<std::uint64_t>((sum + total / 2) / total, 255);
      result |= static_cast<std::uint32_t>(v) << shift;
    }
    word = result;
  }
  // The second row becomes the oldest, and its old place is cleared for the row after it.
  std::copy(acc_.begin() + static_cast<std::ptrdiff_t>(n), acc_.end(), acc_.begin());
  std::fill(acc_.begin() + static_cast<std::ptrdiff_t>(n), acc_.end(), 0);
  ++base_;
}

void RowReducer::endPass() {
  while (base_ < ay_.cells()) flushRow();
  // Recorded only after the last flush, or the pass would count its own weight as earlier
  // coverage.
  done_.push_back(std::move(pass_));
  pass_ = {};
}

}  // namespace pf::gfx::reduce
