// Resolving references against base addresses, and the questions the
// loader asks of addresses.

#include <gtest/gtest.h>

#include "src/WebUrl.h"

namespace pf::web {
namespace {

// Checks address handling as plain functions from text to text or to a yes or no, with no page or
// server involved. resolveUrl joins a reference to a base, isWebScheme accepts http and https, and
// fileUrlPath turns a file address into a decoded path or gives an empty result.
TEST(WebUrlTest, ResolvesReferencesAgainstABase) {
  const std::string base = "http://a/b/c/d;p?q";
  struct Case {
    const char* reference;
    const char* expected;
  };
  // The base's last segment is dropped before joining, so "g" lands in /b/c/. Two steps up already
  // reach the root, and a third in "../../../g" is ignored. The scheme is lowercased while the
  // host keeps its case.
  const Case cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},
      {"  g  ", "http://a/b/c/g"},
      {"HTTPS://Other/x/../y", "https://Other/y"},
      {"mailto:x@y", "mailto:x@y"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveUrl(base, c.reference), c.expected) << c.reference;
  // A base folder of a local page.
  EXPECT_EQ(resolveUrl("file:///app/res/", "icon.png"), "file:///app/res/icon.png");
  // Without an absolute base the reference stays as it is.
  EXPECT_EQ(resolveUrl("", "a/b"), "a/b");
}

TEST(WebUrlTest, SchemesAndFilePaths) {
  EXPECT_TRUE(isWebScheme("HTTP://x/"));
  EXPECT_TRUE(isWebScheme("https://x/"));
  for (const char* other : {"ftp://x/", "file:///x", "javascript:1", "about:blank", "/relative", "http//x"})
    EXPECT_FALSE(isWebScheme(other)) << other;
  EXPECT_EQ(fileUrlPath("file:///a/b%20c.png"), "/a/b c.png");
  EXPECT_EQ(fileUrlPath("file://localhost/a"), "/a");
  // Another host, an encoded zero byte and a different scheme each give no path.
  EXPECT_FALSE(fileUrlPath("file://server/a"));
  EXPECT_FALSE(fileUrlPath("file:///a%00b"));
  EXPECT_FALSE(fileUrlPath("http://x/a"));
}

}  // namespace
}  // namespace pf::web
