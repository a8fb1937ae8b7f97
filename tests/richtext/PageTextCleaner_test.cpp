// The page-text allow-list shared by the verification text and the group
// announcement: what it keeps and drops, the choices between the two lists it
// replaced, and its limits against hostile texts (depth, elements, length,
// spans and sizes, and texts that cost quadratic work before).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "richtext/PageTextCleaner.h"

namespace {

using richtext::cleanPageText;

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The shape of a cleaned text, read back by a strict reader: every closing
// tag closes the innermost open element, nothing is left open, and the
// counts the limits speak of.
struct CleanedShape {
  bool balanced = true;
  int maxDepth = 0;
  int elements = 0;
  std::size_t textBytes = 0;
  long largestSpan = 0;
  long largestLength = 0;
};

long numberIn(const std::string& tag, const std::string& attribute) {
  const std::string key = " " + attribute + "=\"";
  const auto at = tag.find(key);
  if (at == std::string::npos) return 0;
  return std::atol(tag.c_str() + at + key.size());
}

CleanedShape shapeOf(const std::string& cleaned) {
  CleanedShape shape;
  std::vector<std::string> open;
  std::size_t i = 0;
  while (i < cleaned.size()) {
    if (cleaned[i] != '<') {
      // A character reference counts as the one character it stands for.
      std::size_t j = i + 1;
      while (cleaned[i] == '&' && j < cleaned.size() && j - i <= 8 &&
             (std::isalnum(static_cast<unsigned char>(cleaned[j])) || cleaned[j] == '#'))
        ++j;
      i = cleaned[i] == '&' && j < cleaned.size() && cleaned[j] == ';' ? j + 1 : i + 1;
      ++shape.textBytes;
      continue;
    }
    const auto end = cleaned.find('>', i);
    if (end == std::string::npos) {
      shape.balanced = false;
      break;
    }
    const std::string tag = cleaned.substr(i, end - i + 1);
    i = end + 1;
    const bool closing = tag[1] == '/';
    const std::string name = tag.substr(closing ? 2 : 1, tag.find_first_of(" >") - (closing ? 2 : 1));
    if (closing) {
      if (open.empty() || open.back() != name) shape.balanced = false;
      if (!open.empty()) open.pop_back();
      continue;
    }
    ++shape.elements;
    shape.largestSpan = std::max({shape.largestSpan, numberIn(tag, "colspan"), numberIn(tag, "rowspan")});
    shape.largestLength = std::max({shape.largestLength, numberIn(tag, "width"), numberIn(tag, "height")});
    if (name == "br" || name == "hr" || name == "img") continue;
    open.push_back(name);
    shape.maxDepth = std::max(shape.maxDepth, static_cast<int>(open.size()));
  }
  if (!open.empty()) shape.balanced = false;
  return shape;
}

TEST(PageTextCleanerTest, KeepsTextAndTheAllowedMarkup) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"本周六<b>集合</b>，<i>别迟到</i>", "本周六<b>集合</b>，<i>别迟到</i>"},
      {"<table><tbody><tr><td colspan=2 align=center valign=top bgcolor=#eeeeee>格</td></tr></tbody></table>",
       "<table><tbody><tr><td colspan=\"2\" align=\"center\" valign=\"top\" bgcolor=\"#eeeeee\">格</td></tr></tbody>"
       "</table>"},
      {"<a href=\"https://example.com/p?a=1\" title=\"主页\">主页</a>",
       "<a href=\"https://example.com/p?a=1\" title=\"主页\">主页</a>"},
      {"<img src=\"http://example.com/a.png\" width=\"18\" height=\"18px\" alt=\"图\">",
       "<img src=\"http://example.com/a.png\" width=\"18\" height=\"18\" alt=\"图\">"},
      {"<font face=\"微软雅黑, Arial\" color=\"#FF0000\" size=\"+2\">字</font>",
       "<font face=\"微软雅黑, Arial\" color=\"#FF0000\" size=\"+2\">字</font>"},
      {"<div align=\"RIGHT\">右<br/>行<hr></div>", "<div align=\"right\">右<br>行<hr></div>"},
      {"1 < 2 > 0 &amp; 3", "1 &lt; 2 &gt; 0 &amp; 3"},
      {"<B>大写</B>", "<b>大写</b>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPageText(c.in), c.out) << c.in;
}

