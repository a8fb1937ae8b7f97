/*
 * Ties a face download to the account it was asked for and checks that tie when the answer
 * arrives. The id travels in a context object inside the request; the answer leads back to its
 * request, whose context and address are compared with what the row shows now. A failed answer, or
 * one without a picture or a request of the expected type, gives null.
 */
#include "AccountRowFace.h"

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

namespace nrprofile {

namespace {

class AccountRowFaceContext : public pf::core::Object {
 public:
  explicit AccountRowFaceContext(std::string accountId) : accountId_(std::move(accountId)) {}
  const std::string& accountId() const { return accountId_; }

 private:
  std::string accountId_;
};

}  // namespace

std::shared_ptr<pf::core::Object> accountRowFaceContext(const std::string& accountId) {
  return std::make_shared<AccountRowFaceContext>(accountId);
}

std::shared_ptr<pf::gfx::Image> accountRowFace(const pf::core::Notification& answer, const std::string& shownId,
                                               const std::optional<std::string>& shownFaceUrl) {
  auto response = answer.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return nullptr;
  std::shared_ptr<pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    // A GIF that cannot be decoded leaves the response's own image in place.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!image || !request) return nullptr;
  auto context = std::dynamic_pointer_cast<AccountRowFaceContext>(request->context());
  const bool sameAccount = context && context->accountId() == shownId;
  // The first test keeps a request without an address from matching a row that has none either.
  const bool sameAddress = request->urlString() && request->urlString() == shownFaceUrl;
  return sameAccount || sameAddress ? image : nullptr;
}

}  // namespace nrprofile
