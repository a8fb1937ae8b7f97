// The limits the web view puts on every page before its HTML engine sees it:
// hostile pages (depth, spans, sizes) parsed, laid out and drawn within the
// limits, ordinary pages handed on as they mean, and each limit at work on a
// small page.

#include "HostilePages.h"
#include "WebTestSupport.h"
#include "src/Page.h"
#include "src/PageBounds.h"

namespace webtest {
namespace {

using pf::web::boundedPage;
using pf::web::Page;
using pf::web::PageLimits;

struct LaidOut {
  pf::web::PageShape shape;
  pf::gfx::Size size;
};

LaidOut laidOut(const std::string& html) {
  Page page(html, "about:blank");
  layOutAndDrawTop(page);
  return {page.shape(), page.contentSize()};
}

TEST(PageLimitsTest, HostilePagesAreBoundedBeforeTheEngineTakesThem) {
  const PageLimits limits;
  for (const HostilePage& c : hostilePages()) {
    SCOPED_TRACE(c.what);
    // (How long each takes is measured by bench/web, not here.)
    const auto [shape, size] = laidOut(c.html);
    // The engine adds the document, its body and table sections.
    EXPECT_LE(shape.depth, limits.maxDepth + 8);
    EXPECT_LE(shape.elements, limits.maxElements + limits.maxTextNodes + 16);
    EXPECT_LE(shape.largestSpan, limits.maxSpan);
    EXPECT_LE(shape.tableCells, limits.maxTableCells);
    EXPECT_LE(shape.tableNesting, limits.maxTableNesting);
    if (c.clampedWidth) { EXPECT_LE(size.width, 2 * limits.maxLength + 100); }
  }
}

TEST(PageLimitsTest, OrdinaryPagesAreHandedOnAsTheyMean) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>T</title></head><body><p>a</p></body></html>",
       "<!DOCTYPE html><html><head><title>T</title><body><p>a</p>"},
      {"<p>one<p>two<div>three</div>", "<p>one</p><p>two</p><div>three</div>"},
      {"<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl>", "<ul><li>a</li><li>b</li></ul><dl><dt>t</dt><dd>d</dd></dl>"},
      {"<table><tr><td>a<td>b<tr><td>c</table>", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
      {"<table><tr><td><table><tr><td>in</table>out</table>",
       "<table><tr><td><table><tr><td>in</td></tr></table>out</td></tr></table>"},
      {"<h1>a<h2>b</h2>", "<h1>a</h1><h2>b</h2>"},
      {"<h1>a<p>b<h2>c", "<h1>a<p>b</p></h1><h2>c</h2>"},
      {"<a href=x>1<a href=y>2</a>", "<a href=\"x\">1</a><a href=\"y\">2</a>"},
      {"<b>bold<i>both</b>italic</i>", "<b>bold<i>both</i></b>italic"},
      {"<div>a</span>b</div>", "<div>ab</div>"},
      {"<table><tr><td>x</div></td></tr></table>", "<table><tr><td>x</td></tr></table>"},
      {"<IMG SRC=a.png ALT='say \"hi\"' hidden><BR/>", "<img src=\"a.png\" alt=\"say &quot;hi&quot;\" hidden><br />"},
      {"<img src=a.png src=b.png>", "<img src=\"a.png\">"},
      {"<style>p{color:red}</style><script>document.write('<b>')</script>x", "<style>p{color:red}</style>x"},
      {"<textarea><b>t</b></textarea><title>a<b</title>", "<textarea><b>t</b></textarea><title>a<b</title>"},
      {"<!-- note --><?php x ?>a < b", "a &lt; b"},
      {"<svg><circle r=\"1\"/><g></g></svg>t", "<svg><circle r=\"1\" /><g></g></svg>t"},
      {"<plaintext><b>", "<pre>&lt;b></pre>"},
      {"<td>outside</td><tr>", "outside "},
      {"open<div class=\"never closed", "open"},
  };
  for (const Case& c : cases) EXPECT_EQ(boundedPage(c.in), c.out) << c.in;
}

TEST(PageLimitsTest, ElementsDeeperThanTheLimitAreFlattenedIntoTheirParentsText) {
  PageLimits limits;
  limits.maxDepth = 2;
  // A flattened block leaves a space so that the words around it stay apart.
  EXPECT_EQ(boundedPage("<div><div><div>c<b>d</b></div>b</div>a</div>z", limits),
            "<div><div> cd b</div>a</div>z");
  // Elements without content stay at any depth.
  EXPECT_EQ(boundedPage("<p><b><i>x<br>y</i></b></p>", limits), "<p><b>x<br>y</b></p>");
  // A closing tag of a flattened element does not close an open one after
  // the element it was flattened into has closed.
  EXPECT_EQ(boundedPage("<b><i><u>x</i></b><u>y</u>", limits), "<b><i>x</i></b><u>y</u>");
}

