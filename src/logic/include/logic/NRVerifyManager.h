#pragma once
// NRVerifyManager: completes a login that the server answered with a picture
// verification code (ret 101). It keeps the refused login's account fields,
// the server's key and the picture, sends the typed code (or "refresh" for a
// new picture) with the command "verifyCode", and on success records the
// sign-in in the settings store as a login does, VIP flag and ksid ticket
// included, before it tells the delegate that the verification finished.
//
// At most one verification is outstanding: each send cancels the one before,
// and the manager cancels its outstanding request when it goes away.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRVerifyManagerProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;
class NRHandlerQueue;
namespace pf::gfx {
class Image;
}

class NRVerifyManager : public pf::core::Object, public NRVerifyManagerProtocol {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRVerifyManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRVerifyManager> setSharedManager(std::shared_ptr<NRVerifyManager> manager);

  NRVerifyManager();
  ~NRVerifyManager() override;

  NR_VERIFY_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The reply of a verification (called on the main thread).
  void verifyNotify(const std::shared_ptr<NRBaseResponse>& response);

  std::int64_t loginUIN() const { return loginUIN_; }
  const NROptString& loginUN() const { return loginUN_; }
  const NROptString& loginEmail() const { return loginEmail_; }
  const NROptString& verifyKey() const { return verifyKey_; }
  // The picture of the refused login; null when its bytes did not decode.
  const std::shared_ptr<pf::gfx::Image>& verifyImage() const { return verifyImage_; }

  NRVerifyDelegateRef delegate() const { return delegate_.lock(); }
  std::vector<NRVerifyDelegateRef> delegates() const;
  // The outstanding (or last) verification request's handler.
  const std::shared_ptr<NRHandlerBase>& requestContext() const { return requestContext_; }

 private:
  std::weak_ptr<NRVerifyManagerDelegate> delegate_;
  std::vector<std::weak_ptr<NRVerifyManagerDelegate>> delegates_;
  std::shared_ptr<NRHandlerBase> requestContext_;
  // The queue the request went to; not kept alive (the manager may outlive
  // it when the process ends).
  std::weak_ptr<NRHandlerQueue> requestQueue_;
  NROptString verifyKey_;
  NROptString loginEmail_;
  NROptString loginUN_;
  std::int64_t loginUIN_ = 0;
  std::shared_ptr<pf::gfx::Image> verifyImage_;
};
