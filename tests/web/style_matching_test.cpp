// Matching style rules to elements within bounded work: hostile selectors
// counted in steps (never timed), ordinary rules still matching as they
// mean, style sheets squeezed and their long selectors dropped, and lengths
// clamped as the engine reads them.

#include <string>

#include "WebTestSupport.h"
#include "pf/gfx/BitmapContext.h"
#include "src/Page.h"
#include "src/PageBounds.h"
#include "src/StyleSheetBounds.h"

namespace webtest {
namespace {

using pf::web::Page;
using pf::web::PageLimits;

// Feeds pages and style sheets to the web engine and checks the work, the text and the picture
// that come out. Two routes are used: parseAndDraw takes HTML through parsing, layout 480 wide and
// drawing, then hands back step count, drop flag, size and bitmap; boundedStyleSheet and
// boundedPage are called directly and their rewritten text compared. The clamping tests take both
// routes, so a length has to be right in the text handed on and in the laid-out width. Each test
// builds its own pages and shares no state.
std::string times(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Outlives the page it describes: parseAndDraw's Page is destroyed on return, so the figures are
// copied out and the bitmap is owned here.
struct Parsed {
  long steps = 0;
  bool dropped = false;
  pf::gfx::Size size;
  std::unique_ptr<pf::gfx::BitmapContext> drawn;
};

Parsed parseAndDraw(const std::string& html) {
  Page page(html, "about:blank");
  page.parse();
  page.layout({480, 0}, false);
  Parsed p;
  p.steps = page.selectorSteps();
  p.dropped = page.styleRulesDropped();
  p.size = page.contentSize();
  p.drawn = pf::gfx::BitmapContext::create(480, 200);
  // A white ground goes down first, so that a pixel the page leaves unpainted has a known colour
  // when a test reads it.
  p.drawn->setFillColor(pf::gfx::Color::white());
  p.drawn->fillRect(pf::gfx::Rect(0, 0, 480, 200));
  page.draw(*p.drawn);
  return p;
}

TEST(StyleMatchingTest, HostileSelectorsAreMatchedInABoundedCountOfSteps) {
  const PageLimits limits;
  // The default style sheet is counted too (never cut short): a few
  // hundred selectors tried on each element.
  const long defaultSheet = 400L * (limits.maxElements + 16);
  // mostSteps is a ceiling, not an expected count; dropped says whether the page must report that
  // rules were given up.
  struct Case {
    const char* what;
    std::string html;
    long mostSteps;
    bool dropped;
  };
  // No em exists in these pages, so the selector can never match, and a matcher that tried every
  // choice of ancestors would go through them all before failing. For the span under 250 divs, 3
  // div parts can be placed in 250*249*248/6 = 2,573,000 ways and 4 parts in over 158 million, far
  // past the 200,000 steps allowed.
  const auto descendants = [](int divParts) {
    return "<style>em " + times("div ", divParts) + "span{color:red}</style>" + times("<div>", 250) + "<span>x";
  };
  const Case cases[] = {
      // About 1.3 KB each: a few hundred steps per element at most.
      {"3 div parts over 250 nested divs", descendants(3), 200000, false},
      {"4 div parts", descendants(4), 200000, false},
      {"6 div parts", descendants(6), 200000, false},
      {"16 div parts", descendants(16), 200000, false},
      {"12 sibling parts over 10,000 siblings",
       "<style>" + times("i ~ ", 12) + "b{color:red}i:nth-last-child(2n+1){color:blue}</style><div>" +
           times("<i>x</i>", 10000) + "<b>y</b></div>",
       limits.maxSelectorSteps + defaultSheet, true},
      {"256 KiB of rules over 2,000 elements", [] {
         // Every rule ends in b, so its last part fits each of the 2,000 elements and the missing
         // class is found only by looking further up. Filling 256,000 bytes takes 13,356 rules,
         // which makes about 26.7 million pairs of rule and element.
         std::string sheet;
         for (int i = 0; sheet.size() < (250u << 10); ++i) sheet += ".c" + std::to_string(i) + " b{color:red}";
         return "<style>" + sheet + "</style>" + times("<b>x</b>", 2000);
       }(),
       limits.maxSelectorSteps + defaultSheet, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = parseAndDraw(c.html);
    // A count of zero would pass the ceiling below without showing anything, so the counter must
    // have moved. The height check at the end makes sure the content is still laid out when rules
    // were dropped.
    EXPECT_GT(p.steps, 0);
    EXPECT_LE(p.steps, c.mostSteps);
    EXPECT_EQ(p.dropped, c.dropped);
    EXPECT_GT(p.size.height, 10);
  }
}

TEST(StyleMatchingTest, OrdinaryRulesStillMatchAsTheyMean) {
  // The target is the block across the top; red when the rule matches.
  const std::string body =
      "<body style='margin:0'><div class=a><em style='display:block'><div><div id=t><span style='display:block;height:20px'>x</span>"
      "</div></div></em></div><p class=b>1</p><p class=b>2</p></body>";
  // The selector is used as written in front of a red background; matches tells whether it reaches
  // the innermost span.
  struct Case {
    const char* selector;
    bool matches;
  };
  // The span's ancestors, from the inside out, are div#t, a plain div, em, div.a, body and html.
  // Two divs lie inside the em and three in all, hence "em div div span" matches while a third div
  // after em does not, and "div div div span" matches while a fourth div does not.
  const Case cases[] = {
      {"em div div span", true},
      {"em div div div span", false},
      {"div div div span", true},
      {"div div div div span", false},
      {"div.a em span", true},
      {".a > em span", true},
      {".a > div span", false},
      {".a em > div > div > span", true},
      {"body > div > em span", true},
      {"html body .a div #t span", true},
      {"em em span", false},
      {"div:first-child em span", true},
      {"em:hover span", false},
      {".nothing span, .a > span", false},
      {".nothing, #t span", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const Parsed p = parseAndDraw(std::string("<style>") + c.selector + "{background:#ff0000}</style>" + body);
    // With no body margin the 20-point span starts at the top, so y 10 is its middle; x 200 is
    // well clear of the letter at its left edge.
    const pf::gfx::Color at = p.drawn->pixelColor(200, 10);
    EXPECT_EQ(near(at, pf::gfx::Color::rgb255(255, 0, 0)), c.matches) << at.r << " " << at.g << " " << at.b << " " << at.a;
    // Plain selectors must stay within the step budget, or a missing match could be a dropped rule
    // instead of a real mismatch.
    EXPECT_FALSE(p.dropped);
  }
}

TEST(StyleMatchingTest, OrderedListsAreNumberedFromTheirStart) {
  const auto list = [](const std::string& start) {
    return parseAndDraw("<body style='margin:0'><ol " + start + " style='margin:0;padding-left:60px'>"
                        "<li>x</li><li>y</li></ol></body>");
  };
  const Parsed one = list("");
  const Parsed seven = list("start=7");
  // The markers are drawn left of the items: "1." and "2." differ from
  // "7." and "8.".
  int dark = 0;
  // Both counts are needed: differing alone would also pass if the second list drew no markers at
  // all, and dark alone would pass if start were ignored.
  int differing = 0;
  for (int y = 0; y < 40; ++y) {
    // The padding puts the item text at x 60, so stopping at 58 compares the markers and leaves
    // out the letters.
    for (int x = 0; x < 58; ++x) {
      dark += seven.drawn->pixelColor(x, y).r < 0.5;
      differing += !near(one.drawn->pixelColor(x, y), seven.drawn->pixelColor(x, y), 0.3);
    }
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(differing, 10);
}

TEST(StyleMatchingTest, StyleSheetsAreSqueezedAndLongSelectorsDropped) {
  using pf::web::boundedStyleSheet;
  struct Case {
    std::string in;
    std::string out;
  };
  // A long selector is cut from its comma list and the rule stays while another selector is left;
  // with none left the whole rule goes. Commas inside brackets or strings do not split the list. A
  // selector can also go for its length in characters, as the 1,101-character class does. Three
  // nested @media blocks are kept, a fourth is removed with its contents. Input that ends early
  // gets its quote and brace closed, and a lone final backslash is removed, since it would escape
  // the added quote.
  const Case cases[] = {
      {"p  {\n  color : red ;\n  margin: 0  auto }\n", "p{color:red;margin:0 auto}"},
      {"/* note */ a > b,\n c  d { x: 'a  b' } /* open", "a > b,c d{x:'a  b'}"},
      {"@import url(x.css);\n@media screen { p { color: red } }", "@import url(x.css);@media screen{p{color:red}}"},
      {"@font-face { font-family: A; src: url(a.ttf) }", "@font-face{font-family:A;src:url(a.ttf)}"},
      // 17 parts and 16.
      {times("a ", 16) + "b{color:red} " + times("a ", 15) + "b{color:blue}",
       times("a ", 15) + "b{color:blue}"},
      {"p," + times("a ", 20) + "b,q {color:red}", "p,q{color:red}"},
      {"[x='a,b'] i, " + times("a>", 20) + "b {c:d}", "[x='a,b'] i{c:d}"},
      {"." + std::string(1100, 'x') + "{c:d} p{c:d}", "p{c:d}"},
      {"@media a{@media b{@media c{@media d{p{c:d}}}}} q{c:d}", "@media a{@media b{@media c{}}}q{c:d}"},
      {"p{a:b", "p{a:b}"},
      {"p{a:\"b", "p{a:\"b\"}"},
      {"p{a:'b\\", "p{a:'b'}"},
      {"p{a:'b\\'", "p{a:'b\\''}"},
      {"} p{a:b}", "p{a:b}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boundedStyleSheet(c.in), c.out) << c.in;
    // Bounded again, a sheet stays as it is.
    EXPECT_EQ(boundedStyleSheet(c.out), c.out) << c.in;
  }

  // The words and spaces a page's sheets may take: the sheet ends before
  // the rule that would pass them.
  std::size_t words = 5;
  // The count is a budget passed in and lowered. "a b" is two words and a space, costing 3 of the
  // 5; "e f" needs 3 more but 2 are left, so the sheet stops there and 2 remains.
  EXPECT_EQ(boundedStyleSheet("a b{c:d} e f{g:h}", {}, &words), "a b{c:d}");
  EXPECT_EQ(words, 2u);
  PageLimits limits;
  // One budget covers all style elements of a page: the first sheet takes 3 of 4, and the 5 that
  // "e f g" needs no longer fit, which leaves the second element empty.
  limits.maxStyleWords = 4;
  EXPECT_EQ(pf::web::boundedPage("<style>a b{c:d}</style><style>e f g{h:i}</style>x", limits),
            "<style>a b{c:d}</style><style></style>x");
}

TEST(StyleMatchingTest, LengthsAreClampedAsTheEngineReadsThem) {
  const PageLimits limits;
  struct Case {
    const char* attributes;
    const char* bounded;  // the table's start tag handed on
  };
  // Values beyond the limit are cut to it with sign and unit kept, whether written plain, with an
  // exponent or in hex (0x100000 is 1,048,576). Values within it keep their text, leading spaces
  // included. The attribute is removed for nan and for a number starting with a character
  // reference; a slash before the equals sign leaves width without a value.
  const Case cases[] = {
      {"width/=999999", "<table width>"},
      {"width=999999", "<table width=\"16384\">"},
      {"width=+999999", "<table width=\"16384\">"},
      {"width=1e9", "<table width=\"16384\">"},
      {"width=0x100000", "<table width=\"16384\">"},
      {"width=inf", "<table width=\"16384\">"},
      {"width=-1e9px", "<table width=\"-16384px\">"},
      {"width=&#57;99999", "<table>"},
      {"width=nan", "<table>"},
      {"width='  800px'", "<table width=\"  800px\">"},
      {"width=50%", "<table width=\"50%\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string html = std::string("<table ") + c.attributes + " border=1><tr><td>x</td></tr></table>";
    const std::string bounded = pf::web::boundedPage(html);
    // Cuts the output before the border attribute and closes the tag again, so only the width part
    // is compared.
    EXPECT_EQ(bounded.substr(0, bounded.find(" border")) + ">", c.bounded);
    const Parsed p = parseAndDraw(html);
    EXPECT_LE(p.size.width, limits.maxLength + 100);
  }
}

// Lengths in a style attribute or a sheet are clamped as the width
// attribute is: to 16,384 points, a unit of a fixed size counted in points.
TEST(StyleMatchingTest, StyleLengthsAreClampedAsTheEngineReadsThem) {
  const PageLimits limits;
  struct Case {
    const char* style;
    const char* bounded;  // the style as handed on
  };
  // The limit is converted to the unit and rounded down: 16384 / 96 = 170.67 gives 170in, 16384 *
  // 72 / 96 gives 12288pt, and 170.67 * 25.4 = 4334.9 gives 4334mm. Numbers in colours, strings
  // and url() are left alone, and so is 1e9px, unlike the same exponent in a width attribute.
  // Double quotes come out as &quot; because the attribute is written back between double quotes.
  const Case cases[] = {
      {"width:999999px", "width:16384px"},
      {"WIDTH: +999999.5PX !important", "WIDTH: 16384PX !important"},
      {"width:9&#57;9999px", "width:16384px"},
      {"margin-left:999999in", "margin-left:170in"},
      {"padding:0 999999pt", "padding:0 12288pt"},
      {"margin:-999999px 1cm", "margin:-16384px 1cm"},
      {"border:999999mm solid #999999", "border:4334mm solid #999999"},
      {"width:16384px;height:1e9px", "width:16384px;height:1e9px"},
      {"font-family:\"999999\";background:url(999999.png) 999999px",
       "font-family:&quot;999999&quot;;background:url(999999.png) 16384px"},
  };
  for (const char* element : {"div", "table"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(element) + " " + c.style);
      const std::string html = std::string("<") + element + " style='" + c.style + "'>x";
      const std::string bounded = pf::web::boundedPage(html);
      EXPECT_EQ(bounded.substr(0, bounded.find('>') + 1), std::string("<") + element + " style=\"" + c.bounded + "\">");
      // (Padding and borders stand on both sides.)
      EXPECT_LE(parseAndDraw(html).size.width, 2 * limits.maxLength + 100);
    }
  }
  // The page's own sheets and the sheets it fetches alike.
  EXPECT_EQ(pf::web::boundedPage("<style>div{width:999999px}@media print{p{margin:0 -999999in}}</style>"),
            "<style>div{width:16384px}@media print{p{margin:0 -170in}}</style>");
  EXPECT_LE(parseAndDraw("<style>div{width:999999px}</style><div>x</div>").size.width, limits.maxLength + 100);
  // The sheet's text is handed over under the address the link names, with a parse before and
  // another after it, so nothing is fetched here.
  Page fetching("<link rel=stylesheet href='http://e.example/a.css'><div>x</div>", "http://e.example/");
  fetching.parse();
  fetching.addStyleSheet("http://e.example/a.css", "div{width:999999px}");
  fetching.parse();
  fetching.layout({480, 0}, false);
  // Layout is given only 480, so a width past 16,000 shows that the added sheet took effect;
  // without this the upper bound would pass even if the sheet were ignored.
  EXPECT_GT(fetching.contentSize().width, 16000);
  EXPECT_LE(fetching.contentSize().width, limits.maxLength + 100);
}

}  // namespace
}  // namespace webtest
