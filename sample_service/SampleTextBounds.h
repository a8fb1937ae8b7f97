#pragma once
// The bounds of what a client sends: one table gives every text parameter of
// every command its bound (by parameter name, the same in every command), and
// one check applies it to a command before any handler sees it. Positions are
// checked here too: a latitude within ±90 and a longitude within ±180 degrees
// (in millionths, as the client's position records carry them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "loopback/command_server.h"

struct NRCommandEntry;

namespace sample {

// How a bound is counted.
enum class TextMeasure : std::uint8_t {
  Bytes,         // bytes of the text, or of the buffer
  EditorWeight,  // as the client's editors count: ASCII 1, the basic plane 2, beyond 4 (bytes when not UTF-8)
  Entries,       // a map: bytes of its keys and values together
  Own,           // bounded by its command against a setting (reports, uploads, reported texts)
};

struct TextBound {
  std::string_view name;   // the parameter ("GpsInf.address": a field of every such record)
  std::string_view label;  // what the refusal calls it
  std::size_t limit;
  TextMeasure measure;
};

// Every bound, by parameter name.
std::span<const TextBound> textBounds();
// The bound of a parameter, or null for a name the table does not hold.
const TextBound* textBoundOf(std::string_view name);

// The bound of a list of ids a command takes: each command's own, as what it
// is for lets the client send (a page it shows, the rows a user ticks), so
// that no request holds the store for long reading or writing them.
struct ListBound {
  std::string_view command;
  std::string_view name;
  std::size_t limit;
  std::string_view refusal;  // what the refusal says, before the bound
};

// Every bound of a list of ids, by command and parameter.
std::span<const ListBound> listBounds();
// The bound of a command's list parameter, or null when the table holds none.
const ListBound* listBoundOf(std::string_view command, std::string_view name);

// Whether a position (millionths of a degree) lies on the globe.
inline bool onGlobe(std::int64_t latitude, std::int64_t longitude) {
  return latitude >= -90000000 && latitude <= 90000000 && longitude >= -180000000 && longitude <= 180000000;
}

struct FieldRefusal {
  std::int32_t ret;
  std::string text;
};

// The first parameter of the command's request that passes its bound (a
// text, a field of a position or share record, a map, a list of ids: "ret"
// -413 and nothing done), or a position off the
// globe; nothing when every parameter fits. The texts of posts, comments and
// private messages ("content") are bounded by `maxContentBytes`.
std::optional<FieldRefusal> refusedField(const NRCommandEntry& entry, const nrloop::CommandAttrs& body,
                                         std::size_t maxContentBytes);

// The bounds of the parameters each command bounds against a setting of the
// service (TextMeasure::Own), in bytes.
struct OwnBounds {
  std::size_t content = 0;  // a post's text
  std::size_t picture = 0;  // an uploaded picture
  std::size_t audio = 0;    // a voice clip
  std::size_t inform = 0;   // a reported text
  std::size_t report = 0;   // a report (its whole record, for a statistics report)
};

// The most bytes a body of the command can hold with every parameter it
// declares within its bound, with room for their names, types and framing:
// a longer body passes a bound, holds parameters the command does not take
// or bytes after its attribute map, whatever it holds, and is refused
// without being read. Nothing when a parameter's kind has no bound here.
std::optional<std::size_t> bodyBound(const NRCommandEntry& entry, const OwnBounds& own);

}  // namespace sample
