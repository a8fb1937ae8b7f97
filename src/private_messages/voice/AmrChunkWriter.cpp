/*
 * Gathers encoded frames in chunk_, writes it out once it has grown past kWriteAbove, and leaves
 * the rest to finish(), which writes, flushes and passes it to the callback.
 */
#include "private_messages/voice/AmrChunkWriter.h"

bool AmrChunkWriter::add(const std::uint8_t* frame, std::size_t size) {
  bool ok = true;
  // Tested before the append, so the newest frame stays in chunk_ until a later call.
  if (chunk_.size() > kWriteAbove) {
    ok = std::fwrite(chunk_.data(), 1, chunk_.size(), file_) == chunk_.size();
    chunk_.clear();
  }
  chunk_.insert(chunk_.end(), frame, frame + size);
  return ok;
}

bool AmrChunkWriter::finish(const PttBufferCallback& callback) {
  bool ok = chunk_.empty() || std::fwrite(chunk_.data(), 1, chunk_.size(), file_) == chunk_.size();
  ok = std::fflush(file_) == 0 && ok;
  if (callback) callback(chunk_);
  chunk_.clear();
  return ok;
}
