/*
 * Decides which position the process reports. An override set in code wins, then the NR_POSITION
 * text, then the property list named by NR_POSITION_FILE, and with none of them the position is
 * unavailable. Text and property list both end in the same range check, and a malformed source
 * gives unavailable rather than falling through to the next one. The override is shared by all
 * threads behind one mutex.
 */
#include "pf/geo/PositionSource.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "pf/core/PropertyList.h"

namespace pf::geo {

namespace {

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}

// Built on first use, so it is ready even when called from another file's static initialiser.
// Access it only with overrideMutex held.
std::optional<PositionSetting>& overrideSlot() {
  static std::optional<PositionSetting> slot;
  return slot;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::optional<double> parseNumber(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole field must be a number: "12m" stops at the m and is refused. from_chars also accepts
  // "inf" and "nan", hence the finite test.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<PositionSetting> fromWord(std::string_view word) {
  if (word == "denied") return PositionSetting::denied();
  if (word == "unavailable") return PositionSetting::unavailable();
  if (word == "disabled") return PositionSetting::disabled();
  return std::nullopt;
}

std::optional<PositionSetting> checkedFix(double lat, double lon, double accuracy, double alt) {
  // The limits themselves are allowed, so latitude 90 passes. NaN would slip through these
  // comparisons; the callers pass only finite numbers.
  if (lat < -90 || lat > 90 || lon < -180 || lon > 180 || accuracy < 0) return std::nullopt;
  return PositionSetting::fix(lat, lon, accuracy, alt);
}

std::optional<double> numberIn(const pf::core::Value& dict, std::string_view key) {
  const auto& v = dict[key];
  if (v.kind() == pf::core::Value::Kind::Integer || v.kind() == pf::core::Value::Kind::Real) {
    double d = v.toDouble();
    if (std::isfinite(d)) return d;
    return std::nullopt;
  }
  if (auto* s = v.string()) return parseNumber(*s);
  return std::nullopt;
}

}  // namespace

PositionSetting PositionSetting::fix(double latitude, double longitude, double horizontalAccuracy, double altitude) {
  PositionSetting s;
  s.kind = Kind::Fix;
  s.latitude = latitude;
  s.longitude = longitude;
  s.horizontalAccuracy = horizontalAccuracy;
  s.altitude = altitude;
  return s;
}

std::optional<PositionSetting> PositionSetting::parse(std::string_view text) {
  text = trim(text);
  if (auto word = fromWord(text)) return word;
  std::vector<double> numbers;
  while (true) {
    auto comma = text.find(',');
    // Without a comma the count is npos and substr takes the rest. "10, 20, 5" gives three numbers
    // and altitude 0; "10, 20, 5," leaves an empty last field and is refused.
    auto n = parseNumber(text.substr(0, comma));
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() != 3 && numbers.size() != 4) return std::nullopt;
  return checkedFix(numbers[0], numbers[1], numbers[2], numbers.size() == 4 ? numbers[3] : 0.0);
}

std::optional<PositionSetting> PositionSetting::fromPropertyList(const pf::core::Value& plist) {
  if (!plist.dictionary()) return std::nullopt;
  // A status string decides alone: an unknown word gives no setting even when coordinates are
  // present.
  if (const auto* status = plist["status"].string()) return fromWord(trim(*status));
  auto lat = numberIn(plist, "latitude");
  auto lon = numberIn(plist, "longitude");
  auto accuracy = numberIn(plist, "accuracy");
  if (!lat || !lon || !accuracy) return std::nullopt;
  double alt = 0;
  // A missing altitude means 0, but one that is present and unreadable refuses the whole setting.
  if (!plist["altitude"].isNull()) {
    auto a = numberIn(plist, "altitude");
    if (!a) return std::nullopt;
    alt = *a;
  }
  return checkedFix(*lat, *lon, *accuracy, alt);
}

std::optional<PositionSetting> PositionSetting::readFile(const std::string& path) {
  auto plist = pf::core::readPropertyListFile(path);
  if (!plist) return std::nullopt;
  return fromPropertyList(*plist);
}

PositionSetting PositionSource::current() {
  if (auto set = overridden()) return *set;
  // An empty variable counts as unset.
  if (const char* text = std::getenv("NR_POSITION"); text && *text) {
    return PositionSetting::parse(text).value_or(PositionSetting::unavailable());
  }
  if (const char* path = std::getenv("NR_POSITION_FILE"); path && *path) {
    return PositionSetting::readFile(path).value_or(PositionSetting::unavailable());
  }
  return PositionSetting::unavailable();
}

std::optional<PositionSetting> PositionSource::overridden() {
  // Returns a copy, so callers work on it after the lock is released.
  std::lock_guard<std::mutex> g(overrideMutex());
  return overrideSlot();
}

void PositionSource::setCurrent(std::optional<PositionSetting> setting) {
  std::lock_guard<std::mutex> g(overrideMutex());
  overrideSlot() = setting;
}

// The old override is saved before the new one is set, so nested scopes must end in reverse order
// to restore correctly. An empty saved value hands control back to the environment.
PositionSource::Scoped::Scoped(PositionSetting setting) : previous_(overridden()) { setCurrent(setting); }

PositionSource::Scoped::~Scoped() { setCurrent(previous_); }

}  // namespace pf::geo
