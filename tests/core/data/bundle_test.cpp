/*
 * Checks how a Bundle finds resource files, reads its Info.plist and looks up localized strings,
 * and how parseStringsFile reads the text format of the string tables. The first test asks the
 * main bundle for fixed values; the next two write small bundles into a TempDir with put() before
 * opening them. The parser tests work on text in memory and need no files.
 */
#include "pf/core/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "pf/core/AtomicFile.h"

using namespace pf::core;

namespace {

void put(const TempDir& dir, const std::string& rel, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(dir / rel).parent_path());
  // A failed ASSERT returns from this helper only, which has to be void for that; the calling test
  // still runs on.
  ASSERT_EQ(writeFileInPlace(dir / rel, text), 0);
}

}  // namespace

TEST(Bundle, MainBundleInfoAndStrings) {
  auto main = Bundle::mainBundle();
  EXPECT_EQ(main, Bundle::mainBundle());
  EXPECT_EQ(main->bundleIdentifier(), "local.microblog.pad");
  EXPECT_EQ(main->shortVersionString(), "2.8.0");
  EXPECT_EQ(*main->objectForInfoDictionaryKey("CFBundleVersion").string(), "1.0");
  EXPECT_TRUE(main->objectForInfoDictionaryKey("NoSuchKey").isNull());
  EXPECT_EQ(main->localizedStringForKey("str_data_load_error"), "数据加载失败");
  // An unknown key comes back as itself, unless the caller passes a text to use instead.
  EXPECT_EQ(main->localizedStringForKey("str_not_there"), "str_not_there");
  EXPECT_EQ(main->localizedStringForKey("str_not_there", "fallback"), "fallback");
  EXPECT_TRUE(main->pathForResource("Info", "plist"));
}

TEST(Bundle, FindsResourcesByNameTypeAndFolder) {
  TempDir dir;
  put(dir, "face.png", "png");
  put(dir, "Theme/themes.plist", "<plist version=\"1.0\"><array/></plist>");
  put(dir, "zh-Hans.lproj/only.txt", "lproj");
  // Same name as the file at the root, which must win. The lproj folder still has to be searched,
  // or only.txt would not be found.
  put(dir, "zh-Hans.lproj/face.png", "shadowed");
  Bundle b(dir.path() + "/");
  EXPECT_EQ(b.resourcePath(), dir.path());

  struct Case {
    const char* name;
    const char* type;
    const char* subdirectory;
    std::optional<std::string> expected;  // relative to the bundle
  };
  const Case cases[] = {
      {"face", "png", "", "face.png"},
      {"face", ".png", "", "face.png"},
      {"face.png", "", "", "face.png"},
      {"themes", "plist", "Theme", "Theme/themes.plist"},
      {"Theme/themes", "plist", "", "Theme/themes.plist"},
      {"Theme/themes.plist", "", "", "Theme/themes.plist"},
      {"only", "txt", "", "zh-Hans.lproj/only.txt"},
      {"face", "jpg", "", std::nullopt},
      {"", "png", "", std::nullopt},
      {"../face", "png", "Theme", std::nullopt},
      {"face", "png", "..", std::nullopt},
      {"/etc/passwd", "", "", std::nullopt},
      {"passwd", "", "/etc", std::nullopt},
  };
  // The type may carry its dot or be part of the name, and the name may include a folder. Absolute
  // paths and ".." find nothing: "../face" from Theme would lead to the real face.png, so that row
  // shows that the climb itself is refused.
  for (const auto& c : cases) {
    auto found = b.pathForResource(c.name, c.type, c.subdirectory);
    if (c.expected)
      EXPECT_EQ(found, dir.path() + "/" + *c.expected) << c.name << "." << c.type;
    else
      EXPECT_EQ(found, std::nullopt) << c.name << "." << c.type;
  }
}

TEST(Bundle, StringTablesAndInfoOfAnotherBundle) {
  TempDir dir;
  put(dir, "Info.plist",
      "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>test.bundle</string></dict></plist>");
  put(dir, "zh-Hans.lproj/Localizable.strings", "\"hello\" = \"你好\";\n");
  put(dir, "zh-Hans.lproj/Other.strings", "/* another table */ \"hello\" = \"hi\";");
  // The first entry is well formed on purpose: a parser that kept what it had read before the
  // error would answer "b" for "a".
  put(dir, "zh-Hans.lproj/Broken.strings", "\"a\" = \"b\";\n\"c\" = ");
  Bundle b(dir.path());
  EXPECT_EQ(b.bundleIdentifier(), "test.bundle");
  EXPECT_EQ(b.shortVersionString(), "");
  EXPECT_EQ(b.localizedStringForKey("hello"), "你好");
  // An empty second argument counts as no fallback text, which is why the failed lookups below
  // return the key.
  EXPECT_EQ(b.localizedStringForKey("hello", "", "Other"), "hi");
  EXPECT_EQ(b.localizedStringForKey("a", "", "Broken"), "a");  // a table that does not parse is not used
  EXPECT_EQ(b.localizedStringForKey("hello", "", "Missing"), "hello");

  // The folder is never created; opening such a bundle is allowed and gives empty information.
  Bundle empty(dir / "nothing-here");
  EXPECT_TRUE(empty.infoDictionary().empty());
  EXPECT_EQ(empty.localizedStringForKey("k"), "k");
}

TEST(StringsFile, ParsesEntriesCommentsAndEscapes) {
  const std::string text =
      "\xEF\xBB\xBF/* header\n comment */\n"
      "\"plain\" = \"文本\";\n"
      "// a line comment \"not\" = \"read\";\n"
      "\"escapes\"=\"q\\\"b\\\\n\\nt\\tu\\U5FAE\\u00e9 pair\\ud83d\\ude00\";\n"
      "unquoted_key = word.with-dots ;\n"
      "\"dup\" = \"first\";  \"dup\" = \"second\";\n"
      "\"empty\" = \"\";\n";
  std::string error;
  auto table = parseStringsFile(text, &error);
  ASSERT_TRUE(table) << error;
  // Six entries are written but "dup" occurs twice and the later value replaces the earlier, so
  // five keys remain.
  EXPECT_EQ(table->size(), 5u);
  EXPECT_EQ(table->at("plain"), "文本");
  EXPECT_EQ(table->at("escapes"), "q\"b\\n\nt\tu微é pair😀");
  EXPECT_EQ(table->at("unquoted_key"), "word.with-dots");
  EXPECT_EQ(table->at("dup"), "second");
  EXPECT_EQ(table->at("empty"), "");
  EXPECT_EQ(table->count("not"), 0u);
}

TEST(StringsFile, RejectsBrokenText) {
  struct Case {
    const char* text;
    const char* errorStart;
  };
  const Case cases[] = {
      {"\"a\" = \"b\"", "line 1:"},          // no ';'
      {"\"a\" \"b\";", "line 1:"},           // no '='
      {"\n\n\"a\" = \"b;", "line 3:"},       // unterminated text
      {"\"a\" = \"b\"; /* open", "line 1:"},  // unterminated comment
      {"\"a\" = \"\\u12\";", "line 1:"},     // short escape
      {"\"a\" = \"\\ude00\";", "line 1:"},   // lone low surrogate
      {"= \"b\";", "line 1:"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parseStringsFile(c.text, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.text << " -> " << error;
  }
}
