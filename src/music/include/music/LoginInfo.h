#pragma once
// The favourites answer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/DirInfo.h"
#include "pf/core/Value.h"

struct LoginInfo {
  std::int32_t iSeqId = -1;
  std::optional<std::string> iAuth;
  std::optional<std::string> iJolo;
  std::int32_t iRetType = -1;
  std::optional<std::string> iSkey;
  std::optional<pf::core::Bytes> iImg;  // decoded
  std::uint32_t iImgLen = 0;            // room the decoded picture needed (3 per 4 letters, rounded up, + 1)
  std::int32_t iDirCount = 0;
  std::vector<DirInfo> iDirInfo;
  std::unique_ptr<DirInfo> iRandomDir;  // the items found directly in the answer
  std::int32_t iSum = 0;
  std::int32_t iSin = 0;
  std::int32_t iEin = 0;

  void Clean();
};