TEST(PageTextCleanerTest, NothingThatRunsLoadsOrEscapesIsKept) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"前<script>alert(1)</script>后", "前后"},
      {"<script>a</scriptx>alert(2)</script>后", "后"},
      {"<script>a</script\n>后", "后"},
      {"<ScRiPt>x()</sCrIpT>后", "后"},
      {"<style>*{background:url(http://e.example/x)}</style>后", "后"},
      {"<svg onload=alert(1)><circle/></svg>后", "后"},
      {"<svg/>后", "后"},
      {"<math><mi>x</mi></math>后", "后"},
      {"<iframe srcdoc=\"<script>x</script>\">框</iframe>后", "后"},
      {"<noscript><img src=http://e.example/x></noscript>后", "后"},
      {"<textarea><b>x</b></textarea>后", "后"},
      {"<plaintext><b>all of this</b>", ""},
      {"<a href=\"&#106;avascript:alert(1)\">点</a>", "<a>点</a>"},
      {"<a href=\"java&#x09;script:alert(1)\">点</a>", "<a>点</a>"},
      {"<a href=\"  JAVASCRIPT:alert(1)\">点</a>", "<a>点</a>"},
      {"<a href=\"data:text/html,<script>x</script>\">点</a>", "<a>点</a>"},
      {"<a href=\"http://\">点</a>", "<a>点</a>"},
      {"<a href=\"//e.example/x\">点</a>", "<a>点</a>"},
      {"<img src=x onerror=alert(1)>", ""},
      {"<img src=\"http://e.example/a.png\" onerror=\"alert(1)\" style=\"width:9999px\">",
       "<img src=\"http://e.example/a.png\">"},
      {"<div style=\"position:fixed\" class=\"x\" id=\"y\" onclick=\"z()\">块</div>", "<div>块</div>"},
      {"<b title='\"><script>alert(1)</script>'>x</b>",
       "<b title=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">x</b>"},
      {"<font face=\"x;background:url(http://e.example)\" color=\"red;x\" size=\"javascript\">字</font>",
       "<font>字</font>"},
      {"<font color=\"expression(alert(1))\">字</font>", "<font>字</font>"},
      {"<table><tr><td colspan=\"1;x\">格</td></tr></table>", "<table><tr><td>格</td></tr></table>"},
      {"<a href=\"http://e.example/\" target=_top>点</a>", "<a href=\"http://e.example/\">点</a>"},
      {"<!-- <script>x</script> -->注释后", "注释后"},
      {"<!--未闭合的注释<b>x</b>", ""},
      {"<![CDATA[<script>x</script>]]>后", "x]]&gt;后"},
      {"<?xml version=\"1.0\"?>后", "后"},
      {"<!DOCTYPE html>后", "后"},
      {"<link rel=stylesheet href=http://e.example/a.css><meta http-equiv=refresh content=0>后", "后"},
      {"<base href=\"http://e.example/\"><object data=x></object><embed src=x.swf><applet>y</applet>后", "后"},
      {"<form action=\"http://e.example/\"><input name=a><button>发送</button></form>后", "后"},
      {"</div></td></tr></table>逃出", "逃出"},
      {"<td>格</td><tr><th>头</th></tr><tbody>逃出</tbody>", "格 头 逃出 "},
      {"<table><tr><td>内</td></tr></table><td>外</td>", "<table><tr><td>内</td></tr></table> 外 "},
      {"<b>开<i>着", "<b>开<i>着</i></b>"},
      {"前<b class=\"没有结束", "前"},
      {"前<", "前&lt;"},
      {"a</>b</ 1>c", "abc"},
      {std::string("前\0后", 7), "前后"},
  };
  for (const auto& c : cases) {
    const std::string cleaned = cleanPageText(c.in);
    EXPECT_EQ(cleaned, c.out) << c.in;
    EXPECT_TRUE(shapeOf(cleaned).balanced) << c.in;
  }
}

