#pragma once

#include <cstddef>

namespace sample {

// What the service keeps of what clients send it without end: reports and
// voice clips. The largest report, audio clip and reported text kept
// (bytes), the reports kept of each kind and in all (bytes; the oldest go
// first), and the voice clips kept of one account (clips, bytes together).
struct SampleKeptBounds {
  std::size_t maxReportBytes = 4 * 1024 * 1024;
  std::size_t maxAudioBytes = 4 * 1024 * 1024;
  std::size_t maxInformBytes = 64 * 1024;
  std::size_t keptReports = 200;
  std::size_t maxReportFolderBytes = 32 * 1024 * 1024;
  std::size_t maxAudioClipsPerAccount = 100;
  std::size_t maxAudioBytesPerAccount = 16 * 1024 * 1024;
};

}  // namespace sample
