#pragma once
// NRTravelManager: the paper-aircraft trip. From a start point (millionths
// of a degree), a flight time and a throw strength it asks the server for a
// destination ("blowMsg"), keeps the places of the last good answer and
// tells its one delegate.
//
// At most one trip is in flight: a new trip cancels the previous one, which
// then reports nothing (the new one reports in its place), and so does an
// explicit cancelTravel. Every other trip ends in exactly one delegate call:
// success when the answer's classified error, "iRet" and "ret" are all 0 and
// it names at least one place; otherwise travelFailed with the code of what
// failed (-10005 when nothing says, as for an empty place list). A trip that
// could not be queued, or that the handler queue cancelled with everything
// else, is told on a later turn of the main loop (-10005 and 4 respectively),
// so a delegate set right after the start hears it. Only the answer to the
// request in flight counts.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "map/NRTravelProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;

// The reply notification of a trip.
inline constexpr const char* kNotificationForTravel = "NotificationForTravel";

class NRTravelManager : public pf::core::Object, public NRTravelProtocol {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRTravelManager> sharedInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRTravelManager> setSharedInstance(std::shared_ptr<NRTravelManager> manager);

  NRTravelManager();
  ~NRTravelManager() override;
  NRTravelManager(const NRTravelManager&) = delete;
  NRTravelManager& operator=(const NRTravelManager&) = delete;

  NR_TRAVEL_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  NRTravelDelegateRef delegate() const { return delegate_.lock(); }
  const std::shared_ptr<NRHandlerBase>& travelRequestContext() const { return travelRequestContext_; }
  // Every place of the last good answer, the destination first.
  const std::vector<std::shared_ptr<NRDataGpsInfo>>& travelResult() const { return travelResult_; }

 private:
  void travelNotify(const pf::core::Notification& notification);
  void allRequestsCancelled();
  // Tells the delegate of a failure on a later turn, unless trip `trip`
  // was cancelled or replaced by then.
  void reportFailureLater(std::uint64_t trip, std::int32_t code);

  std::weak_ptr<NRTravelDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> travelRequestContext_;
  // Whether the kept handler's answer is still awaited.
  bool awaitingAnswer_ = false;
  // Numbers the trips, so a late report can tell whether its trip still stands.
  std::uint64_t tripNumber_ = 0;
  std::vector<std::shared_ptr<NRDataGpsInfo>> travelResult_;
};