// The two lists this cleaner replaced (the verification text's and the group
// announcement's) differed; each difference is decided one way here, for
// both screens.
TEST(PageTextCleanerTest, TheDifferencesOfTheFormerListsAreDecidedOneWay) {
  struct Case {
    const char* why;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Tag lists: the union, so an announcement keeps its lists and headings
      // and a verification text may use them too.
      {"lists", "<ul><li>一<li>二</ul><ol><li>三</li></ol>", "<ul><li>一</li><li>二</li></ul><ol><li>三</li></ol>"},
      {"headings", "<h2>标题</h2><center><small>小</small><big>大</big></center>",
       "<h2>标题</h2><center><small>小</small><big>大</big></center>"},
      // Dropped with content: the union; a void element among them goes alone.
      {"a form goes with its content", "<form><input name=a>表单</form>之后", "之后"},
      {"an embed goes alone", "<embed src=\"x.swf\">完", "完"},
      {"a frame goes alone", "<frame src=\"x\">完", "完"},
      // A picture without a usable source shows nothing: dropped.
      {"img without source", "<img width=10 height=10>字", "字"},
      {"img with a file source", "<img src=\"file:///etc/passwd\">字", "字"},
      // '&' in values: read as the page engine reads it, then escaped once.
      {"an escaped '&' is not escaped twice", "<a href=\"http://e.example/?a=1&amp;b=2\">x</a>",
       "<a href=\"http://e.example/?a=1&amp;b=2\">x</a>"},
      {"a bare '&' is escaped", "<a href=\"http://e.example/?a=1&b=2\">x</a>",
       "<a href=\"http://e.example/?a=1&amp;b=2\">x</a>"},
      // Closing tags balanced, open elements closed at the end.
      {"open elements are closed", "<div><b>粗", "<div><b>粗</b></div>"},
      {"a closing tag closes what is inside", "<div><b>粗</div>后", "<div><b>粗</b></div>后"},
      {"a stray closing tag is dropped", "<b>粗</i>体</b>", "<b>粗体</b>"},
      // Attribute values checked alike on every element.
      {"face and colour checked", "<font face=\"a\" color=\"#12345\">字</font>", "<font face=\"a\">字</font>"},
      {"an address needs more than its scheme", "<a href=\"https://\">x</a>", "<a>x</a>"},
      {"href only on links", "<div href=\"http://e.example/\">x</div>", "<div>x</div>"},
      {"src only on pictures", "<font src=\"http://e.example/\">x</font>", "<font>x</font>"},
      // A paragraph, list item or cell ends where HTML ends it, so no empty
      // element appears where a text left one open.
      {"paragraphs", "<p>一<p>二", "<p>一</p><p>二</p>"},
      {"headings", "<h2>一<p>二<h3>三", "<h2>一<p>二</p></h2><h3>三</h3>"},
      {"cells and rows", "<table><tr><td>a<td>b<tr><td>c</table>",
       "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPageText(c.in), c.out) << c.why;
}

// Hostile texts: each comes out within every limit, balanced, and quickly
// (the ceiling is far above what the cleaner needs and far below what a
// cleaner that scans the text or the open elements again per tag needs).
TEST(PageTextCleanerTest, HostileTextsComeOutWithinTheLimits) {
  struct Case {
    const char* what;
    std::string in;
  };
  const std::string rows = "<table>" + repeated("<tr><td>格</td></tr>", 100000) + "</table>";
  const Case cases[] = {
      {"30,000 nested divs", repeated("<div>", 30000) + "深" + repeated("</div>", 30000)},
      {"colspan 10000000", "<table><tr><td colspan=\"10000000\">x</td></tr></table>"},
      {"colspan 2147483647", "<table><tr><td colspan=\"2147483647\" rowspan=99999999999999999999>x</td></tr></table>"},
      {"100,000 rows", rows},
      {"4.8 MB of text", repeated("文字 text ", 400000)},
      {"40,000 empty style sheets", repeated("<style></style>", 40000) + "后"},
      {"80,000 b then 80,000 i", repeated("<b>", 80000) + "x" + repeated("</i>", 80000)},
      {"80,000 closing tags", repeated("</div>", 80000) + "x"},
      {"200,000 lone '<'", repeated("< ", 200000)},
      {"widths and heights", "<table width=99999999 height=\"100000%\"><tr><td width=1e9>x</td></tr></table>"
                             "<img src=\"http://e.example/a.png\" width=\"4294967296\" height=\"-5\">"},
      {"100,000 attributes", "<b " + repeated("title=x ", 100000) + ">x</b>"},
      {"an unclosed comment", "<!--" + repeated("<b>", 100000)},
      {"a script never closed", "<script>" + repeated("</scrip", 100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // (How long each takes is measured by bench/pagetext, not here.)
    const std::string cleaned = cleanPageText(c.in);
    const CleanedShape shape = shapeOf(cleaned);
    const richtext::PageTextLimits limits;
    EXPECT_TRUE(shape.balanced);
    EXPECT_LE(shape.maxDepth, limits.maxDepth);
    EXPECT_LE(shape.elements, limits.maxElements);
    EXPECT_LE(shape.textBytes, limits.maxTextBytes);
    EXPECT_LE(shape.largestSpan, limits.maxSpan);
    EXPECT_LE(shape.largestLength, limits.maxLength);
    EXPECT_LE(cleaned.size(), 256u << 10);
  }
}

TEST(PageTextCleanerTest, DeepElementsAreFlattenedIntoTheirParentsText) {
  richtext::PageTextLimits limits;
  limits.maxDepth = 2;
  EXPECT_EQ(cleanPageText("<div><p><b>粗<i>斜</i></b>尾</p>后</div>外", limits), "<div><p>粗斜尾</p>后</div>外");
  // The flattened element's closing tag does not close an open one.
  // A flattened block leaves a space so that the words around it stay apart.
  EXPECT_EQ(cleanPageText("<div><div><div>三</div>二</div>一</div>外", limits), "<div><div> 三 二</div>一</div>外");
  // Line breaks and pictures hold no content: they stay at any depth.
  EXPECT_EQ(cleanPageText("<b><i><u>a<br>b</u></i></b>", limits), "<b><i>a<br>b</i></b>");
}

TEST(PageTextCleanerTest, ElementsPastTheLimitAreFlattened) {
  richtext::PageTextLimits limits;
  limits.maxElements = 3;
  EXPECT_EQ(cleanPageText("<b>1</b><i>2</i><u>3</u><b>4</b><br>5", limits), "<b>1</b><i>2</i><u>3</u>4 5");
}

TEST(PageTextCleanerTest, FlattenedBlocksKeepTheirWordsApart) {
  richtext::PageTextLimits limits;
  limits.maxElements = 1;
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<p>一</p><p>word</p><p>two</p>", "<p>一</p> word two "},
      {"<p>a</p><div>b<br>c</div><li>d</li>", "<p>a</p> b c d "},
      {"<p>a</p>x<hr>y<h1>z</h1>", "<p>a</p>x y z "},
      // Inline elements join words as they did.
      {"<p>a</p>wo<b>r</b><span>d</span>", "<p>a</p>word"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPageText(c.in, limits), c.out) << c.in;
}

TEST(PageTextCleanerTest, LinkTextsLoseBidirectionalControls) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<a href='http://x.example/'>\xE2\x80\xAEgnp.exe</a>", "<a href=\"http://x.example/\">gnp.exe</a>"},
      {"<a href='http://x.example/'>a&#x202E;b&#8238c&#X202e;d</a>", "<a href=\"http://x.example/\">abcd</a>"},
      {"<a href='http://x.example/'>a&rlm;b&LRM;c\xE2\x80\x8F" "d\xE2\x81\xA6" "e\xD8\x9C" "f</a>",
       "<a href=\"http://x.example/\">abcdef</a>"},
      // Other references stay as they are; outside links the text is kept.
      {"<a href='http://x.example/'>&#x4E00;&amp;</a>", "<a href=\"http://x.example/\">&#x4E00;&amp;</a>"},
      {"\xE2\x80\xAEtxt", "\xE2\x80\xAEtxt"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPageText(c.in), c.out) << c.in;
}

// What is left out of a link's text (a NUL, a tag, a comment, a control)
// joins the text on either side: a control must not be made of the pieces,
// or the text would change when cleaned again.
TEST(PageTextCleanerTest, CleaningAgainChangesNothing) {
  using namespace std::string_literals;
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"<a>&rl\0m"s, "<a>&amp;rlm</a>"},
      {"<a href='http://e.example/'>&rl<x>m</a>", "<a href=\"http://e.example/\">&amp;rlm</a>"},
      {"<a>&r<!-- -->lm;</a>", "<a>&amp;rlm;</a>"},
      {"<a>&#82<script>x</script>06;x</a>", "<a>&amp;#8206;x</a>"},
      {"<a>&r&lrm;lm</a>", "<a>&amp;rlm</a>"},
      {"<a>&#x20&#x200F;0e;</a>", "<a>&amp;#x200e;</a>"},
      {"<a>&lr\xE2\x80\x8Fm</a>", "<a>&amp;lrm</a>"},
      {"<a>x&#<x>8207;</a>", "<a>x&amp;#8207;</a>"},
      // Bytes that are no character are read as U+FFFD before anything is
      // left out, so what is left out cannot join them into one.
      {"<a>\xE2\x80<x>\x8F</a>", "<a>\uFFFD\uFFFD</a>"},
      {"<a>\xE2\0\x80\x8F</a>"s, "<a>\uFFFD\uFFFD\uFFFD</a>"},
      {"<\x8C<a href=tt\0,'>\xE7\0\0\0"s + std::string(65, '\xE2') + "\0\0\x80\x8E\x9A\0" "0`\0\0;`\0\0a<t\xE6"s,
       "&lt;\uFFFD<a>" + repeated("\uFFFD", 69) + "0`;`a</a>"},
      // References that cannot become a control, and text outside links,
      // stay as they are.
      {"<a>a&b<x>c&amp;<x>rlm</a>", "<a>a&bc&amp;rlm</a>"},
      {"<a>&RL<i></i>M;</a>", "<a>&RL<i></i>M;</a>"},
      {"&rl\0m"s, "&rlm"},
  };
  for (const Case& c : cases) {
    const std::string once = cleanPageText(c.in);
    EXPECT_EQ(once, c.out) << c.in;
    EXPECT_EQ(cleanPageText(once), once) << c.in;
  }
}

