// An account's share of the store counts what keeping its texts costs: the
// rows, the indexes of the message table and the full-text indexes of runs
// of three characters, not only the texts' bytes; and its kept search words
// too. Each of four accounts writes one kind of text until its share
// refuses it: the store's real
// growth stays within the share, the store keeps room for the others, and
// a report without a session is still kept (the program over HTTP).

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "ServiceProgramTest.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

std::uintmax_t folderBytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// Used bytes of the store (its pages less the free ones), as committed.
std::int64_t usedStoreBytes(const fs::path& file) {
  sqlite3* db = nullptr;
  std::int64_t used = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT (SELECT page_count FROM pragma_page_count()) - (SELECT freelist_count FROM pragma_freelist_count()), "
        "(SELECT page_size FROM pragma_page_size())";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      used = sqlite3_column_int64(st, 0) * sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return used;
}

// A text of about `bytes` bytes of Chinese characters and ASCII words, as
// users write them, distinct for each seed (few runs of three characters
// repeat).
std::string mixedText(std::size_t bytes, std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 99;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  std::string out;
  while (out.size() + 8 < bytes) {
    if (next() % 10 < 3) {
      for (std::uint32_t n = 2 + next() % 6; n > 0; --n) out += static_cast<char>('a' + next() % 26);
      out += ' ';
    } else {
      const std::uint32_t c = 0x4E00 + next() % 3000;  // three bytes in UTF-8
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A text naming ever other accounts ("@a0@a1…"), about `bytes` long.
std::string mentioningText(std::size_t bytes, std::uint32_t seed) {
  std::string out;
  for (std::uint32_t i = 0; out.size() + 12 < bytes; ++i) out += "@" + std::to_string(seed) + "x" + std::to_string(i);
  return out;
}

class IndexedShareTest : public ServiceProgramTest {
 protected:
  IndexedShareTest() : ServiceProgramTest("indexed-") {}
};

// The store's bound 6 MiB above the seeded folder, an account's share a
// 48th of it. Four seeded accounts each write one kind of text until
// refused: texts of 8,000 bytes of mixed words (their runs of three
// characters indexed take some three times their bytes), texts of one
// character (their rows and index entries take some hundreds of bytes),
// texts naming hundreds of accounts (a row for each name) and search words
// kept. Each is refused for its share, the store's used bytes growing by no
// more than the share; then a fifth account's post and a log without a
// session are kept (before: the share counted the texts' bytes and 128 a
// row, and no search word; the first account's texts grew the store some
// five times its share, search words were never refused, and a few
// accounts filled the store for all).
TEST_F(IndexedShareTest, SharesHoldWithTheIndexCounted) {
  stop();
  const std::uintmax_t seeded = folderBytes(dir_ / "data");
  const std::uintmax_t bound = seeded + 6 * 1024 * 1024;
  constexpr std::uintmax_t kDivisor = 48;
  const std::uintmax_t share = bound / kDivisor;
  restartWith({"--store-bytes", std::to_string(bound), "--account-store-share", std::to_string(kDivisor),
               "--post-window-count", "100000", "--post-day-bytes", "1000000000"});
  struct Kind {
    const char* label;
    const char* account;
    std::function<std::string(std::uint32_t)> text;
    int most;  // writes at most (well past the share at the real cost)
    const char* function = "postMsg";
  };
  const auto postOf = [](const std::string& text) {
    return CommandAttrs().set("content", text).set("postType", std::int8_t{0});
  };
  const Kind kinds[] = {
      {"texts of 8,000 bytes of mixed words", "chenmo", [](std::uint32_t i) { return mixedText(8000, 100 + i); }, 200},
      {"texts of one character", "linxi", [](std::uint32_t) { return std::string("好"); }, 3000},
      {"texts naming hundreds of accounts", "haifeng", [](std::uint32_t i) { return mentioningText(8000, i); }, 200},
      // Kept search words, 280 bytes each (the most a keyword may be).
      {"search words kept", "meimei",
       [](std::uint32_t i) { return std::to_string(i) + std::string(270, 'k') + std::to_string(i * 7919 % 100000); }, 1500,
       "keepSearchRecord"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.label);
    const std::string sid = signIn(k.account);
    ASSERT_FALSE(sid.empty());
    // Read beside the program (the store's log included: what it has committed).
    const std::int64_t before = usedStoreBytes(dir_ / "data" / "sample.sqlite");
    ASSERT_GT(before, 0);
    int kept = 0;
    std::string refusal;
    for (int i = 0; i < k.most; ++i) {
      const std::string text = k.text(static_cast<std::uint32_t>(i));
      const Answer a = send(k.function,
                            std::string(k.function) == "postMsg"
                                ? postOf(text)
                                : CommandAttrs().set("keyword", text.substr(0, 280)).set("oprType", std::int8_t{0}),
                            sid);
      ASSERT_TRUE(a.body) << "iRet " << a.iRet();
      if (a.ret() != 0) {
        refusal = a.body->string("errorstring").value_or("");
        break;
      }
      ++kept;
    }
    const std::int64_t grown = usedStoreBytes(dir_ / "data" / "sample.sqlite") - before;
    std::printf("%s: %d kept, the store grew %.0f KiB, the share %.0f KiB\n", k.label, kept, grown / 1024.0,
                static_cast<double>(share) / 1024.0);
    EXPECT_NE(refusal.find("帐号存储空间已满"), std::string::npos) << "refused: " << refusal << " after " << kept;
    EXPECT_GE(kept, 1);
    EXPECT_LE(grown, static_cast<std::int64_t>(share)) << kept << " kept";
  }
  // The others still find room: an account's post, a log without a session.
  const std::string other = signIn("aqiang");
  ASSERT_FALSE(other.empty());
  const Answer post = send("postMsg", CommandAttrs().set("content", mixedText(2000, 7)).set("postType", std::int8_t{0}), other);
  ASSERT_TRUE(post.body);
  EXPECT_EQ(post.ret(), 0) << post.body->string("errorstring").value_or("");
  const Answer log = send("uploadUserLog", CommandAttrs().set("data", std::string(20 * 1024, 'l')));
  ASSERT_TRUE(log.body);
  EXPECT_EQ(log.ret(), 0) << log.body->string("errorstring").value_or("");
}

}  // namespace
}  // namespace sample_test
