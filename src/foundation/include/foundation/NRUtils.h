#pragma once
// Small shared utilities: display times, distances, colours, rounded
// rectangles, the screen scale, the network type, position validity and the
// inflation of compressed answers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Value.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class BitmapContext;
class Image;
}  // namespace pf::gfx
namespace pf::geo {
class Location;
}  // namespace pf::geo

class NRDataGpsInfo;
struct NRError;

class NRUtils {
 public:
  // Corner bits of drawRoundRect.
  static constexpr int kRoundTopLeft = 1;
  static constexpr int kRoundTopRight = 2;
  static constexpr int kRoundBottomRight = 4;
  static constexpr int kRoundBottomLeft = 8;

  // The most bytes uncompressBytes ever produces (64 MiB): larger output is
  // treated as a failure, so a small hostile answer cannot exhaust memory.
  static constexpr std::size_t kMaxInflatedLength = std::size_t{64} << 20;

  // The display time of a message posted at `time` (seconds since 1970),
  // relative to the clock's now: "just now", seconds, minutes, hours, today,
  // yesterday, the day before, else month and day (with hour and minute when
  // `isDetail`). Calendar days are counted in UTC+8; month, day, hour and
  // minute are those of the local time zone.
  static std::string buildMsgTime(std::int32_t time, bool isDetail);

  // The last-update text of a list header for `date`, relative to now.
  static std::string stringFromDate(pf::core::Date date);

  // A distance text: empty for a negative distance, whole hundreds of metres
  // rounded up to the next hundred up to 900 metres, else tenths of
  // kilometres (at least 1.0).
  static std::string toStringByDistance(std::int32_t distance);

  // The great-circle distance in metres (haversine on a sphere of radius
  // 6378.137 km, single precision); -1 when either location is missing.
  static float distanceFromLocation(const std::shared_ptr<const pf::geo::Location>& from,
                                    const std::shared_ptr<const pf::geo::Location>& to);

  // False for no position and for (0, 0); otherwise whether the latitude
  // lies in -90..90 and the longitude in -180..180 degrees.
  static bool isGpsInfoValid(const std::shared_ptr<const NRDataGpsInfo>& gpsInfo);

  // An opaque colour from 0xRRGGBB; bits above 23 are ignored.
  static pf::gfx::Color colorWithRGB(std::uint32_t rgb);
  // The same with an alpha from 0 to 1.
  static pf::gfx::Color colorWithRGB(std::uint32_t rgb, double alpha);

  // Fills and strokes a rectangle whose corners given by `roundFlag` (the
  // kRound... bits) are rounded with `radius`; the others stay square. The
  // context keeps the colours and line width set here. Nothing for no context.
  static void drawRoundRect(pf::gfx::BitmapContext* context, const pf::gfx::Rect& rect, double radius,
                            int roundFlag, double lineWidth, pf::gfx::Color strokeColor,
                            pf::gfx::Color fillColor);

  // Points to pixels of the main screen. The platform layer has no screen
  // description yet; a headless process draws one pixel per point, so this
  // is 1.0.
  static double getUIScreenScale();

  // Whether the reachability monitor reports a Wi-Fi route.
  static bool isCurrentNetWorkWiFi();

  // The bundle picture of that name (nullptr when there is none). The size
  // only mattered to system versions that redrew the picture; on this
  // platform the picture is returned as the bundle holds it.
  static std::shared_ptr<pf::gfx::Image> currentOSImageName(std::string_view name, pf::gfx::Size size);

  // Inflates a zlib- or gzip-framed buffer (the header is detected). An
  // empty input gives nullopt and leaves `error` untouched. A failure gives
  // nullopt and, when `error` is given, an error of domain "NRUtils": code
  // zlib's return code when the stream cannot be started, 0 when the data is
  // damaged, ends before the stream's end or would inflate beyond
  // `maxLength` bytes (at most kMaxInflatedLength). Pass the announced
  // length of the content as `maxLength` where there is one.
  static std::optional<pf::core::Bytes> uncompressBytes(const void* bytes, std::size_t length,
                                                        NRError* error,
                                                        std::size_t maxLength = kMaxInflatedLength);
};
