#pragma once
// The page controller as the middle-size picture viewer's delegate.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

class NRDataMsgRecord;

class NRMidImageDelegate {
 public:
  virtual ~NRMidImageDelegate();
  // The viewer asks for the full-size picture.
  virtual void openOriginImage(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                               const pf::core::ObjectRef& defaultImage, int pictureType) = 0;
  virtual void midImageDidClose() = 0;
};
