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
#include <functional>
#include <memory>
#include <string>

#include "loopback/http_server.h"
#include "sample_service/SampleKeptBounds.h"
#include "sample_service/SamplePostBounds.h"

namespace sample {

// The connection limits of a long-running service: clients that stall,
// hold idle connections or leave their answers unread are closed within
// seconds; commands run on a few handler threads.
nrloop::HttpServerLimits sampleServiceLimits();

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
  // Time-outs, connection cap, budgets and handler threads.
  nrloop::HttpServerLimits limits = sampleServiceLimits();
  // Failed logins of an account (from any address) before its attempts are
  // delayed; the first delay (seconds), doubled with each further failure.
  int freeLoginFailures = 3;
  double firstLoginDelay = 1;
  // Failed-login entries kept at most for real accounts and, apart, for
  // names that are no account (see LoginThrottle).
  std::size_t maxLoginAccounts = 100000;
  std::size_t maxLoginUnknownNames = 10000;
  // The longest text of a post, comment or private message (bytes).
  std::size_t maxContentBytes = 8 * 1024;
  // Reports and voice clips kept.
  SampleKeptBounds kept;
  // Texts one account writes (a rate, and bytes a day).
  SamplePostBounds posts;
  // Sessions whose accounts the service notes to give each command its
  // account's turn on the lanes; past these the one used the longest ago is
  // forgotten (and noted again when it comes).
  std::size_t maxNotedSessions = 4096;
  // Where the service's log lines go (the verification codes of
  // registration among them: no SMS is sent); nothing: standard error.
  std::function<void(const std::string&)> log;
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
  // What the connection side has done (time-outs, cap, budgets).
  nrloop::HttpServerStats connectionStats() const;
  // Whose turn a request takes on the lanes: "account <id>" for a command
  // with a session the service has noted, "address <peer>" for any other
  // command, empty (its connection's) for any other request.
  std::string ownerOf(const nrloop::HttpRequestRecord& request) const;
  // Command bodies deciphered so far (what an upload refused by its
  // account's bounds is spared).
  std::size_t bodiesDeciphered() const;

 private:
  struct Impl;
  explicit SampleService(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sample