TEST(PageLimitsTest, EachLimitOnASmallPage) {
  PageLimits limits;
  limits.maxElements = 3;
  EXPECT_EQ(boundedPage("<p>1</p><p>2</p><p>3</p><p>4<br></p>5", limits), "<p>1</p><p>2</p><p>3</p> 4 5");
  EXPECT_EQ(boundedPage("<p>1</p><p>2</p><p>3</p>wo<b>r</b><span>d</span><li>x</li>", limits),
            "<p>1</p><p>2</p><p>3</p>word x ");

  limits = PageLimits();
  limits.maxTextBytes = 7;  // a character of three bytes cut in half
  EXPECT_EQ(boundedPage("<p>一二三</p><p>四</p>", limits), "<p>一二</p>");
  limits = PageLimits();
  limits.maxTextNodes = 5;  // "a", " ", "b", " ", "c"
  EXPECT_EQ(boundedPage("<p>a b c d</p>", limits), "<p>a b c</p>");

  limits = PageLimits();
  limits.maxStyleBytes = 4;
  EXPECT_EQ(boundedPage("<style>a{}</style><style>b{}</style>x", limits), "<style>a{}</style>x");

  limits = PageLimits();
  limits.maxAttributes = 2;
  EXPECT_EQ(boundedPage("<div a=1 b=2 a=3 c=4>x</div>", limits), "<div a=\"1\" b=\"2\">x</div>");

  limits = PageLimits();
  limits.maxSpan = 10;
  limits.maxLength = 500;
  EXPECT_EQ(boundedPage("<table width=900px border=7><tr><td colspan=99 rowspan=-2 width=50%>x</td>"
                        "<td colspan=abc height=1000.5>y</td></tr></table>",
                        limits),
            "<table width=\"500px\" border=\"7\"><tr><td colspan=\"10\" rowspan=\"1\" width=\"50%\">x</td>"
            "<td height=\"500\">y</td></tr></table>");

  limits = PageLimits();
  limits.maxTableNesting = 1;
  EXPECT_EQ(boundedPage("<table><tr><td>a<table><tr><td>b</td></tr></table>c</td></tr></table>", limits),
            "<table><tr><td>abc</td></tr></table>");

  limits = PageLimits();
  limits.maxInputBytes = 8;
  EXPECT_EQ(boundedPage("<p>一二三</p>", limits), "<p>一</p>");

  // NUL characters would end the engine's copy of the page.
  using namespace std::string_literals;
  EXPECT_EQ(boundedPage("a\0b<p title=\"x\0y\">c</p><d\0>"s),
            "a\xEF\xBF\xBD" "b<p title=\"x\xEF\xBF\xBDy\">c</p><d\xEF\xBF\xBD></d\xEF\xBF\xBD>");
}

TEST(PageLimitsTest, TablesStopGrowingAtTheCellBudget) {
  PageLimits limits;
  limits.maxTableCells = 6;
  // Two columns: three rows fit, the fourth and what follows in the table
  // are left out; the page goes on after the table.
  EXPECT_EQ(boundedPage("<table><tr><td>1<td>2<tr><td>3<td>4<tr><td>5<td>6<tr><td>7<td>8</table>after", limits),
            "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr><tr><td>5</td><td>6</td></tr>"
            "</table>after");
  // A span is narrowed to the columns left.
  EXPECT_EQ(boundedPage("<table><tr><td colspan=100>wide</td></tr></table>", limits),
            "<table><tr><td colspan=\"6\">wide</td></tr></table>");
  // Cells spanning rows take columns from the rows below.
  EXPECT_EQ(boundedPage("<table><tr><td rowspan=2 colspan=2>a</td><td>b</td></tr><tr><td colspan=5>c</td></tr>"
                        "</table>",
                        limits),
            "<table><tr><td rowspan=\"2\" colspan=\"2\">a</td><td>b</td></tr><tr><td colspan=\"1\">c</td></tr>"
            "</table>");
}

// The bounds of a bounded page are its own: bounding it again, with the same
// limits, hands the engine the same page.
TEST(PageLimitsTest, BoundingAgainChangesNothing) {
  using namespace std::string_literals;
  PageLimits small;
  small.maxStyleBytes = 32;
  small.maxLength = 100;
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // A sheet is counted as the engine gets it: this one grows by the
      // string and the block it leaves open (32 bytes read, 34 handed on).
      {"<style>p{x:\"\0\0\0\0\0\0\0\0\0</style>y"s, "y"},
      {"<style>p{x:\"\0\0\0\0\0\0\0</style>y"s,
       "<style>p{x:\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}</style>y"},
      // Squeezed, a sheet of more than 32 bytes fits.
      {"<style>p  {  color : red  }  /* a comment */</style>y", "<style>p{color:red}</style>y"},
      // A length would be written back with a character reference.
      {"<t width=d\">", "<t></t>"},
      {"<img height='5\"'>", "<img>"},
      // A style attribute is written as the engine reads it.
      {"<p style='font-family:\"A\"'>", "<p style=\"font-family:&quot;A&quot;\"></p>"},
      {"<p style=\"width:9&#57;9&amp;\">", "<p style=\"width:100&amp;\"></p>"},
      {"<p style=\"content:&quot;999&quot;;width:&#43;999px\">",
       "<p style=\"content:&quot;999&quot;;width:100px\"></p>"},
  };
  for (const Case& c : cases) {
    const std::string once = boundedPage(c.in, small);
    EXPECT_EQ(once, c.out) << c.in;
    EXPECT_EQ(boundedPage(once, small), once) << c.in;
  }
}

class PageLimitsViewTest : public WebTest {};

TEST_F(PageLimitsViewTest, AHostilePageGivenAsTextFinishesAndIsDrawn) {
  web_->loadHTMLString("<body style='margin:0'><p style='color:#ff0000;font-size:40px'>深</p>" +
                           repeated("<div>", 30000) + "x" + repeated("</div>", 30000),
                       std::nullopt);
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), "finish");
  const pf::gfx::Size fits = web_->sizeThatFits({0, 0});
  EXPECT_GT(fits.height, 20);
  EXPECT_LT(fits.height, 300);
  writePNG("deep_page.png");
  auto picture = render();
  ASSERT_TRUE(picture);
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += near(picture->pixelColor(x, y), pf::gfx::Color::rgb255(255, 0, 0), 0.2);
  EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace webtest
