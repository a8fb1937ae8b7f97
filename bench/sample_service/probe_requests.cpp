// The probe's cases of requests: heads, bodies and handles held, pages left
// unread, password bursts, uploads, bodies stalled and spread, made-up
// sessions, bare line feeds, timelines, reports, clips and new codes.
#include "AbuseProbe.h"

namespace abuse_probe {

// 500 half-sent heads: how many the service still holds after 20 s, and when the last is let go.
void heads() {
  Service s;
  // The head breaks off inside a header name and has no blank line, so the request stays
  // incomplete for as long as the connection lives. The connections belong to this object, and fds
  // below refers into it.
  const Connections held(s.port, 500, "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
  const std::vector<int>& fds = held.fds;
  const auto loginStart = Clock::now();
  const std::string sid = signIn(s.port);
  const double loginTime = since(loginStart);
  // The clock starts after the timed sign-in, so the 20 s and 45 s below count from the login's
  // end, not from the opening of the connections.
  const auto start = Clock::now();
  std::vector<bool> closed(fds.size(), false);
  std::size_t open = fds.size();
  // -1 stands for not all closed; it stays when the loop runs out its 45 s, and the report tests
  // for it.
  double allClosed = -1;
  std::size_t heldAt20 = 0;
  bool counted20 = false;
  while (since(start) < 45) {
    // One sweep each 100 ms. The flag per connection keeps one found closed from being subtracted
    // from the open count again in a later sweep.
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (!closed[i] && closedNow(fds[i])) closed[i] = true, --open;
    // Taken after the sweep, so the number is current, and once, at the first sweep that ends at
    // 20 s or later.
    if (!counted20 && since(start) >= 20) heldAt20 = open, counted20 = true;
    if (open == 0) {
      allClosed = since(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // If every head was let go before 20 s, the loop broke off without a count, and the number held
  // at 20 s is 0.
  if (!counted20) heldAt20 = 0;
  report("half-sent heads held after 20 s: " + std::to_string(heldAt20) + " of " + std::to_string(fds.size()));
  report(allClosed < 0 ? std::string("all let go: not within 45 s") : "all let go after " + std::to_string(allClosed) + " s");
  report(std::string("a login during the flood: ") + (sid.empty() ? "failed" : "answered") + " in " +
         std::to_string(loginTime) + " s");
}

// 48 bodies announcing 8 MiB, each sent but its last KiB.
void bodies() {
  Service s;
  const double base = s.memory("VmRSS");
  // 1 KiB short of the announced length, so the service has to go on waiting for the rest. If it
  // buffers all 48 bodies, that is just under 48 × 8 = 384 MiB.
  const std::string chunk(8 * 1024 * 1024 - 1024, 'b');
  const auto start = Clock::now();
  const Connections held(s.port, 48, head(8 * 1024 * 1024) + chunk);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int refused = 0;
  for (int fd : held.fds) {
    // A look without waiting: the poll has a timeout of 0 and the read does not block, so a
    // connection with no answer yet counts as not refused. The zeroed buffer, read to one byte
    // less than its size, stays a terminated string, and the status line with its 503 fits in the
    // 63 bytes.
    pollfd p{fd, POLLIN, 0};
    char buf[64] = {};
    if (::poll(&p, 1, 0) > 0 && ::recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT) > 0 && std::string(buf).find(" 503 ") != std::string::npos)
      ++refused;
  }
  // The resident figure is relative to the idle service, while the peak is the process's absolute
  // high-water mark.
  report("48 partial 8 MiB bodies: resident " + std::to_string(s.memory("VmRSS") - base) + " MiB above the start, peak " +
         std::to_string(s.memory("VmHWM")) + " MiB; " + std::to_string(refused) + " refused as busy; sent in " +
         std::to_string(since(start)) + " s");
}

// Out of file handles (a limit of 64) with 200 idle connections waiting: processor time over 3 s, and a login.
void handles() {
  Service s(64);
  // More connections than the limit of 64 handles, and no request bytes are sent on them. Those
  // the service cannot accept stay in the kernel's queue and keep the listening socket readable,
  // so an accept loop that merely retries would spin; the processor time below shows whether it
  // does.
  const Connections waiting(s.port, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu0 = s.cpu();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu = s.cpu() - cpu0;
  const auto start = Clock::now();
  const std::string sid = signIn(s.port);
  // Processor seconds over wall seconds: 1.5 s used in the 3 s gives 50 %. Several busy threads
  // can take it above 100 %.
  report("out of handles, 200 connections waiting: " + std::to_string(cpu / 3 * 100) + " % of a processor over 3 s");
  report("a login then: " + (sid.empty() ? std::string("no answer within ") + std::to_string(since(start)) + " s"
                                          : "answered in " + std::to_string(since(start)) + " s"));
}

// Posts of 7 MiB text, then 10 clients asking for a page of 100 and reading nothing.
void pages() {
  Service s;
  const std::string sid = signIn(s.port);
  CommandAttrs post;
  post.set("content", std::string(7 * 1024 * 1024, 'x'));
  int kept = 0;
  for (int i = 0; i < 8; ++i) kept += retOf(command(s.port, "postMsg", post, sid)) == 0 ? 1 : 0;
  // Measured after the posts are stored, so what they cost the service is not counted against the
  // unread pages.
  const double base = s.memory("VmRSS");
  CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{100});
  const std::string p = packet("getMsgList", page, sid);
  const auto start = Clock::now();
  // If all eight posts are kept and returned whole, one page is 8 × 7 = 56 MiB, and ten replies
  // built in full would take 560 MiB.
  const Connections unread(s.port, 10, head(p.size()) + p, 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto loginStart = Clock::now();
  const std::string other = signIn(s.port);
  // Taken before the pause of 3 s, which gives the replies time to build up and is not part of the
  // login's time.
  const double login = since(loginStart);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  report("posts of 7 MiB kept: " + std::to_string(kept) + " of 8");
  report("10 unread pages: resident " + std::to_string(s.memory("VmRSS") - base) + " MiB above before them, peak " +
         std::to_string(s.memory("VmHWM")) + " MiB, " + std::to_string(since(start)) + " s in");
  report("a login meanwhile: " + std::string(other.empty() ? "no answer" : "answered") + " in " + std::to_string(login) + " s");
}

// Wrong passwords for one account as fast as one client sends them, for 3 s.
void passwords() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::map<std::int32_t, int> rets;
  const auto start = Clock::now();
  int sent = 0;
  // One request at a time: the next password goes out when the last command has returned, so the
  // number sent also depends on how fast the service answers.
  while (since(start) < 3) {
    ++rets[retOf(command(s.port, "login", wrong))];
    ++sent;
  }
  // Indexing the map gives 0 for a code that did not occur. Answers with other codes, or none,
  // count as sent but show in neither figure.
  report(std::to_string(sent) + " wrong passwords in 3 s: " + std::to_string(rets[-101]) + " checked, " +
         std::to_string(rets[-102]) + " refused unchecked (wait)");
  // A second account from the same address tells a wait tied to the account from one tied to the
  // address.
  CommandAttrs other;
  other.set("un", "chenmo").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  report("another account from the same address then: " + std::string(retOf(command(s.port, "login", other)) == 0 ? "signs in" : "refused"));
}

// An upload that is only a PNG signature.
void upload() {
  Service s;
  const std::string sid = signIn(s.port);
  // The hex escape ends before P, which is no hex digit, so the string is the eight bytes 89 50 4E
  // 47 0D 0A 1A 0A, with no image chunk after them.
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  CommandAttrs body;
  body.set("picData", qor::Bytes(signature.begin(), signature.end()));
  auto a = command(s.port, "uploadPic", body, sid);
  // The first branch reads the answer without testing it, so it relies on retOf giving something
  // other than 0 when there is no answer; the refusal branch does test.
  report("8-byte PNG signature upload: " + (retOf(a) == 0 ? "kept at " + a->string("picURL").value_or("")
                                                          : "refused: " + (a ? a->string("errorstring").value_or("") : std::string())));
}

// 300 connections announcing a body of 100 bytes and sending 10 (past the
// cap of 256): when a login gets through.
void stalledBodies() {
  Service s;
  // Each head is complete and announces 100 bytes, so the service is left waiting for the 90 that
  // do not come.
  const Connections stalled(s.port, 300, head(100) + std::string(10, 'b'));
  const std::vector<int>& fds = stalled.fds;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = Clock::now();
  const std::string sid = signIn(s.port);
  report("300 bodies stalled at 10 of 100 bytes: a login " +
         (sid.empty() ? "not answered within " + std::to_string(since(start)) + " s"
                      : "answered in " + std::to_string(since(start)) + " s"));
  // Counted once the login has ended, answered or not, so connections that the service dropped to
  // let it through are already missing here.
  std::size_t open = 0;
  for (int fd : fds) open += closedNow(fd) ? 0 : 1;
  report("stalled bodies still open then: " + std::to_string(open) + " of " + std::to_string(fds.size()));
}

// 3,000 wrong passwords for one account spread over 1,000 loopback addresses.
void spread() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::map<std::int32_t, int> rets;
  const auto start = Clock::now();
  for (int i = 0; i < 3000; ++i) {
    const int n = i % 1000;
    const std::string from = "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
    ++rets[retOf(command(s.port, "login", wrong, {}, 60, from.c_str()))];
  }
  const double took = since(start);
  report("3000 wrong passwords from 1000 addresses: " + std::to_string(rets[-101]) + " checked (" +
         std::to_string(rets[-101] / took) + " a second), " + std::to_string(rets[-102]) + " refused unchecked, in " +
         std::to_string(took) + " s");
}

// Rounds of 3 wrong passwords for a real account then 10,000 failed logins
// of made-up names: the account's guesses checked in each round, and the
// processor time of the 30,000 made-up logins.
void madeUp() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::string checkedPerRound;
  double junkCpu = 0;
  int junkChecked = 0, junkRefused = 0;
  // Four measurements with three floods between them. If a flood of names made the service forget
  // the account's failed guesses, later rounds would show checked guesses again.
  for (int round = 0; round < 4; ++round) {
    int checked = 0;
    for (int i = 0; i < 3; ++i) checked += retOf(command(s.port, "login", wrong)) == -101 ? 1 : 0;
    checkedPerRound += (checkedPerRound.empty() ? "" : ", ") + std::to_string(checked);
    // The last round just measures the account after the third flood.
    if (round == 3) break;
    const double cpu0 = s.cpu();
    // The shared counter hands each number below 10000 to one thread. Every thread takes one
    // number too many before it stops, so the counter ends at 10004.
    std::atomic<int> next{0}, checkedJunk{0}, refusedJunk{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, round] {
        for (int i = next++; i < 10000; i = next++) {
          // The round is part of the name, so no name comes twice in the 30,000 logins.
          const auto ret =
              retOf(command(s.port, "login", wrongPassword("madeup-" + std::to_string(round) + "-" + std::to_string(i))));
          if (ret == -101) ++checkedJunk;
          if (ret == -102) ++refusedJunk;
        }
      });
    for (auto& t : threads) t.join();
    // Read after the join and started after the three real guesses, so it covers the made-up
    // logins alone.
    junkCpu += s.cpu() - cpu0;
    junkChecked += checkedJunk;
    junkRefused += refusedJunk;
  }
  report("3 wrong passwords for a real account before and after each of 3 rounds of 10000 made-up names: checked " +
         checkedPerRound);
  report("30000 made-up-name logins: " + std::to_string(junkCpu) + " s of processor time in the service; " +
         std::to_string(junkChecked) + " checked, " + std::to_string(junkRefused) + " refused unchecked");
}

// A request whose lines end in a bare LF.
void bareLf() {
  Service s;
  const int fd = connectTo(s.port);
  sendAll(fd, "GET /pic/head/xiaoyu HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n");
  const auto start = Clock::now();
  std::string in;
  bool closed = false;
  while (since(start) < 30 && !closed) {
    // Waits of 100 ms at most, so the 30 s bound is checked even when nothing arrives.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // 0 means the service closed its side; an error ends the wait in the same way.
    if (n <= 0) closed = true;
    else in.append(buf, static_cast<std::size_t>(n));
  }
  // "HTTP/1.1 " is nine characters, so the status is the three from offset 9, and twelve bytes
  // must have arrived to hold it.
  const std::string status = in.size() >= 12 ? in.substr(9, 3) : std::string("none");
  report("a request with bare LF line ends: " +
         (closed ? "status " + status + ", closed after " + std::to_string(since(start)) + " s"
                 : "no answer within 30 s (status " + status + ")"));
  ::close(fd);
}

// Pages of the timelines from 4 clients at once, each as soon as the last
// came back, with 1,000 and then 250,000 messages seeded: requests a second
// and the median time of one.
void timeline() {
  struct Kind {
    const char* label;
    CommandAttrs body;
  };
  std::vector<Kind> kinds = {
      {"home timeline", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20})},
      {"an author's messages", CommandAttrs().set("msgType", std::int8_t{1}).set("hostId", "chenmo").set("pageSize", std::int32_t{20})},
      {"mentions", CommandAttrs().set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{20})},
  };
  std::map<std::string, double> rateAt1000;
  // 1000 has to come first: its rates are the base that the second pass is compared with. Each
  // pass has its own service, which ends with the pass.
  for (int messages : {1000, 250000}) {
    const auto seedStart = Clock::now();
    Service s(0, messages);
    const double seeded = since(seedStart);
    const std::string sid = signIn(s.port);
    report(std::to_string(messages) + " messages (seeded and started in " + std::to_string(seeded) + " s):");
    for (const Kind& kind : kinds) {
      // Encoded once and shared read-only by the threads, so the client's encoding is not in the
      // measured times.
      const std::string p = packet("getMsgList", kind.body, sid);
      // One list for each thread, sized before they start, so they append without a lock. The
      // thread's number is captured by value because the loop goes on changing it.
      std::vector<std::vector<double>> times(4);
      std::atomic<bool> stop{false};
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      const auto start = Clock::now();
      for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          while (!stop) {
            // The time of one request runs from connecting to the service's close, and failed
            // requests are timed too.
            const auto one = Clock::now();
            const int fd = connectTo(s.port);
            sendAll(fd, head(p.size()) + p);
            const std::string in = readUntilClosed(fd);
            if (in.rfind("HTTP/1.1 200", 0) != 0) ++failed;
            times[t].push_back(since(one));
          }
        });
      std::this_thread::sleep_for(std::chrono::seconds(5));
      stop = true;
      for (auto& t : threads) t.join();
      // Taken after the join, so requests still under way at the stop count together with the time
      // they took.
      const double took = since(start);
      std::vector<double> all;
      for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
      std::sort(all.begin(), all.end());
      const double rate = all.size() / took;
      if (messages == 1000) rateAt1000[kind.label] = rate;
      // The median is the element at half the size, the upper of the middle two for an even count:
      // of four times, the third. With no times it is 0.
      std::string line = std::string("  ") + kind.label + ": " + std::to_string(rate) + " requests a second, median " +
                         std::to_string(all.empty() ? 0 : all[all.size() / 2] * 1000) + " ms";
      // A ratio of rates: 2000 a second at 1,000 messages and 500 now gives 4 times slower.
      if (messages != 1000 && rateAt1000[kind.label] > 0)
        line += ", " + std::to_string(rateAt1000[kind.label] / rate) + " times slower than at 1000";
      if (failed) line += ", " + std::to_string(failed.load()) + " failed";
      report(line);
    }
  }
}

