/*
 * Finds the address of one coordinate through a resolver shared by the whole process and tells the
 * delegate the outcome. start queues finish on the current run loop, and finish does the lookup.
 * An object makes at most one query, since started_ is not reset.
 */
#include "pf/geo/ReverseGeocoder.h"

#include <mutex>
#include <utility>

#include "pf/core/RunLoop.h"

namespace pf::geo {

namespace {
std::mutex resolverMutex;
ReverseGeocoder::Resolver& resolverSlot() {
  static ReverseGeocoder::Resolver slot;
  return slot;
}
}  // namespace

std::shared_ptr<ReverseGeocoder> ReverseGeocoder::create(const Coordinate& coordinate) {
  return std::make_shared<ReverseGeocoder>(coordinate);
}

ReverseGeocoder::~ReverseGeocoder() = default;

ReverseGeocoder::Resolver ReverseGeocoder::setResolver(Resolver resolver) {
  std::lock_guard<std::mutex> g(resolverMutex);
  return std::exchange(resolverSlot(), std::move(resolver));
}

void ReverseGeocoder::start() {
  if (started_) return;
  started_ = true;
  querying_ = true;
  std::weak_ptr<ReverseGeocoder> weak = std::static_pointer_cast<ReverseGeocoder>(shared_from_this());
  pf::core::RunLoop::current()->perform([weak] {
    if (auto self = weak.lock()) self->finish();
  });
}

void ReverseGeocoder::cancel() {
  // Also blocks a later start; a finish already queued sees querying_ false and returns.
  started_ = true;
  querying_ = false;
}

void ReverseGeocoder::finish() {
  if (!querying_) return;
  querying_ = false;
  Resolver resolver;
  {
    // Copied under the lock but called after it is released, so a resolver may itself call
    // setResolver without deadlock.
    std::lock_guard<std::mutex> g(resolverMutex);
    resolver = resolverSlot();
  }
  auto keep = shared_from_this();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  std::optional<pf::core::Dictionary> address;
  if (resolver) address = resolver(coordinate_);
  if (address) {
    delegate->reverseGeocoderDidFindPlacemark(*this, *address);
  } else {
    delegate->reverseGeocoderDidFail(*this, resolver ? "no address is known for this place" : "no address service");
  }
}

}  // namespace pf::geo
