#pragma once
// Told how a video upload goes. Every upload ends in exactly one of failed
// and succeeded, unless it was cancelled.

#include <string>

#include "pf/net/URLError.h"

// Domain of the upload's own failures.
inline constexpr const char* kNRVideoUploadErrorDomain = "上传失败";

class NRVideoUploadDelegate {
 public:
  virtual ~NRVideoUploadDelegate() = default;
  virtual void videoUploadFailedWithError(const pf::net::URLError& error, int draftId) = 0;
  virtual void videoUploadingPercentage(int percentage, int draftId) = 0;
  virtual void videoUploadSucceedWithVid(const std::string& vid, int draftId) = 0;
};
