#pragma once
// One song, album or directory entry of a music service answer. Texts are
// absent until their element was read; "decoded" texts hold the bytes
// base64-decoded from the element.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/ADPic.h"

struct ItemInfo {
  static constexpr std::int32_t kSongType = 9;

  std::int32_t iType = 0;
  std::int32_t iAct = -1;
  std::int32_t iCid = -1;
  std::optional<std::string> iGl;  // the music id of a song
  std::int32_t iGt = -1;
  std::optional<std::string> iHref1;
  std::optional<std::string> iHref2;
  std::optional<std::string> iHref3;
  std::optional<std::string> iInfo1;  // decoded: song name
  std::optional<std::string> iInfo2;  // decoded: singer
  std::optional<std::string> iInfo3;  // decoded: album
  std::optional<std::string> iTxt;    // decoded
  std::int32_t iSize1 = 0;
  std::int32_t iSize2 = 0;
  std::int32_t iDur = 0;  // seconds
  std::int32_t iOrder = -1;
  std::int32_t iL = -1;
  std::optional<std::string> iMark;  // decoded
  std::vector<ADPic> iPics;
};
