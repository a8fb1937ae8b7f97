// Inflating compressed answers (zlib or gzip framing).
//
// The output buffer starts at one and a half times the input and grows by
// half the input, at least 1 KiB, each time it is full. Inflation fails when
// the output would pass the caller's limit (never above kMaxInflatedLength),
// when the data is damaged, when the input ends before the end of the stream
// and when a round makes no progress, so neither a truncated answer nor a
// small bomb is taken for a good one and the loop always ends.

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "foundation/NRError.h"
#include "foundation/NRUtils.h"

namespace {

constexpr int kWindowBitsAutoHeader = 15 + 32;  // zlib or gzip header, detected
constexpr std::size_t kMinGrowth = 1024;

void report(NRError* error, int code, std::string description) {
  if (!error) return;
  error->domain = "NRUtils";
  error->code = code;
  error->description = std::move(description);
}

}  // namespace

std::optional<pf::core::Bytes> NRUtils::uncompressBytes(const void* bytes, std::size_t length,
                                                        NRError* error, std::size_t maxLength) {
  if (length == 0) return std::nullopt;
  if (!bytes) {
    report(error, 0, "no input bytes");
    return std::nullopt;
  }
  const std::size_t limit = std::min(maxLength, kMaxInflatedLength);
  // The buffer may hold one byte beyond the limit: producing it proves the
  // content is too long.
  const std::size_t capacityCap = limit + 1;
  const std::size_t growth = std::max(length / 2, kMinGrowth);

  z_stream stream{};
  const int initResult = inflateInit2(&stream, kWindowBitsAutoHeader);
  if (initResult != Z_OK) {
    report(error, initResult, "the inflate stream cannot be started");
    return std::nullopt;
  }

  const auto* input = static_cast<const Bytef*>(bytes);
  std::size_t inputLeft = length;  // not yet handed to the stream
  auto feed = [&] {
    if (stream.avail_in != 0 || inputLeft == 0) return;
    const std::size_t chunk = std::min<std::size_t>(inputLeft, UINT_MAX);
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(chunk);
    input += chunk;
    inputLeft -= chunk;
  };

  pf::core::Bytes out(std::min(length + length / 2, capacityCap));
  std::size_t produced = 0;
  const char* failure = nullptr;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= capacityCap) {
        failure = "the content is longer than allowed";
        break;
      }
      out.resize(std::min(out.size() + growth, capacityCap));
    }
    feed();
    const std::size_t room = std::min<std::size_t>(out.size() - produced, UINT_MAX);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const uInt inBefore = stream.avail_in;

    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const std::size_t wrote = room - stream.avail_out;
    produced += wrote;

    if (produced > limit) {
      failure = "the content is longer than allowed";
      break;
    }
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      failure = stream.msg ? stream.msg : "the compressed data is damaged";
      break;
    }
    const bool inputDone = stream.avail_in == 0 && inputLeft == 0;
    if (inputDone && stream.avail_out != 0) {
      failure = "the compressed data ends before the end of the stream";
      break;
    }
    if (wrote == 0 && stream.avail_in == inBefore && stream.avail_out != 0) {
      failure = "inflating makes no progress";
      break;
    }
  }

  const int endResult = inflateEnd(&stream);
  if (failure) {
    report(error, 0, failure);
    return std::nullopt;
  }
  if (endResult != Z_OK) {
    report(error, 0, "the inflate stream cannot be ended");
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}
