/*
 * Checks how a request stores its header fields, which fields and methods count as valid, and how
 * a response finds a field. It works on plain objects without any connection. In both classes
 * names match whatever their case; on a request, setting replaces a value while adding appends to
 * it.
 */
#include <gtest/gtest.h>

#include "pf/net/URLRequest.h"
#include "pf/net/URLResponse.h"

using pf::net::URLRequest;

TEST(URLRequest, HeaderFieldsAreSetAndAddedWithoutRegardToCase) {
  URLRequest r("http://example.test/");
  r.setValue("a", "X-Thing");
  r.setValue("text/plain", "Content-Type");
  r.setValue("b", "x-thing");  // replaces, keeps the first name and place
  r.addValue("c", "X-THING");
  r.addValue("gzip", "Accept-Encoding");
  ASSERT_EQ(r.allHTTPHeaderFields().size(), 3u);
  // Five calls leave three fields. For X-Thing, "a" is replaced by "b" and "c" is then joined on
  // with a comma and no space.
  EXPECT_EQ(r.allHTTPHeaderFields()[0], (std::pair<std::string, std::string>{"X-Thing", "b,c"}));
  EXPECT_EQ(r.valueForHTTPHeaderField("content-type"), "text/plain");
  EXPECT_EQ(r.valueForHTTPHeaderField("Accept-Encoding"), "gzip");
  EXPECT_FALSE(r.valueForHTTPHeaderField("Missing").has_value());
  EXPECT_EQ(r.httpMethod(), "GET");
  EXPECT_FALSE(r.httpBody().has_value());
  r.setHTTPBody(pf::core::Bytes{});
  EXPECT_TRUE(r.httpBody().has_value());  // present and empty differs from absent
}

TEST(URLRequest, HeaderFieldValidity) {
  struct Case {
    std::string name, value;
    bool valid;
  };
  // Values may be empty and may hold tabs or bytes above 0x7F, but no CR, LF or zero byte. Names
  // are stricter: they must not be empty or contain a space, a colon or a line break.
  const Case cases[] = {
      {"Host", "10.0.0.1:8080", true},
      {"x_online_host", "h.example.test", true},
      {"X-Empty", "", true},
      {"X-Utf8", "\xE5\xBE\xAE\xE5\x8D\x9A", true},
      {"X-Tab", "a\tb", true},
      {"X-Inject", "a\r\nEvil: 1", false},
      {"X-Lf", "a\nb", false},
      {"X-Cr", "a\rb", false},
      {"X-Nul", std::string("a\0b", 3), false},
      {"Bad Name", "v", false},
      {"Bad:Name", "v", false},
      {"Bad\r\nName", "v", false},
      {"", "v", false},
  };
  for (auto& c : cases) EXPECT_EQ(URLRequest::isValidHeaderField(c.name, c.value), c.valid) << c.name;
  EXPECT_TRUE(URLRequest::isValidMethod("POST"));
  EXPECT_FALSE(URLRequest::isValidMethod("PO ST"));
  EXPECT_FALSE(URLRequest::isValidMethod("GET\r\n"));
  EXPECT_FALSE(URLRequest::isValidMethod(""));
}

TEST(URLResponse, LooksUpFieldsWithoutRegardToCase) {
  pf::net::URLResponse r;
  // Two fields differ only in case; the lookup returns the first in the list, "1", and does not
  // join them.
  r.headerFields = {{"Content-Type", "a/b"}, {"X-Two", "1"}, {"x-two", "2"}};
  EXPECT_EQ(r.valueForHTTPHeaderField("content-type"), "a/b");
  EXPECT_EQ(r.valueForHTTPHeaderField("X-TWO"), "1");
  EXPECT_FALSE(r.valueForHTTPHeaderField("X-Three"));
}
