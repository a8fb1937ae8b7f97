/*
 * Checks how the config object picks a server URL and host for each request type. The helpers at
 * the top build the binary address lists that setIpList reads. Tests then report outcomes through
 * updateIpList and compare the URL, host, state and failure counts that follow. State and lists
 * live in memory, while the command list is also saved in the store, so a test that calls
 * restart() sees a fresh state beside the old saved values. The last test runs deliveries,
 * failures and reads from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "config_fixture.h"

using pf::core::Bytes;
using pf::core::Value;

namespace {

// One server in a delivered list: four address bytes in written order and a port. The port is 32
// bits wide because it takes four bytes in the data, so a test can go beyond 65535.
struct Entry {
  std::uint8_t a, b, c, d;
  std::uint32_t port;
};

Bytes group(std::uint16_t selector, const std::vector<Entry>& entries) {
  Bytes out{static_cast<std::uint8_t>(selector >> 8), static_cast<std::uint8_t>(selector),
            static_cast<std::uint8_t>(entries.size())};
  for (const auto& e : entries) {
    out.insert(out.end(), {e.a, e.b, e.c, e.d});
    out.insert(out.end(), {static_cast<std::uint8_t>(e.port >> 24), static_cast<std::uint8_t>(e.port >> 16),
                           static_cast<std::uint8_t>(e.port >> 8), static_cast<std::uint8_t>(e.port)});
  }
  return out;
}

// Puts a one-byte group count in front of the groups and joins them without separators. A reader
// finds the next group from the entry count of the current one, 3 + 8 * n bytes further on.
Bytes ipData(const std::vector<Bytes>& groups) {
  Bytes out{static_cast<std::uint8_t>(groups.size())};
  for (const auto& g : groups) out.insert(out.end(), g.begin(), g.end());
  return out;
}

// Routes expected when no setting and no list applies. Fail-over swaps the host and port and keeps
// the path after them.
const std::string kDomainUrl = "http://api.microblog.example/brisel_microblog/api";
const std::string kUploadUrl = "http://upload.microblog.example/fileupload_brisel/api";

// The number is both the last byte of the address and the fail-over state that uses it, so
// fallbackUrl(2) is what state 2 must give. Port 80 is spelled out in the URL.
std::string fallbackUrl(int n) { return "http://192.0.2." + std::to_string(n) + ":80/brisel_microblog/api"; }

using ConfigRoutingTest = ConfigTest;

TEST_F(ConfigRoutingTest, BuiltInRoutes) {
  EXPECT_EQ(config_->serverDomainURL(), kDomainUrl);
  EXPECT_EQ(config_->serverUploadURL(), kUploadUrl);
  EXPECT_EQ(config_->serverDomainHost(), "api.microblog.example");
  EXPECT_EQ(config_->serverUploadHost(), "upload.microblog.example");
  // The path parts carry no leading slash; the slash belongs to the join with the host.
  EXPECT_EQ(config_->urlDomainPart(), "brisel_microblog/api");
  EXPECT_EQ(config_->urlUploadPart(), "fileupload_brisel/api");
  EXPECT_EQ(config_->urlState(), 0);
  EXPECT_EQ(config_->areacode(), 0);
  // Selectors are single bits, each with a list of its own, and none has one before a delivery.
  for (int s : {1, 2, 4, 8, 16, 32, 64, 128}) EXPECT_FALSE(config_->serverList(s)) << s;
}

TEST_F(ConfigRoutingTest, SettingsOverrideBuiltInRoutes) {
  store().setObject(Value("127.0.0.1:8080"), "NRCommandServerHost");
  store().setObject(Value("127.0.0.1:8081"), "NRUploadServerHost");
  store().setObject(
      Value(pf::core::Array{Value("127.0.0.2"), Value("127.0.0.3"), Value("127.0.0.4"), Value("127.0.0.5")}),
      "NRFallbackCommandAddresses");
  // The values above are in the store before the config object starts again, so the new one begins
  // with them.
  restart();
  EXPECT_EQ(config_->serverDomainURL(), "http://127.0.0.1:8080/brisel_microblog/api");
  // Without a URL of its own, an upload request reports the configured upload host, port included.
  EXPECT_EQ(config_->hostForRequestType(1, std::nullopt), "127.0.0.1:8081");
  // The first failure is merely counted and the second moves to state 1, which takes the first
  // configured address. The port becomes 80, not the 8080 of the command host.
  config_->updateIpList(0, false);
  config_->updateIpList(0, false);
  EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), "http://127.0.0.2:80/brisel_microblog/api");

  // A bad address list falls back to the built-in one whole for the shipped
  // service, and to none for the chosen one.
  store().setObject(Value(pf::core::Array{Value("127.0.0.2"), Value("300.0.0.1"), Value("x"), Value("1.2.3.4")}),
                    "NRFallbackCommandAddresses");
  restart();
  EXPECT_TRUE(config_->fallbackAddresses().empty());
  store().setObject(Value("api.microblog.example"), "NRCommandServerHost");
  restart();
  ASSERT_EQ(config_->fallbackAddresses().size(), 4u);
  EXPECT_EQ(NRDottedAddress(config_->fallbackAddresses()[1]), "192.0.2.2");
}

// A service chosen through the host setting (a loopback or staging one) is
// not the shipped one: its fail-over steps 1 to 4 stay on it unless addresses
// of its own are set, instead of parking every command on the shipped
// service's addresses, where nothing of this service answers and a connect
// may hang until the time-out.
TEST_F(ConfigRoutingTest, AServiceChosenThroughTheHostSettingHasNoBuiltInFallBackAddresses) {
  store().setObject(Value("127.0.0.1:8080"), "NRCommandServerHost");
  restart();
  const std::string configured = "http://127.0.0.1:8080/brisel_microblog/api";
  EXPECT_TRUE(config_->fallbackAddresses().empty());
  // Twelve failures in all, checked after each pair, so the walk is sampled at many points.
  // Whatever the state, the URL has to stay on the configured host.
  for (int step = 1; step <= 6; ++step) {
    config_->updateIpList(0, false);
    config_->updateIpList(0, false);
    SCOPED_TRACE("state " + std::to_string(config_->urlState()));
    EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), configured);
    // Type 6 takes the same command route as type 0, so both are checked.
    EXPECT_EQ(config_->serverUrlForRequestType(6, std::nullopt), configured);
  }

  // The built-in host named in the setting is the shipped service.
  store().setObject(Value("api.microblog.example"), "NRCommandServerHost");
  restart();
  ASSERT_EQ(config_->fallbackAddresses().size(), 4u);
  config_->updateIpList(0, false);
  config_->updateIpList(0, false);
  EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), fallbackUrl(1));
}

// The fail-over walk of the command service, one step per row.
TEST_F(ConfigRoutingTest, CommandFailOverWalk) {
  // The two entries differ in address and port, so a URL shows at once which of them is in front.
  const Bytes delivered = ipData({group(1, {{10, 0, 0, 1, 8001}, {10, 0, 0, 2, 8002}})});
  const std::string first = "http://10.0.0.1:8001/brisel_microblog/api";
  const std::string second = "http://10.0.0.2:8002/brisel_microblog/api";
  // Fail and Succeed report an outcome of type 0, FailPost a failure of type 6, and Deliver hands
  // in a new list.
  enum Action { Fail, Succeed, Deliver, FailPost };
  // The fields after the action are what must hold once it has been carried out.
  struct Step {
    Action action;
    int state;
    std::string url;
    int count;
  };
  // The rows form one continuous run, each starting where the last ended, so adding or moving one
  // changes those below. Success clears the count but not the state. Entering state 5 or dropping
  // an entry clears the count, so an entry survives one failure and goes at the second. Leaving
  // state 5 for state 0 keeps the count at 2, which is why the next single failure already moves
  // to state 1 with count 3.
  const std::vector<Step> steps = {
      {Fail, 0, kDomainUrl, 1},      // one failure never moves
      {Fail, 1, fallbackUrl(1), 2},  // a second in a row steps the state
      {Succeed, 1, fallbackUrl(1), 0},  // a working step stays in use
      {Fail, 1, fallbackUrl(1), 1},
      {Fail, 2, fallbackUrl(2), 2},
      {Fail, 3, fallbackUrl(3), 3},
      {Fail, 4, fallbackUrl(4), 4},
      {Fail, 5, kDomainUrl, 0},  // nothing saved yet: the domain name
      {Fail, 5, kDomainUrl, 1},
      {Fail, 0, kDomainUrl, 2},
      {Fail, 1, fallbackUrl(1), 3},
      {Succeed, 1, fallbackUrl(1), 0},  // the answer that delivers a list
      {Deliver, 5, first, 0},           // a fresh list resets the state
      {Fail, 5, first, 1},
      {Fail, 5, second, 0},      // the first entry is dropped
      {FailPost, 5, second, 0},  // posting results never change routing
      {FailPost, 5, second, 0},
      {Fail, 5, second, 1},
      {Fail, 5, kDomainUrl, 0},  // the list is used up
      {Fail, 5, kDomainUrl, 1},
      {Fail, 0, kDomainUrl, 2},
      {Fail, 1, fallbackUrl(1), 3},
      {Fail, 2, fallbackUrl(2), 4},
      {Fail, 3, fallbackUrl(3), 5},
      {Fail, 4, fallbackUrl(4), 6},
      {Fail, 5, first, 0},  // the saved list is loaded
      {Succeed, 5, first, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // Names the row in a failure message; the first failing row matters, since later ones build on
    // it.
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.action) {
      case Fail: config_->updateIpList(0, false); break;
      case Succeed: config_->updateIpList(0, true); break;
      case Deliver: config_->setIpList(delivered); break;
      case FailPost: config_->updateIpList(6, false); break;
    }
    EXPECT_EQ(config_->urlState(), s.state);
    EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), s.url);
    // Posting does not advance the walk but does follow it, so its URL must equal the command URL
    // in each row.
    EXPECT_EQ(config_->serverUrlForRequestType(6, std::nullopt), s.url);
    EXPECT_EQ(config_->failureCount(0), s.count);
  }
}

TEST_F(ConfigRoutingTest, SavedCommandListSurvivesRestartButStateDoesNot) {
  // A command list is saved as two parallel arrays, addresses and ports, where equal indexes
  // belong together.
  config_->setIpList(ipData({group(1, {{10, 0, 0, 9, 9000}})}));
  auto ips = store().arrayForKey("drunIPs");
  ASSERT_TRUE(ips);
  // The signed 32-bit form of the address, first byte lowest.
  EXPECT_EQ((*ips)[0].toInt64(), 0x0900000a);
  EXPECT_EQ(store().arrayForKey("drunPorts")->at(0).toInt64(), 9000);
  restart();
  // Delivery had set state 5, but a restart begins at 0 without a list in memory. The saved pair
  // is loaded when the walk reaches state 5, as the end of this test shows.
  EXPECT_EQ(config_->urlState(), 0);
  EXPECT_FALSE(config_->serverList(1));
  for (int i = 0; i < 6; ++i) config_->updateIpList(0, false);  // one, then five steps to state 5
  EXPECT_EQ(config_->urlState(), 5);
  EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), "http://10.0.0.9:9000/brisel_microblog/api");
}

TEST_F(ConfigRoutingTest, TransferFailOverDropsEntriesOrJustCounts) {
  const std::string u = "http://img.example/pics/a.jpg";
  // Selector 2 serves type 4. Its entries replace the host of the given URL and leave the path
  // /pics/a.jpg alone.
  config_->setIpList(ipData({group(2, {{10, 1, 0, 1, 81}, {10, 1, 0, 2, 82}})}));
  EXPECT_EQ(config_->serverUrlForRequestType(4, u), "http://10.1.0.1:81/pics/a.jpg");
  config_->updateIpList(4, false);
  config_->updateIpList(4, false);
  EXPECT_EQ(config_->serverUrlForRequestType(4, u), "http://10.1.0.2:82/pics/a.jpg");
  config_->updateIpList(4, false);
  config_->updateIpList(4, false);
  // Dropping the last entry removes the list itself, after which the given URL comes back
  // unchanged.
  EXPECT_FALSE(config_->serverList(2));
  EXPECT_EQ(config_->serverUrlForRequestType(4, u), u);
  // Without a list only the counter moves; the command state never does.
  for (int i = 0; i < 5; ++i) config_->updateIpList(4, false);
  // Exactly five, because dropping the last entry had set the counter back to zero.
  EXPECT_EQ(config_->failureCount(4), 5);
  EXPECT_EQ(config_->urlState(), 0);
  // Types outside the bookkeeping are ignored.
  config_->updateIpList(8, false);
  config_->updateIpList(-1, false);
  EXPECT_EQ(config_->failureCount(6), 0);
}

TEST_F(ConfigRoutingTest, UrlAndHostForEveryRequestType) {
  // The last address byte equals the selector and the port is 8000 plus it, so an expected URL
  // tells which list was used: port 8016 means selector 16.
  config_->setIpList(ipData({
      group(1, {{10, 0, 0, 1, 8001}}),
      group(2, {{10, 0, 0, 2, 8002}}),
      group(4, {{10, 0, 0, 4, 8004}}),
      group(8, {{10, 0, 0, 8, 8008}}),
      group(16, {{10, 0, 0, 16, 8016}}),
      group(32, {{10, 0, 0, 32, 8032}}),
      group(64, {{10, 0, 0, 64, 8064}}),
      group(128, {{10, 0, 1, 128, 8128}}),
  }));
  // The port, the query and the double slash inside it show that just the host part is replaced
  // and the rest is copied as it stands.
  const std::string given = "http://files.example:8080/store/x/file.bin?sig=a//b";
  struct Row {
    int type;
    std::optional<std::string> url;
    std::string expectUrl;
    std::string expectHost;
  };
  // The host column never shows a list address: it comes from the given URL, or from the built-in
  // host when there is none. Type 1 with a list uses the upload path even if a URL is given. Type
  // 8 has no list and returns its URL, and type -1 without a URL yields an empty string.
  const Row rows[] = {
      {0, std::nullopt, "http://10.0.0.1:8001/brisel_microblog/api", "api.microblog.example"},
      {1, std::nullopt, "http://10.0.0.4:8004/fileupload_brisel/api", "upload.microblog.example"},
      {1, given, "http://10.0.0.4:8004/fileupload_brisel/api", "files.example:8080"},
      {2, given, "http://10.0.0.16:8016/store/x/file.bin?sig=a//b", "files.example:8080"},
      {3, given, "http://10.0.0.32:8032/store/x/file.bin?sig=a//b", "files.example:8080"},
      {4, given, "http://10.0.0.2:8002/store/x/file.bin?sig=a//b", "files.example:8080"},
      {5, given, "http://10.0.0.64:8064/store/x/file.bin?sig=a//b", "files.example:8080"},
      {6, std::nullopt, "http://10.0.0.1:8001/brisel_microblog/api", "api.microblog.example"},
      {7, given, "http://10.0.1.128:8128/store/x/file.bin?sig=a//b", "files.example:8080"},
      {8, given, given, "files.example:8080"},
      {-1, std::nullopt, "", "api.microblog.example"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(config_->serverUrlForRequestType(r.type, r.url), r.expectUrl);
    EXPECT_EQ(config_->hostForRequestType(r.type, r.url), r.expectHost);
  }
  // No row above routes through selector 8, yet its list is read and kept.
  ASSERT_TRUE(config_->serverList(8));
  EXPECT_EQ(NRDottedAddress(config_->serverList(8)->addresses[0]), "10.0.0.8");
}

TEST_F(ConfigRoutingTest, UrlAndHostWithoutLists) {
  const std::string given = "http://files.example/a.jpg";
  struct Row {
    int type;
    std::optional<std::string> url;
    std::string expectUrl;
    std::string expectHost;
  };
  // With no list, a given URL is returned whole, for type 1 too. Without one, types 1 and 2 go to
  // the upload service and the other types listed to the command service.
  const Row rows[] = {
      {0, std::nullopt, kDomainUrl, "api.microblog.example"},
      {1, std::nullopt, kUploadUrl, "upload.microblog.example"},
      {2, std::nullopt, kUploadUrl, "upload.microblog.example"},
      {1, given, given, "files.example"},
      {3, std::nullopt, kDomainUrl, "api.microblog.example"},
      {4, given, given, "files.example"},
      {5, std::nullopt, kDomainUrl, "api.microblog.example"},
      {6, std::nullopt, kDomainUrl, "api.microblog.example"},
      {7, given, given, "files.example"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(config_->serverUrlForRequestType(r.type, r.url), r.expectUrl);
    EXPECT_EQ(config_->hostForRequestType(r.type, r.url), r.expectHost);
  }
}

TEST_F(ConfigRoutingTest, MissingAddressOrPortFallsBackWithoutDroppingTheEntry) {
  // One entry has port 0 and the other address 0.0.0.0. Either zero makes an entry unusable for a
  // URL, but it stays in its list because reading a URL drops nothing.
  config_->setIpList(ipData({group(1, {{10, 0, 0, 1, 0}}), group(2, {{0, 0, 0, 0, 80}})}));
  EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), kDomainUrl);
  EXPECT_EQ(config_->serverUrlForRequestType(4, std::string("http://i.example/p.png")), "http://i.example/p.png");
  EXPECT_TRUE(config_->serverList(1));
  EXPECT_TRUE(config_->serverList(2));
}

TEST_F(ConfigRoutingTest, ReadingServerLists) {
  // Selector 3 is skipped by its length; the group after it is read.
  config_->setIpList(ipData({group(3, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}), group(4, {{10, 0, 0, 4, 4}})}));
  // The unknown group holds two entries, so 16 bytes must be passed over after its header; a wrong
  // step would misread the group for selector 4.
  ASSERT_TRUE(config_->serverList(4));
  EXPECT_EQ(config_->serverList(4)->ports, (std::vector<std::uint32_t>{4}));

  // The later of two groups with one selector wins.
  config_->setIpList(ipData({group(64, {{10, 0, 0, 1, 1}}), group(64, {{10, 0, 0, 2, 2}, {10, 0, 0, 3, 3}})}));
  // Two addresses and not three: the later group replaces the earlier one and is not appended to
  // it.
  EXPECT_EQ(config_->serverList(64)->addresses.size(), 2u);
  EXPECT_EQ(NRDottedAddress(config_->serverList(64)->addresses[0]), "10.0.0.2");

  // Ports are four bytes, big-endian.
  config_->setIpList(ipData({group(128, {{10, 0, 0, 7, 0x00012345}})}));
  // This port needs more than 16 bits, so a reader that kept just the low two bytes would give
  // 0x2345.
  EXPECT_EQ(config_->serverList(128)->ports[0], 0x12345u);

  // None or empty: nothing happens.
  config_->setIpList(std::nullopt);
  config_->setIpList(Bytes{});
  // Still the list from the first delivery: groups for other selectors leave it alone, as do the
  // two empty calls.
  EXPECT_TRUE(config_->serverList(4));
}

TEST_F(ConfigRoutingTest, CountZeroClearsEveryListButKeepsStateAndSavedList) {
  config_->setIpList(ipData({group(1, {{10, 0, 0, 1, 1}}), group(4, {{10, 0, 0, 4, 4}})}));
  ASSERT_EQ(config_->urlState(), 5);
  // One zero byte is a valid delivery that announces no groups, unlike the empty input, which is
  // ignored.
  config_->setIpList(Bytes{0});
  EXPECT_FALSE(config_->serverList(1));
  EXPECT_FALSE(config_->serverList(4));
  EXPECT_EQ(config_->urlState(), 5);
  // The saved copy outlives the clearing in memory.
  EXPECT_EQ(store().arrayForKey("drunIPs")->size(), 1u);
}

TEST_F(ConfigRoutingTest, EmptyCommandGroupEmptiesTheListAndSavesIt) {
  config_->setIpList(ipData({group(1, {{10, 0, 0, 1, 1}})}));
  config_->updateIpList(0, false);
  config_->updateIpList(0, false);  // state 5 with the list used up
  // A command group with no entries differs from an absent group: it counts as a delivery and is
  // stored.
  config_->setIpList(ipData({group(1, {})}));
  EXPECT_EQ(config_->urlState(), 5);
  EXPECT_EQ(config_->serverUrlForRequestType(0, std::nullopt), kDomainUrl);
  // Both arrays are present but empty, so the entry saved by the first delivery is overwritten.
  EXPECT_EQ(store().arrayForKey("drunIPs")->size(), 0u);
  EXPECT_EQ(store().arrayForKey("drunPorts")->size(), 0u);
}

TEST_F(ConfigRoutingTest, TruncatedServerListsChangeNothing) {
  // Selector 4 is the witness that a rejected delivery leaves older lists alone. A delivery
  // without a command group does not move the state, so it is still 0 below.
  config_->setIpList(ipData({group(4, {{10, 0, 0, 4, 4}})}));
  Bytes full = ipData({group(1, {{10, 0, 0, 1, 1}, {10, 0, 0, 2, 2}}), group(2, {{10, 0, 0, 3, 3}})});
  // The full data is 1 + 19 + 11 = 31 bytes. A cut at 20 leaves the first group complete, yet it
  // must not be applied, since two were announced: a delivery counts as a whole or not at all.
  for (std::size_t cut = 1; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    config_->setIpList(Bytes(full.begin(), full.begin() + cut));
    EXPECT_FALSE(config_->serverList(1));
    EXPECT_FALSE(config_->serverList(2));
    EXPECT_TRUE(config_->serverList(4));
    EXPECT_EQ(config_->urlState(), 0);
  }
  // A count that promises 255 groups of one byte.
  config_->setIpList(Bytes{255, 0});
  EXPECT_TRUE(config_->serverList(4));
  // Bytes after the announced groups are ignored.
  full.push_back(0xee);
  config_->setIpList(full);
  EXPECT_TRUE(config_->serverList(1));
}

TEST(ServerListTest, DottedAddresses) {
  struct Row {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  const Row rows[] = {{"10.0.0.1", 0x0100000a},     {"255.255.255.255", 0xffffffff}, {"0.0.0.0", 0},
                      {"256.0.0.1", std::nullopt},  {"1.2.3", std::nullopt},        {"1.2.3.4.5", std::nullopt},
                      {"1.2.3.-4", std::nullopt},   {"", std::nullopt},             {"1..2.3", std::nullopt},
                      {"0001.2.3.4", std::nullopt}, {"1.2.3.4 ", std::nullopt}};
  for (const auto& r : rows) {
    EXPECT_EQ(NRAddressFromDotted(r.text), r.value) << r.text;
    // Accepted texts must also survive the way back to text unchanged.
    if (r.value) {
      EXPECT_EQ(NRDottedAddress(*r.value), r.text);
    }
  }
}

TEST_F(ConfigRoutingTest, AreaCodeAndUploadLogSwitch) {
  // A negative code is kept as it is.
  config_->setAreacode(-2);
  EXPECT_EQ(config_->areacode(), -2);
  config_->setUploadUserLogFlag(true);
  // This switch is stored under a key without an account prefix.
  EXPECT_TRUE(store().boolForKey("KeyForUploadUserLog"));
}

// Readers see the address and port of one delivery together while lists
// are replaced and shortened from other threads.
TEST_F(ConfigRoutingTest, ReadersSeeWholeListsWhileTheyChange) {
  std::atomic<bool> stop{false};
  // Replaces the list, then drops its front entry with two failures, so readers meet lists of two
  // entries and of one.
  std::thread writer([&] {
    for (std::uint8_t round = 1; !stop.load(); ++round) {
      // The eight-bit counter wraps from 255 to 0; zero is turned into 1 to keep the last address
      // byte non-zero.
      const std::uint8_t x = round ? round : 1;
      config_->setIpList(ipData({group(1, {{10, 0, 0, x, 1000u + x}, {10, 0, 1, x, 2000u + x}})}));
      config_->updateIpList(0, false);
      config_->updateIpList(0, false);
    }
  });
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        auto list = config_->serverList(1);
        // There may be no list before the first delivery.
        if (!list) continue;
        if (list->addresses.size() != list->ports.size()) ++bad;
        for (std::size_t k = 0; k < list->addresses.size(); ++k) {
          const std::uint32_t x = list->addresses[k] >> 24;
          const std::uint32_t base = ((list->addresses[k] >> 16) & 0xff) ? 2000 : 1000;
          if (list->ports[k] != base + x) ++bad;
        }
        // The result depends on timing and is not checked; the call builds a URL while the list
        // changes.
        config_->serverUrlForRequestType(0, std::nullopt);
      }
    });
  }
  // Readers end after a fixed number of passes and the writer runs until told to stop, so it keeps
  // changing lists for as long as they read. All threads are joined before the locals they use by
  // reference go away.
  for (auto& r : readers) r.join();
  stop = true;
  writer.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