// Bytes that are no character show as U+FFFD, one for each longest part of
// a sequence that could have begun one, as the page engine shows them, in
// text and in attribute values alike; characters stay as they are.
TEST(PageTextCleanerTest, BytesThatAreNoCharacterAreReadAsReplacementCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a\x80\xBF" "b\xFF", "a\uFFFD\uFFFD" "b\uFFFD"},                    // stray bytes
      {"\xC0\xAF|\xE0\x80\xAF", "\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD"},        // overlong forms
      {"\xED\xA0\x80|\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD"},  // surrogate, past U+10FFFF
      {"\xF0\x9F\x98\x80\xE5\x90\x8E\xC3\xA9", "\xF0\x9F\x98\x80\xE5\x90\x8E\xC3\xA9"},  // characters
      {"\xE5\x90<b>\xF0\x9F\x98</b>\xE5", "\uFFFD<b>\uFFFD</b>\uFFFD"},   // cut off by markup and the end
      {"<a href=\"http://e.example/\xE5\x90\">\xE5\x90</a>", "<a href=\"http://e.example/\uFFFD\">\uFFFD</a>"},
      {"<b title=\"\xC3\">x</b>", "<b title=\"\uFFFD\">x</b>"},
  };
  for (const Case& c : cases) {
    const std::string once = cleanPageText(c.in);
    EXPECT_EQ(once, c.out) << c.in;
    EXPECT_EQ(cleanPageText(once), once) << c.in;
  }
}