// Reports without a session: 40 statistics reports of 1 MiB, one type each,
// then 40 crash logs of 1 MiB: the kinds and the bytes the reports folder holds.
void reports() {
  Service s;
  const std::filesystem::path folder = s.dir / "data" / "reports";
  // Walks the folder afresh on each call. A kind is the file name up to its first '-', or the
  // whole name if it has none; a folder that cannot be opened gives 0 kinds and 0 MiB.
  auto held = [&] {
    std::uintmax_t bytes = 0;
    std::set<std::string> kinds;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      bytes += e.file_size(ec);
      const std::string name = e.path().filename().string();
      kinds.insert(name.substr(0, name.find('-')));
    }
    return std::to_string(kinds.size()) + " kinds, " + std::to_string(bytes / (1024.0 * 1024.0)) + " MiB";
  };
  const std::string mib(1024 * 1024, 'x');
  const auto start = Clock::now();
  int taken = 0;
  for (int type = 0; type < 40; ++type) {
    brisel::VylStatInfo info;
    info.callStack = mib;
    CommandAttrs body;
    body.set("type", static_cast<std::int8_t>(type)).set("vylData", info);
    taken += retOf(command(s.port, "vylStatReport2", body)) == 0 ? 1 : 0;
  }
  report("40 statistics reports of 1 MiB, types 0-39: " + std::to_string(taken) + " taken in " +
         std::to_string(since(start)) + " s; the folder holds " + held());
  // Reset so that this counts crash logs alone, while the folder's figures below cover both
  // series.
  taken = 0;
  for (int i = 0; i < 40; ++i) {
    CommandAttrs body;
    // The number in front makes each log different, so none is a repeat of another.
    body.set("data", std::to_string(i) + mib);
    taken += retOf(command(s.port, "uploadCrashLog", body)) == 0 ? 1 : 0;
  }
  report("then 40 crash logs of 1 MiB: " + std::to_string(taken) + " taken; the folder holds " + held());
}

