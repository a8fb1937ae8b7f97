// The multipart form writer: the exact bytes of fields and a file part, and
// heads that would break out of their quotes refused.

#include <gtest/gtest.h>

#include "pf/net/MultipartFormWriter.h"

namespace {

// Checks the body a multipart form writer builds, byte by byte, and the names and boundaries it
// refuses. Parts are chained onto a writer, finish() yields the body and ok() tells whether
// everything was accepted. The body is turned into a string through its iterators, so a zero byte
// in a file part does not cut the comparison short.
std::string text(const pf::core::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(MultipartFormWriterTest, FieldsAndAFileInOrder) {
  // The boundary itself begins with "==", so the content type shows three equals signs in a row:
  // one after the word boundary and two of its own.
  pf::net::MultipartFormWriter w("==B1==");
  w.addField("from", "6").addField("desc", "本视频").addFile("Filedata", "a.MOV", "application/octet-stream",
                                                               pf::core::Bytes{0x00, 0xff, '\r', '\n'});
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.contentType(), "multipart/form-data; boundary===B1==");
  // The explicit length 4 keeps the zero byte, which would otherwise end the literal. The file's
  // own CR LF stays as content, and a further CR LF leads into the closing line.
  EXPECT_EQ(text(w.finish()), std::string("--==B1==\r\n"
                                          "Content-Disposition: form-data; name=\"from\"\r\n\r\n6\r\n"
                                          "--==B1==\r\n"
                                          "Content-Disposition: form-data; name=\"desc\"\r\n\r\n本视频\r\n"
                                          "--==B1==\r\n"
                                          "Content-Disposition: form-data; name=\"Filedata\"; filename=\"a.MOV\"\r\n"
                                          "Content-Type: application/octet-stream\r\n\r\n") +
                                  std::string("\x00\xff\r\n", 4) + "\r\n--==B1==--\r\n");
}

TEST(MultipartFormWriterTest, FieldsOnlyEndWithTheClosingLine) {
  pf::net::MultipartFormWriter w("x");
  w.addField("a", "");
  // Four CR LF pairs follow the name: two end the head, one ends the empty value and one leads
  // into the closing line.
  EXPECT_EQ(text(w.finish()), "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\r\n\r\n--x--\r\n");
}

TEST(MultipartFormWriterTest, UnsafeHeadsAndBoundariesAreRefused) {
  // A quote would end the quoted name early and a CR LF would start a new head line. The third
  // entry needs its length 3, or the string would stop at the zero byte.
  const std::string bad[] = {"a\"; filename=\"x", "a\r\nX-Injected: 1", std::string("a\0b", 3)};
  for (const auto& name : bad) {
    pf::net::MultipartFormWriter w("b");
    w.addField(name, "v");
    EXPECT_FALSE(w.ok());
    pf::net::MultipartFormWriter f("b");
    f.addFile("Filedata", name, "application/octet-stream", {});
    EXPECT_FALSE(f.ok());
  }
  // MIME allows a boundary 1 to 70 characters and no space at its end, so 71 letters are one too
  // many.
  const std::string boundaries[] = {"", "has\"quote", "line\r\nbreak", std::string(71, 'a'), "end "};
  for (const auto& boundary : boundaries) {
    EXPECT_FALSE(pf::net::MultipartFormWriter(boundary).ok()) << boundary;
  }
  // A finished body takes no more parts.
  pf::net::MultipartFormWriter w("b");
  w.finish();
  w.addField("late", "v");
  EXPECT_FALSE(w.ok());
}

}  // namespace