TEST(PageTextCleanerTest, TextPastTheLimitIsCutAtACharacterAndEverythingClosed) {
  richtext::PageTextLimits limits;
  limits.maxTextBytes = 7;  // two three-byte characters and a third cut in half
  EXPECT_EQ(cleanPageText("<b>一二三四</b><i>五</i>", limits), "<b>一二</b>");
  limits.maxTextBytes = 6;
  EXPECT_EQ(cleanPageText("<b>一二</b><i>三</i>", limits), "<b>一二</b><i></i>");
  // The text read is capped as well, at a character boundary.
  limits = richtext::PageTextLimits();
  limits.maxInputBytes = 8;
  EXPECT_EQ(cleanPageText("<b>一二三四</b>", limits), "<b>一</b>");
}

TEST(PageTextCleanerTest, SpansWidthsAndHeightsAreClampedToTheScreen) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cells[] = {
      {"<td colspan=10000000 rowspan=0>x</td>", "<td colspan=\"1024\" rowspan=\"1\">x</td>"},
      {"<td colspan=\"2147483648\">x</td>", "<td colspan=\"1024\">x</td>"},
      {"<td width=\"2000\" height=\"480.5px\">x</td>", "<td width=\"1024\" height=\"480\">x</td>"},
      {"<td width=\"-3\" height=\"12em\" colspan=\"x\">x</td>", "<td>x</td>"},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(cleanPageText(std::string("<table><tr>") + c.in + "</tr></table>"),
              std::string("<table><tr>") + c.out + "</tr></table>")
        << c.in;
  }
  EXPECT_EQ(cleanPageText("<table width=\"250%\" border=\"999999\">"), "<table width=\"100%\" border=\"1024\"></table>");
  EXPECT_EQ(cleanPageText("<font size=\"99\">x</font>"), "<font size=\"7\">x</font>");
}

TEST(PageTextCleanerTest, WebAddresses) {
  EXPECT_TRUE(richtext::isWebAddress("http://example.com"));
  EXPECT_TRUE(richtext::isWebAddress(" HTTPS://example.com/a"));
  EXPECT_FALSE(richtext::isWebAddress("http://"));
  EXPECT_FALSE(richtext::isWebAddress("javascript:alert(1)"));
  EXPECT_FALSE(richtext::isWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(richtext::isWebAddress("mailto:a@b.c"));
  EXPECT_FALSE(richtext::isWebAddress(""));
}

}  // namespace