// One account uploads 40 distinct voice clips of 4 MiB.
void clips() {
  Service s;
  const std::string sid = signIn(s.port);
  const auto start = Clock::now();
  std::map<std::int32_t, int> rets;
  for (int i = 0; i < 40; ++i) {
    CommandAttrs body;
    // The clip's number is its fill byte, which makes all 40 distinct; together they are 160 MiB.
    body.set("audioData", qor::Bytes(4 * 1024 * 1024, static_cast<std::uint8_t>(i))).set("cAudioType", std::int8_t{1});
    ++rets[retOf(command(s.port, "uploadAudio", body, sid))];
  }
  // Counts the codes 0 and -413; a clip answered with another code appears in neither number.
  report("40 voice clips of 4 MiB from one account in " + std::to_string(since(start)) + " s: " +
         std::to_string(rets[0]) + " kept, " + std::to_string(rets[-413]) + " refused; resident " +
         std::to_string(s.memory("VmRSS")) + " MiB");
}

// 3,000 code requests for numbers of no account from one client.
void newCodes() {
  Service s;
  const auto start = Clock::now();
  std::map<std::int32_t, int> rets;
  for (int i = 0; i < 3000; ++i) {
    CommandAttrs body;
    // The base does not fit in 32 bits, hence the LL. The numbers run from 13100000000 to
    // 13100002999, each asked for once, while the uuid stays the same throughout.
    body.set("mobileNumber", std::to_string(13100000000LL + i)).set("uuid", "probe");
    ++rets[retOf(command(s.port, "HMTMobileVerify", body))];
  }
  report("3,000 code requests for new numbers from one client in " + std::to_string(since(start)) + " s: " +
         std::to_string(rets[0]) + " sent, " + std::to_string(rets[-102]) + " refused");
}

}  // namespace abuse_probe
