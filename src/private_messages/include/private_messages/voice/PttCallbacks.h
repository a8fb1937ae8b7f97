#pragma once
// The callbacks of the voice-clip recorder and player.

#include <cstdint>
#include <functional>
#include <vector>

// The encoded frames written to the clip since the last report.
using PttBufferCallback = std::function<void(const std::vector<std::uint8_t>& frames)>;
// 1 when playback was stopped on request, 0 when the clip ran out.
using PttPlayEndCallback = std::function<void(int stoppedOnRequest)>;

// The status codes of the voice-clip operations beyond the audio steps' own.
constexpr std::int32_t kPttOK = 0;
constexpr std::int32_t kPttErrorInvalidName = -1001;  // not a plain file name
constexpr std::int32_t kPttErrorClipTooShort = -1002;  // 6 bytes or fewer: not played
constexpr std::int32_t kPttErrorEncoder = -1003;       // the AMR encoder could not be made or failed
constexpr std::int32_t kPttErrorEffect = -1004;        // the pitch effect could not be made
constexpr std::int32_t kPttErrorFileWrite = -1005;     // the clip file could not be written
