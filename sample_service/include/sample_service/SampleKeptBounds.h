#pragma once

#include <cstddef>
#include <cstdint>

namespace sample {

// What the service keeps of what clients send it without end: reports,
// voice clips and pictures. The largest report, audio clip and reported text kept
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
  // Pictures one account uploads: within `pictureWindow` seconds at most
  // `pictureWindowCount` pictures of `pictureWindowBytes` together (whether
  // still kept or not), and at most `maxPicturesPerAccount` pictures of
  // `maxPictureBytesPerAccount` kept. The client sends a picture once, as a
  // user picks it (a post, a private message, a head): a JPEG of some
  // hundred KiB, 4 MiB at most (the largest picture taken). A window holds
  // eight of the largest and sixty of the usual, well past a user's pace.
  int pictureWindow = 600;
  std::size_t pictureWindowCount = 60;
  std::size_t pictureWindowBytes = 32 * 1024 * 1024;
  std::size_t maxPicturesPerAccount = 2000;
  std::size_t maxPictureBytesPerAccount = 256 * 1024 * 1024;
  // Copies of uploaded pictures made at the sizes the client asks for, kept
  // (all pictures of all accounts together) within these bytes; the oldest
  // made go first, and are made again when next asked for.
  std::size_t maxResizedPictureBytes = 64 * 1024 * 1024;
  // Whether the copies the client shows a picture at are made once it is
  // kept (beside the requests, by turns among the uploaders, in the
  // uploader's share); else, as for pictures kept before, each is made when
  // first asked for.
  bool copiesAsKept = true;
  // The store as a whole (its pages in use, its log, and every file of the
  // data folder: messages, pictures, their copies, voice clips, reports and
  // all): past this no account's new text, picture or voice clip is kept,
  // whatever its own bounds leave it (4 GiB: sixteen accounts at the bound
  // of what one keeps).
  std::uint64_t maxStoreBytes = std::uint64_t{4} << 30;
  // What one account may hold of the store (texts and uploads together):
  // one in `accountShare` of `maxStoreBytes` (an account made within the
  // last week a quarter of that), so that one account never takes the room
  // of all the others. 0: no share.
  std::size_t accountShare = 20;
  // Reports from one address in one day (UTC): files (crash, user and
  // statistics reports, with or without a session) at most
  // `reportsPerAddressDay`, of `maxReportFolderBytes` together; reported
  // texts at most as many, of 16 times `maxInformBytes` together.
  std::size_t reportsPerAddressDay = 64;
};

}  // namespace sample
