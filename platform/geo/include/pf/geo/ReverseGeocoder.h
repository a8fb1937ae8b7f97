#pragma once
// Turns a coordinate into the parts of its address: one request per object,
// started once, answered once (a placemark's address dictionary or a
// failure) on a later turn of the starting thread's run loop, unless it was
// cancelled first.
//
// A machine without an address service answers from a resolver installed
// with setResolver (tests and tools put one in place); without one every
// request fails.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/geo/Location.h"

namespace pf::geo {

class ReverseGeocoder;

// Keys of the address dictionary.
inline constexpr const char* kAddressCountryKey = "Country";
inline constexpr const char* kAddressStateKey = "State";
inline constexpr const char* kAddressCityKey = "City";
inline constexpr const char* kAddressSublocalityKey = "Sublocality";
inline constexpr const char* kAddressStreetKey = "Street";

class ReverseGeocoderDelegate {
 public:
  virtual ~ReverseGeocoderDelegate() = default;
  virtual void reverseGeocoderDidFindPlacemark(ReverseGeocoder& geocoder, const pf::core::Dictionary& address) {}
  virtual void reverseGeocoderDidFail(ReverseGeocoder& geocoder, const std::string& reason) {}
};

class ReverseGeocoder : public pf::core::Object {
 public:
  // The address dictionary for a coordinate, or nothing when none is known.
  using Resolver = std::function<std::optional<pf::core::Dictionary>(const Coordinate&)>;

  static std::shared_ptr<ReverseGeocoder> create(const Coordinate& coordinate);
  explicit ReverseGeocoder(const Coordinate& coordinate) : coordinate_(coordinate) {}
  ~ReverseGeocoder() override;

  // Replaces the resolver (null: none) and returns the previous one.
  static Resolver setResolver(Resolver resolver);

  const Coordinate& coordinate() const { return coordinate_; }
  // Not retained.
  void setDelegate(std::weak_ptr<ReverseGeocoderDelegate> delegate) { delegate_ = std::move(delegate); }
  // A second start, or a start after cancel, does nothing.
  void start();
  // Nothing is delivered after this.
  void cancel();
  bool isQuerying() const { return querying_; }

 private:
  void finish();

  Coordinate coordinate_;
  std::weak_ptr<ReverseGeocoderDelegate> delegate_;
  bool started_ = false;
  bool querying_ = false;
};

}  // namespace pf::geo
