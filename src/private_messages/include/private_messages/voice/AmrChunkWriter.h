#pragma once
// Writes encoded frames to a clip file through a 4096-byte chunk: before a
// frame is added, a chunk holding more than 3776 bytes is written out and
// emptied. finish() writes the rest, flushes the file and hands the rest to
// the buffer callback, which so receives what was written since the last
// intermediate write.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "private_messages/voice/PttCallbacks.h"

class AmrChunkWriter {
 public:
  static constexpr std::size_t kChunkBytes = 4096;
  static constexpr std::size_t kWriteAbove = 3776;

  explicit AmrChunkWriter(std::FILE* file) : file_(file) { chunk_.reserve(kChunkBytes); }
  // False when a write to the file failed.
  bool add(const std::uint8_t* frame, std::size_t size);
  bool finish(const PttBufferCallback& callback);

 private:
  std::FILE* file_;
  std::vector<std::uint8_t> chunk_;
};
