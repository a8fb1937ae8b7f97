#pragma once
// Told when one picture upload ends.

#include <cstdint>
#include <optional>
#include <string>

class NRRichMediaUploadDelegate {
 public:
  virtual ~NRRichMediaUploadDelegate() = default;
  // `success` is true only with a URL. `errorType` is 0 on success, else the
  // code of what failed (never 0; 4 when the upload was cancelled with
  // everything else).
  virtual void msgPicUploadingFinish(bool success, std::uint32_t taskId, std::int32_t errorType,
                                     const std::optional<std::string>& imageUrl) = 0;
};
