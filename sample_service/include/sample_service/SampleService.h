#pragma once
// The sample service: speaks the command protocol (packets, envelope, cipher,
// compression) over HTTP on a free 127.0.0.1 port, over data kept in a
// SQLite file in a data folder and seeded on first start.
//
// Paths: POST to the command path or the upload path (any other POST that is
// not the location path is read as a command too), GET "/pic/<kind>/<name>"
// (an optional "/<size>" after it is accepted) for pictures, POST "/drunbin"
// for the location protocol, and the music service: POST "/playerSvr/xp"
// (XML commands, framed answers), GET "/music/song/<id>.mp3" (byte ranges)
// and "/music/album/<id>150.jpg".

#include <cstdint>
#include <memory>
#include <string>

namespace sample {

struct SampleServiceOptions {
  std::string dataFolder;
  // The location protocol's account (the client's settings name the same).
  std::string lbsUser;
  std::string lbsPassword;
  // Messages the first start seeds.
  int seedMessages = 400;
  // Largest request body taken.
  std::size_t maxBody = 8 * 1024 * 1024;
  // Where the songs' MP3 files are copied from on first start; empty: the
  // project's own tones (tests/fixtures/music of the source tree).
  std::string musicSeedFolder;
};

class SampleService {
 public:
  // Opens (creating and seeding) the data and starts serving; nothing, with
  // `error` set, when the data folder cannot be used.
  static std::unique_ptr<SampleService> start(const SampleServiceOptions& options, std::string* error);
  ~SampleService();

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path = "/") const;
  // "127.0.0.1:<port>", the value of the client's "MusicServiceHost" setting.
  std::string musicHost() const;
  // Requests answered so far.
  std::size_t requestCount() const;

 private:
  struct Impl;
  explicit SampleService(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sample
