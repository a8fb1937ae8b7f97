#pragma once
// The sample service's music part: the music service's XML commands on the
// player-service path (session, lists, favourites, album pictures; answers
// framed as the music library reads them), album pictures drawn from the
// song's id, and the songs' MP3 files with byte ranges. The songs are a
// fixed table; their files are copied into "<data>/music" from a seed folder
// on first start. Sessions live as long as the process, at most a bound of
// them: past it the session used the longest ago is forgotten.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RecentlyUsed.h"
#include "loopback/http_server.h"

namespace sample {

struct SampleSong {
  std::string id;  // the music id ("gl")
  std::string name;
  std::string singer;
  std::string album;
  std::string file;  // in the seed folder
  int seconds = 0;
};

class SampleMusic {
 public:
  static constexpr const char* kPlayerPath = "/playerSvr/xp";
  static constexpr const char* kSongPrefix = "/music/song/";
  static constexpr const char* kAlbumPrefix = "/music/album/";
  // The library's commands are a few hundred bytes of XML: a larger body is
  // refused before it is parsed (or read).
  static constexpr std::size_t kLargestCommand = 64 * 1024;

  // The songs whose files could be placed in "<dataFolder>/music"; a missing
  // seed file leaves its song out.
  static constexpr std::size_t kMostSessions = 4096;
  static std::unique_ptr<SampleMusic> open(const std::string& dataFolder, const std::string& seedFolder,
                                           std::string* error, std::size_t mostSessions = kMostSessions);

  // The answer to a music request, or nothing when the request is not one.
  // `hostPort` is "127.0.0.1:<port>" of the running service.
  std::optional<nrloop::HttpReply> answer(const nrloop::HttpRequestRecord& request, const std::string& hostPort);

  const std::vector<SampleSong>& songs() const { return songs_; }

 private:
  nrloop::HttpReply command(const std::string& body, const std::string& hostPort);
  nrloop::HttpReply songFile(const nrloop::HttpRequestRecord& request, const std::string& id);
  nrloop::HttpReply albumPicture(const std::string& id);
  std::string songItem(const SampleSong& song, const std::string& hostPort, bool favourite) const;
  const SampleSong* song(const std::string& id) const;

  std::string folder_;
  std::vector<SampleSong> songs_;
  std::mutex mutex_;
  RecentlyUsed<std::string> sessions_{kMostSessions};  // session id -> user id
  std::map<std::string, std::string> files_;     // song id -> bytes, read on first use
  std::map<std::string, std::vector<std::uint8_t>> albums_;
  int nextUser_ = 1;
};

}  // namespace sample
