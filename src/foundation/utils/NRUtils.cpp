/*
 * Stateless helpers that turn raw numbers into something a screen can show: metres into text,
 * packed integers into colours, a rectangle with corner flags into a drawn path. Distance work
 * runs in two stages, measuring in metres and then formatting, which share the convention that a
 * negative distance means no answer. Missing input gives an empty, negative or false result, or no
 * drawing.
 */
#include "foundation/NRUtils.h"

#include <algorithm>
#include <cmath>

#include "foundation/MessageAttachments.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/core/Reachability.h"
#include "pf/geo/Location.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"

namespace {

constexpr double kPi = 3.1415926;  // the value the distances have always been computed with
constexpr double kEarthRadiusKm = 6378.137;

float radians(double degrees) { return static_cast<float>(degrees * kPi / 180.0); }

double squaredSine(float halfAngle) {
  const double s = std::sin(halfAngle);
  return s * s;
}

}  // namespace

std::string NRUtils::toStringByDistance(std::int32_t distance) {
  if (distance < 0) return {};
  const auto& bundle = *pf::core::Bundle::mainBundle();
  if (distance <= 900) {
    // The value moves to the next hundred above, even from an exact hundred: 0 shows 100, 250
    // shows 300 and 900 shows 1000.
    return pf::core::format("%d%@", distance - distance % 100 + 100,
                            bundle.localizedStringForKey("str_wall_meters"));
  }
  // Integer division drops the part below 100 m, so 1550 gives 15 and then 1.5. Values from 901 to
  // 999 would give 0.9, and the lower bound lifts them to 1.0.
  const double kilometres = std::max(1.0, (distance / 100) / 10.0);
  return pf::core::format("%.01f%@", kilometres, bundle.localizedStringForKey("str_wall_kilometers"));
}

float NRUtils::distanceFromLocation(const std::shared_ptr<const pf::geo::Location>& from,
                                    const std::shared_ptr<const pf::geo::Location>& to) {
  // -1 stands for unknown; toStringByDistance turns it into an empty string.
  if (!from || !to) return -1.0f;
  const float lat1 = radians(from->latitude());
  const float lat2 = radians(to->latitude());
  const float deltaLat = lat1 - lat2;
  const float deltaLon = radians(from->longitude()) - radians(to->longitude());
  const double a = squaredSine(deltaLat / 2) + std::cos(lat1) * std::cos(lat2) * squaredSine(deltaLon / 2);
  // Rounding can push the haversine sum just above 1 for opposite points of the globe; without the
  // cap asin would return NaN.
  const auto kilometres = static_cast<float>(2 * std::asin(std::sqrt(std::min(1.0, a))) * kEarthRadiusKm);
  return kilometres * 1000.0f;
}

bool NRUtils::isGpsInfoValid(const std::shared_ptr<const NRDataGpsInfo>& gpsInfo) {
  if (!gpsInfo) return false;
  // The pair 0, 0 counts as no position, while a zero in one coordinate alone is accepted.
  if (gpsInfo->latitude() == 0 && gpsInfo->longitude() == 0) return false;
  // Coordinates come in millionths of a degree: 39900000 becomes 39.9.
  const double latitude = static_cast<double>(gpsInfo->latitude()) / 1e6;
  const double longitude = static_cast<double>(gpsInfo->longitude()) / 1e6;
  return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

pf::gfx::Color NRUtils::colorWithRGB(std::uint32_t rgb) { return colorWithRGB(rgb, 1.0); }

// Expects 0xRRGGBB and ignores the top eight bits; 0xFF8000 gives red 1.0, green about 0.502 and
// blue 0.
pf::gfx::Color NRUtils::colorWithRGB(std::uint32_t rgb, double alpha) {
  return pf::gfx::Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                              alpha);
}

void NRUtils::drawRoundRect(pf::gfx::BitmapContext* context, const pf::gfx::Rect& rect, double radius,
                            int roundFlag, double lineWidth, pf::gfx::Color strokeColor,
                            pf::gfx::Color fillColor) {
  if (!context) return;
  context->setStrokeColor(strokeColor);
  context->setFillColor(fillColor);
  context->setLineWidth(lineWidth);
  auto cornerRadius = [&](int bit) { return (roundFlag & bit) ? radius : 0.0; };
  const double minX = rect.minX(), midX = rect.midX(), maxX = rect.maxX();
  const double minY = rect.minY(), midY = rect.midY(), maxY = rect.maxY();
  // The path starts halfway up the left edge, not at a corner, so that the top left corner can be
  // rounded like the other three.
  context->moveTo(minX, midY);
  context->addArcToPoint(minX, minY, midX, minY, cornerRadius(kRoundTopLeft));
  context->addArcToPoint(maxX, minY, maxX, midY, cornerRadius(kRoundTopRight));
  context->addArcToPoint(maxX, maxY, midX, maxY, cornerRadius(kRoundBottomRight));
  context->addArcToPoint(minX, maxY, minX, midY, cornerRadius(kRoundBottomLeft));
  context->closePath();
  context->drawPath(pf::gfx::PathDrawingMode::FillStroke);
}

double NRUtils::getUIScreenScale() { return 1.0; }

bool NRUtils::isCurrentNetWorkWiFi() {
  return pf::core::Reachability::currentStatus() == pf::core::NetworkStatus::ReachableViaWiFi;
}

std::shared_ptr<pf::gfx::Image> NRUtils::currentOSImageName(std::string_view name, pf::gfx::Size) {
  return pf::gfx::imageNamed(name);
}
