#pragma once
// Request data of the music commands, read once while a command is created.
// Texts are NUL-terminated UTF-8 owned by the caller; any may be null.

#include <cstdint>

struct MiniListRequestParam {
  std::int32_t reserved0 = 0;
  std::int32_t total = 0;
  std::int32_t start = 0;  // first index, 0-based
  std::int32_t end = 0;    // last index, inclusive
  std::int32_t reserved1 = 0;
};

struct MiniFavoriteRequestParam {
  const char* number = nullptr;
  const char* password = nullptr;
  const char* keyId = nullptr;
  const char* code = nullptr;
  const char* dirId = nullptr;
  std::int32_t reserved = 0;
  std::uint32_t maxIndex = 0;  // the wanted count minus 1
};

struct MiniAlbumRequestParam {
  std::int32_t musicTypeCode = 0;  // 3 online type 0, 2 type 1, 1 device library, 0 otherwise
  const char* musicId = nullptr;
  const char* songName = nullptr;
  const char* singerName = nullptr;
  const char* albumName = nullptr;
};
