/*
 * Turns log text into one printable line and hands it to the installed sink, or to stderr when
 * there is none. sdkLog escapes first, then copies the shared sink pointer under the mutex and
 * calls it after unlocking. setLogSink swaps the same slot under the same mutex.
 */
#include "location_sdk/SdkLog.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <mutex>

namespace zlbs {

namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<LogSink>& sinkSlot() {
  static std::shared_ptr<LogSink> slot;
  return slot;
}

// Length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t utf8Length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // The least code point for each length refuses overlong forms: E0 80 80 decodes to 0, below the
  // 0x800 that three bytes require.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls
  return n;
}

}  // namespace

std::string escapeForLog(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (std::size_t n = utf8Length(text, i)) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    switch (c) {
      // Doubling the backslash keeps a backslash followed by n in the text distinct from an
      // escaped line feed.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        break;
    }
    // Only one byte is consumed, so a refused sequence is escaped byte by byte: C2 85 comes out as
    // \xC2\x85.
    ++i;
  }
  return out;
}

void sdkLog(std::string_view raw) {
  const std::string escaped = escapeForLog(raw);
  const std::string_view line = escaped;
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard<std::mutex> g(sinkMutex());
    // The copy keeps the sink alive if setLogSink replaces it meanwhile, and calling it unlocked
    // lets a sink log or replace itself without deadlock.
    sink = sinkSlot();
  }
  if (sink && *sink) {
    (*sink)(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> g(sinkMutex());
  LogSink previous = sinkSlot() ? *sinkSlot() : LogSink();
  // An empty function is stored as null, which sends later lines to stderr.
  sinkSlot() = sink ? std::make_shared<LogSink>(std::move(sink)) : nullptr;
  return previous;
}

}  // namespace zlbs
