// The probe's room case: the room of the store and of the bodies being read
// taken by a few clients, while a signed-in user is timed: its home list,
// an upload of its own and that upload's fresh copy at 460, round after
// round. Shapes: 16 clients sending 8 MiB bodies refused for their length;
// one account writing every kind of thing the service keeps; 16 clients
// asking the copies of 100 uploaders' pictures.
#include <cstdio>

#include <cstdlib>

#include "AbuseProbe.h"

namespace abuse_probe {

namespace room_case {

// The timed user: a home list, an upload of a 500 x 500 picture and its
// copy at 460, one after the other, every 250 ms.
class RoomBystander {
 public:
  // The thread is started in the body rather than in the initializer list because thread_ is
  // declared before homes_, uploads_ and refused_, which the loop uses. By the time the body runs,
  // every member has been built.
  RoomBystander(int port, std::string sid) : port_(port), sid_(std::move(sid)), uploads_(port) {
    thread_ = std::thread([this] {
      // stop_ is looked at once a round, so finish() waits for the round under way, its 250 ms
      // pause included.
      for (std::uint32_t round = 1; !stop_; ++round) {
        auto t = Clock::now();
        CommandAttrs home;
        home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
        // A refused home list adds to refused_, and its time still goes into homes_ on the next
        // line, so the figures cover refusals too.
        if (retOf(command(port_, "getMsgList", home, sid_, 60)) != 0) ++refused_;
        homes_.push_back(since(t));
        // The seed changes with the round, so round 1 asks for picture 60001 and round 2 for
        // 60002. shareFill() counts from 70000 and 80000, which this user would reach only after
        // 10,000 rounds.
        if (!uploads_.once(sid_, noisePicture(60000 + round, 500))) ++refused_;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
  }
  ~RoomBystander() { finish(); }
  // Ends the rounds and words the figures. The thread writes homes_, uploads_ and refused_ without
  // a lock, so they may be read only after the join. A second call, such as the destructor's after
  // an explicit finish(), finds nothing to join and only words the figures again.
  std::string finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return "the signed-in user: " + waitFigures(homes_, "home lists") + "; " + uploads_.uploadFigures() + "; " +
           uploads_.copyFigures() + "; " + std::to_string(refused_) + " refused or failed";
  }

 private:
  int port_;
  std::string sid_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<double> homes_;
  TimedUploads uploads_;
  int refused_ = 0;
};

// `count` accounts "roomer<i>" written into the data file, each with the
// session "roomer-session-<i>".
void addRoomers(const std::filesystem::path& data, int count) { writeProbeAccounts(data, "roomer", count, 900000000); }

// Adds up the lengths of the regular files at every depth. shareFill() uses it both to set its
// bound and to report the result, so the two figures are measured alike.
std::uintmax_t folderBytes(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  // With the error code given, a folder that can't be opened yields an empty walk and a total of 0
  // instead of an exception.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) total += e.file_size(ec);
  return total;
}

// Gives empty bytes when the image can't be made or can't be encoded, so a caller sees a failure
// only as an empty picture.
qor::Bytes blockNoiseJpeg(int width, int height, std::uint32_t seed) {
  auto image = pf::gfx::Image::create(width, height, nrtest::blockNoisePixels(width, height, seed), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.9) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

// Four accounts with two kinds of body make eight packets, built before any client starts and only
// read afterwards, so the 16 threads share them without a lock.
void bigBodies16() {
  Service s;
  std::vector<std::string> packets;
  for (const char* account : {"chenmo", "linxi", "haifeng", "aqiang"}) {
    const std::string sid = signInAs(s.port, account);
    // 8,388,608 - 2,048 = 8,386,560 bytes of payload, which leaves 2 KiB below 8 MiB for the rest
    // of the packet.
    const qor::Bytes large(8 * 1024 * 1024 - 2048, 0x6b);
    packets.push_back(packet("informSomething", CommandAttrs().set("informText", large).set("type", std::int8_t{2}), sid));
    packets.push_back(packet("uploadAudio", CommandAttrs().set("audioData", large).set("cAudioType", std::int8_t{1}), sid));
  }
  // Declared after the service, so that it is destroyed first and its thread never outlives the
  // service it calls.
  RoomBystander user(s.port, signInAs(s.port, "xiaoyu"));
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      // Client c starts at packet c and moves on by one each time: client 10 begins with packet 10
      // % 8 = 2, then 3, so the kinds are mixed at any moment.
      for (std::size_t i = static_cast<std::size_t>(c); !stop; ++i, ++sent) {
        const int fd = connectTo(s.port);
        if (fd < 0) continue;
        // Each receive gives up after 20 s, so a connection left without an answer can't hold up
        // the join below for good.
        timeval tv{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const std::string& p = packets[i % packets.size()];
        sendAll(fd, head(p.size()) + p);
        readUntilClosed(fd);
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(8));
  report("16 clients sending 8 MiB reported texts and voice clips for 8 s:");
  // The user is finished before the clients are told to stop, so that its last round is still
  // timed under load.
  report("  " + user.finish());
  stop = true;
  for (auto& t : clients) t.join();
  report("  bodies sent: " + std::to_string(sent.load()) + "; service peak " + std::to_string(s.memory("VmHWM")) + " MiB");
}

// Starts the service twice: once to seed the folder and measure it, then again with a bound 24 MiB
// above that. One account then writes until nothing more is kept, while another is timed.
void shareFill() {
  std::uintmax_t bound = 0;
  Service s(0, 0, [&bound](const std::filesystem::path& data) { bound = folderBytes(data) + 24 * 1024 * 1024; });
  // The bound is known once the folder is seeded: started again with it.
  // NR_PROBE_SHARE: an account's share of the bound (a build that has one).
  const char* share = std::getenv("NR_PROBE_SHARE");
  // How many strings the next two lines append to gOptions: two for the bound and two more for the
  // share. The resize after the launch cuts just these off, so options set earlier stay for later
  // cases.
  const std::size_t added = share ? 4 : 2;
  gOptions.insert(gOptions.end(), {"--store-bytes", std::to_string(bound)});
  if (share) gOptions.insert(gOptions.end(), {"--account-store-share", share});
  s.stop();
  s.launch(0, 0);
  gOptions.resize(gOptions.size() - added);
  const std::string sid = signInAs(s.port, "chenmo");
  RoomBystander user(s.port, signInAs(s.port, "xiaoyu"));
  // Label to return code to number of answers; a code seen for the first time starts from 0.
  std::map<std::string, std::map<std::int32_t, int>> rets;
  // Zero means no post has been kept yet. Comments need a message to hang on, so that kind joins
  // from the round after the first kept post.
  std::int64_t myPost = 0;
  // The 400 rounds are only a ceiling, for a service that goes on keeping things; otherwise the
  // break at the end of the round stops the loop.
  for (std::uint32_t round = 0; round < 400; ++round) {
    // One letter repeated 8,000 times, changing with the round: round 0 writes 'a', round 25 'z'
    // and round 26 'a' again.
    const std::string text(8000, static_cast<char>('a' + round % 26));
    std::vector<std::pair<std::string, std::pair<std::string, CommandAttrs>>> kinds = {
        {"picture", {"uploadPic", CommandAttrs().set("picData", noisePicture(70000 + round, 400))}},
        {"voice clip", {"uploadAudio", CommandAttrs().set("audioData", noisePicture(80000 + round, 200)).set("cAudioType", std::int8_t{1})}},
        {"reported text", {"informSomething", CommandAttrs().set("informText", qor::Bytes(64000, static_cast<std::uint8_t>(round))).set("type", std::int8_t{2})}},
        {"post", {"postMsg", CommandAttrs().set("content", text).set("postType", std::int8_t{0})}},
        {"private message", {"postMsg", CommandAttrs().set("content", text).set("postType", std::int8_t{3}).set("relAccountId", "linxi")}},
        {"chat message", {"postChatMsg", CommandAttrs().set("content", text).set("relAccountId", "linxi")}},
    };
    if (myPost) kinds.push_back({"comment", {"comment", CommandAttrs().set("content", text).set("messageId", myPost)}});
    int kept = 0;
    for (auto& [label, call] : kinds) {
      const auto a = command(s.port, call.first, call.second, sid, 60);
      ++rets[label][retOf(a)];
      if (retOf(a) == 0) {
        ++kept;
        if (!myPost && label == "post") myPost = a->int64("msgId").value_or(0);
      }
    }
    // Stops only when every kind fails in the same round. The kinds differ in size, so a refused
    // picture doesn't mean that a short text is refused as well.
    if (kept == 0) break;
  }
  report("one account writing every kind it can (the bound 24 MiB above the seeded folder):");
  report("  " + user.finish());
  for (const auto& [label, counts] : rets) report("  " + label + ": " + retCounts(counts));
  report("  the data folder: " + inMiB(static_cast<double>(folderBytes(s.dir / "data"))) + " of a bound of " +
         inMiB(static_cast<double>(bound)));
}

// First fills the service with one large picture for each uploader, untimed, then has 16 clients
// ask for the small copies while the bystander is timed.
void copies100() {
  constexpr int kUploaders = 100;
  Service s(0, 0, [](const std::filesystem::path& data) { addRoomers(data, kUploaders); });
  std::vector<std::string> paths(kUploaders);
  {
    // The uploaders share this counter, and each index goes to exactly one thread. They therefore
    // write to different elements of paths and need no lock.
    std::atomic<int> next{0};
    std::vector<std::thread> uploaders;
    for (int c = 0; c < 8; ++c)
      uploaders.emplace_back([&] {
        for (int i = next++; i < kUploaders; i = next++) {
          auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", blockNoiseJpeg(2048, 1024, 100 + i)),
                            "roomer-session-" + std::to_string(i), 120);
          const std::string url = retOf(up) == 0 ? up->string("picURL").value_or("") : "";
          // Keeps the part of the address from "/pic/" on and adds the size, so an address ending
          // in "/pic/abc" becomes "/pic/abc/460". A failed upload leaves its path empty, and the
          // askers pass over it.
          if (!url.empty()) paths[static_cast<std::size_t>(i)] = url.substr(url.find("/pic/")) + "/460";
        }
      });
    for (auto& t : uploaders) t.join();
  }
  // Started only when the uploads are over, so their load doesn't show in the user's figures.
  RoomBystander user(s.port, signInAs(s.port, "xiaoyu"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Read before the askers start and subtracted afterwards. The difference also holds what the
  // service spent on the bystander in that time.
  const double cpu = s.cpu();
  std::atomic<int> next{0}, served{0};
  const auto start = Clock::now();
  std::vector<std::thread> askers;
  for (int c = 0; c < 16; ++c)
    askers.emplace_back([&] {
      for (int i = next++; i < kUploaders; i = next++)
        if (!paths[static_cast<std::size_t>(i)].empty() && fetched(s.port, paths[static_cast<std::size_t>(i)])) ++served;
    });
  for (auto& t : askers) t.join();
  const double took = since(start), cpuTook = s.cpu() - cpu;
  // Lets the user go on for a moment after the copies are done; both figures above have been taken
  // by then, so this pause isn't in them.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  report("16 clients asking the /460 copy of 100 uploaders' 2048 x 1024 noise JPEGs, each once:");
  report("  " + user.finish());
  report("  " + std::to_string(served.load()) + " copies served in " + std::to_string(took) + " s, " +
         std::to_string(cpuTook) + " s of the service's processor time");
}

// 16 clients each holding an upload of a 4 MiB picture (its packet 4 MiB,
// within what an upload may be): the head and 256 KiB, then 4 KiB every
// quarter second; refused, another after 0.1 s. From one address
// (127.0.0.2) or eight (127.0.0.2 to .9), the user from 127.0.0.1, for 8 s;
// each with the room of the bodies shared as the service shares it and
// with the address's share and the small bodies' room turned off (one
// budget for all, as before they were).
void heldUploads() {
  for (const bool shared : {false, true})
    for (const int addresses : {1, 8}) {
      // The options count only while the service starts. They are emptied right after, so the
      // cases with sharing on start without them.
      if (!shared) gOptions = {"--address-body-room", "0", "--small-body-room", "0"};
      Service s;
      gOptions.clear();
      const std::string theirs = signInAs(s.port, "chenmo");
      constexpr std::size_t kPacket = 4 * 1024 * 1024;
      auto upload = [&](std::size_t picture) {
        return packet("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture, 0x5a)), theirs);
      };
      std::string p = upload(kPacket);
      // The first packet is built only to learn how much is added around the picture. If it came
      // out 300 bytes over 4,194,304, the second picture would have 4,194,004 bytes and the packet
      // would be 4 MiB again.
      p = upload(kPacket - (p.size() - kPacket));
      const std::string whole = head(p.size()) + p;
      const std::size_t bodyStart = whole.size() - p.size();
      RoomBystander user(s.port, signInAs(s.port, "xiaoyu"));
      std::atomic<bool> stop{false};
      std::atomic<long> refused{0};
      std::vector<std::thread> holders;
      for (int c = 0; c < 16; ++c)
        holders.emplace_back([&, c] {
          const std::string from = "127.0.0." + std::to_string(2 + c % addresses);
          while (!stop) {
            const int fd = connectTo(s.port, 0, from.c_str());
            if (fd < 0) break;
            std::size_t sent = bodyStart + 256 * 1024;
            sendAll(fd, whole.substr(0, sent));
            bool answered = false;
            // The last piece is never sent, so the upload stays unfinished. At 4 KiB each quarter
            // second, 8 s add about 128 KiB to the first 256 KiB, far from the 4 MiB announced.
            while (!stop && !answered && sent + 4096 < whole.size()) {
              pollfd pfd{fd, POLLIN, 0};
              // The poll is both the pause between two pieces and the watch for an early answer; a
              // closed connection wakes it too.
              answered = ::poll(&pfd, 1, 250) > 0;
              if (!answered) {
                sendAll(fd, whole.substr(sent, 4096));
                sent += 4096;
              }
            }
            if (answered && readUntilClosed(fd).rfind("HTTP/1.1 503", 0) == 0) ++refused;
            ::close(fd);
            // Without an answer the loop above ended because of stop or for want of pieces, so
            // this client is done.
            if (!answered) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        });
      std::this_thread::sleep_for(std::chrono::seconds(8));
      report(std::string("16 clients holding 4 MiB uploads from ") + (addresses == 1 ? "one address" : "eight addresses") +
             (shared ? ", the room shared by address and size:" : ", one budget for all (the shares off):"));
      report("  " + user.finish());
      stop = true;
      for (auto& t : holders) t.join();
      report("  uploads refused 503: " + std::to_string(refused.load()) + "; service peak " +
             std::to_string(s.memory("VmHWM")) + " MiB");
    }
}

// 16 clients of each of five addresses (127.0.0.2 to .6) hold bodies of a
// MiB that name no command, or go where no body is taken, trickled at 2 KiB
// a second, for 8 s; the user of 127.0.0.1 timed meanwhile.
void unnamedBodies() {
  Service s;
  constexpr std::size_t kBody = 1024 * 1024;
  qor::BundlePacket unknown;
  unknown.requestId = 7;
  unknown.servantName = "DivezOderUzadez";
  unknown.funcName = "noSuchCommand";
  unknown.attrs().attributes() =
      CommandAttrs().set("brisel", CCrypt().encrypt(CommandAttrs().set("picData", qor::Bytes(kBody - 8192, 0x5a)).encode())).map();
  qor::Bytes unknownBytes;
  unknown.encode(unknownBytes);
  std::string unknownPacket(unknownBytes.begin(), unknownBytes.end());
  // Cut or padded to exactly kBody, as the other shapes are, because the senders work out the
  // length of the head as whole.size() - kBody.
  unknownPacket.resize(kBody, '\0');
  const auto request = [&](const std::string& method, const std::string& path, const std::string& body) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  const std::vector<std::string> shapes = {
      request("POST", "/brisel_microblog/api", unknownPacket),
      request("POST", "/brisel_microblog/api", std::string(kBody, '\x01')),
      request("PUT", "/brisel_microblog/api", std::string(kBody, 'u')),
      request("GET", "/pic/head/xiaoyu", std::string(kBody, 'g')),
      request("POST", "/drunbin", std::string(kBody, 'l')),
      request("POST", "/pic/x", std::string(kBody, 'p')),
  };
  RoomBystander user(s.port, signInAs(s.port, "xiaoyu"));
  std::atomic<bool> stop{false};
  std::atomic<long> refused{0}, early{0};
  std::vector<std::thread> holders;
  for (int c = 0; c < 80; ++c)
    holders.emplace_back([&, c] {
      const std::string from = "127.0.0." + std::to_string(2 + c % 5);
      for (int round = 0; !stop; ++round) {
        // Clients start at different shapes and move on after each answer: client 7 takes shape 1,
        // then shape 2, and after shape 5 comes shape 0.
        const std::string& whole = shapes[static_cast<std::size_t>(c + round) % shapes.size()];
        const int fd = connectTo(s.port, 0, from.c_str());
        if (fd < 0) break;
        std::size_t sent = whole.size() - kBody + 4096;
        sendAll(fd, whole.substr(0, sent));
        bool answered = false;
        // 512 bytes each quarter second come to about 16 KiB in 8 s, so a body of 1 MiB is still
        // open when the time is up.
        while (!stop && !answered && sent + 512 < whole.size()) {
          pollfd pfd{fd, POLLIN, 0};
          answered = ::poll(&pfd, 1, 250) > 0;
          if (!answered) {
            sendAll(fd, whole.substr(sent, 512));
            sent += 512;
          }
        }
        // The conditional picks one of the two counters itself, and ++ raises that one. Whatever
        // isn't a 503, a bare close included, counts as early, since the body was still
        // unfinished.
        if (answered) (readUntilClosed(fd).rfind("HTTP/1.1 503", 0) == 0 ? refused : early)++;
        ::close(fd);
        if (!answered) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(8));
  report("80 clients of five addresses trickling bodies of a MiB that name no command:");
  report("  " + user.finish());
  stop = true;
  for (auto& t : holders) t.join();
  report("  their bodies refused 503 for want of room: " + std::to_string(refused.load()) +
         ", refused before they were read: " + std::to_string(early.load()) + "; service peak " +
         std::to_string(s.memory("VmHWM")) + " MiB");
}

}  // namespace room_case

// The qualified name is needed: a plain heldUploads() here would call this function itself without
// end.
void heldUploads() { room_case::heldUploads(); }

void unnamedBodies() { room_case::unnamedBodies(); }

// Runs the three cases one after the other, each with a service of its own, so none starts with
// what another stored. The held and unnamed bodies have their own entries above.
void room() {
  room_case::bigBodies16();
  room_case::shareFill();
  room_case::copies100();
}

}  // namespace abuse_probe
