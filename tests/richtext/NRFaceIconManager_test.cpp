/*
 * Checks the lookup from emoticon codes to numbered picture names. The shared table is built in
 * and its numbers follow the order of faceIconArray(). Other tables are built from a property-list
 * value or from a bundle's config file, and hold only the usable entries found there. Lookups need
 * the exact key, and a missing source gives an empty table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "pf/core/Bundle.h"
#include "pf/core/PropertyList.h"
#include "richtext/NRFaceIconManager.h"

namespace {

// UTF-16 length of well-formed UTF-8.
std::size_t utf16Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once at its lead byte. A
    // four-byte character counts once more below, for its surrogate pair. "/微笑" is 7 bytes but
    // gives 3.
    if ((c & 0xC0) != 0x80) n += 1;
    if (c >= 0xF0) n += 1;
  }
  return n;
}

TEST(FaceIconTest, SharedTableKnowsEveryCodeAndItsPicture) {
  const auto& table = NRFaceIconManager::sharedInstance();
  const auto& codes = NRFaceIconManager::faceIconArray();
  ASSERT_EQ(codes.size(), 105u);
  EXPECT_EQ(table.count(), 105u);
  // A set drops duplicates, so an equal size proves that no code is listed twice.
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), 105u);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    EXPECT_EQ(code[0], '/') << code;
    EXPECT_GE(utf16Length(code), 2u) << code;
    EXPECT_LE(utf16Length(code), 4u) << code;
    EXPECT_TRUE(table.checkFaceIconByKey(code)) << code;
    char expected[32];
    // The picture number is the code's index padded to three digits: index 7 gives "h007.png".
    std::snprintf(expected, sizeof expected, "h%03zu.png", i);
    EXPECT_EQ(table.getImageNameByKey(code), expected) << code;
  }
  EXPECT_EQ(codes.front(), "/微笑");
  EXPECT_EQ(codes[43], "/糗大了");
  EXPECT_EQ(codes[88], "/NO");
  EXPECT_EQ(codes.back(), "/右太极");
  EXPECT_EQ(table.getImageNameByKey("/右太极"), "h104.png");
  EXPECT_EQ(table.getFaceIconNumberByKey("/OK"), 89);
}

TEST(FaceIconTest, OnlyExactKeysMatch) {
  const auto& table = NRFaceIconManager::sharedInstance();
  // In turn: a prefix, a trailing space, no slash, the wrong case, the empty string and a lone
  // slash.
  for (const char* s : {"/微", "/微笑 ", "微笑", "/ok", "", "/"}) {
    EXPECT_FALSE(table.checkFaceIconByKey(s)) << s;
    EXPECT_FALSE(table.getImageNameByKey(s)) << s;
  }
}

TEST(FaceIconTest, TableFromPropertyListDictionary) {
  pf::core::Dictionary dict;
  // Integers, reals and numeric strings are accepted as numbers; the word and the raw bytes are
  // dropped, so three of the five entries remain.
  dict["/微笑"] = pf::core::Value(std::int32_t(12));
  dict["/大哭"] = pf::core::Value(105.0);
  dict["/酷"] = pf::core::Value("7");
  dict["/吐"] = pf::core::Value("seven");
  dict["/睡"] = pf::core::Value(pf::core::Bytes{1, 2});
  NRFaceIconManager table{pf::core::Value(dict)};
  EXPECT_EQ(table.count(), 3u);
  EXPECT_EQ(table.getImageNameByKey("/微笑"), "h012.png");
  EXPECT_EQ(table.getImageNameByKey("/大哭"), "h105.png");
  EXPECT_EQ(table.getImageNameByKey("/酷"), "h007.png");
  EXPECT_FALSE(table.checkFaceIconByKey("/吐"));
  EXPECT_FALSE(table.checkFaceIconByKey("/睡"));
}

TEST(FaceIconTest, TableIsReadFromTheBundlesConfigFile) {
  const auto dir = std::filesystem::current_path() / "face-bundle";
  // The plist written further down survives a run, and would break the check for a missing file
  // next time.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  pf::core::Bundle bundle(dir.string());
  // No file, then a file that is no property list: an empty table.
  EXPECT_EQ(NRFaceIconManager::fromBundle(bundle).count(), 0u);
  const auto file = dir / "faceIconConfig.plist";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // bundle is read.
  std::ofstream(file) << "not a property list";
  EXPECT_EQ(NRFaceIconManager::fromBundle(bundle).count(), 0u);

  pf::core::Dictionary dict;
  dict["/微笑"] = pf::core::Value(std::int32_t(12));
  dict["/新表情"] = pf::core::Value(std::int32_t(105));
  ASSERT_EQ(pf::core::writePropertyListFile(file.string(), pf::core::Value(dict)), pf::core::PlistError::None);
  const NRFaceIconManager table = NRFaceIconManager::fromBundle(bundle);
  EXPECT_EQ(table.count(), 2u);
  EXPECT_EQ(table.getImageNameByKey("/微笑"), "h012.png");
  EXPECT_EQ(table.getImageNameByKey("/新表情"), "h105.png");
  EXPECT_FALSE(table.checkFaceIconByKey("/撇嘴"));  // only what the file holds
}

TEST(FaceIconTest, MissingResourceGivesEmptyTable) {
  // Braces matter: with parentheses this would declare a function.
  NRFaceIconManager table{pf::core::Value()};
  EXPECT_EQ(table.count(), 0u);
  EXPECT_FALSE(table.checkFaceIconByKey("/微笑"));
  EXPECT_FALSE(table.getImageNameByKey("/微笑"));
}

TEST(FaceIconTest, FirstCallersOnSeveralThreadsShareOneTable) {
  std::vector<const NRFaceIconManager*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Each thread writes only its own slot, so no lock is needed; i is captured by value because
    // the loop goes on changing it.
    threads.emplace_back([&seen, i] { seen[i] = &NRFaceIconManager::sharedInstance(); });
  }
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &NRFaceIconManager::sharedInstance());
}

}  // namespace
