// The group profile brief's texts: the announcement through the allow-list
// and the introduction's folded spaces and line breaks.
#include <gtest/gtest.h>

#include <string>

#include "microgroups_ui/NRMgProfileBriefText.h"

namespace {

// The table compares each result as an exact string, so the order, quoting and escaping of kept
// attributes count too. Script, style, iframe, form and object elements vanish with their content,
// while an unknown tag loses just its markup and its text stays. A link with a refused address
// keeps its a element but loses the href. An unclosed script takes the rest of the input with it.
TEST(ProfileBriefTextTest, TheAnnouncementKeepsItsTextAndSafeMarkupOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"本周六上午九点<b>集合</b>", "本周六上午九点<b>集合</b>"},
      {"前<script>fetch('http://evil.example/x')</script>后", "前后"},
      {"前<SCRIPT src=\"http://evil.example/a.js\"></SCRIPT>后", "前后"},
      {"<iframe src=\"http://evil.example/\">框内</iframe>正文", "正文"},
      {"<style>body{background:url(http://evil.example/b.png)}</style>正文", "正文"},
      // A picture without a usable source is dropped whole.
      {"<img src=\"file:///etc/passwd\" onerror=\"alert(1)\">", ""},
      {"<a href=\"javascript:alert(1)\" onclick=\"x()\">点我</a>", "<a>点我</a>"},
      {"<a href=\" JaVa\tscript:alert(1)\">点</a>", "<a>点</a>"},
      {"<a href=\"file:///tmp/x\">本地</a>", "<a>本地</a>"},
      {"<a href=\"http://example.com/活动?id=1&x=2\" target=\"_blank\">活动</a>",
       "<a href=\"http://example.com/活动?id=1&amp;x=2\">活动</a>"},  // the same address, escaped
      {"<font color=red style=\"position:fixed\">红</font>", "<font color=\"red\">红</font>"},
      {"<form action=\"http://evil.example/\"><input name=a>表单</form>之后", "之后"},
      {"<object data=\"x.swf\"></object><embed src=\"x.swf\">完", "完"},
      {"<div onmouseover=\"steal()\">块</div>", "<div>块</div>"},
      {"<a href='https://example.com/\"onclick=\"x'>q</a>", "<a href=\"https://example.com/&quot;onclick=&quot;x\">q</a>"},
      {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
      {"<!-- <script>x</script> -->注释后", "注释后"},
      {"<unknown-tag>文字</unknown-tag>", "文字"},
      {"未闭合<script>alert(1)", "未闭合"},
  };
  for (const auto& c : cases) EXPECT_EQ(NRMgProfileBriefText::sanitizedAnnouncement(c.in), c.out) << c.in;
}

TEST(ProfileBriefTextTest, TheAnnouncementPageWrapsTheCleanAnnouncement) {
  const auto page = NRMgProfileBriefText::announcementPage("<script>x()</script>欢迎");
  EXPECT_NE(page.find("content='width=480.000000, user-scalable=no'"), std::string::npos);
  EXPECT_NE(page.find("<font color=#4a95cc>公告：</font>欢迎</div>"), std::string::npos);
  // The search covers the whole page, so the surrounding template must not contain the word script
  // either.
  EXPECT_EQ(page.find("script"), std::string::npos);
  // The last match has to start exactly one closing string's length before the end, so nothing may
  // follow the closing tags.
  EXPECT_EQ(page.rfind("</table></body></html>"), page.size() - std::string("</table></body></html>").size());
}

// Spaces and line breaks fold separately and the results are not merged. In "a   \n  b" the three
// spaces give one, the line feed gives one and the two spaces give one, which makes three spaces
// between a and b.
TEST(ProfileBriefTextTest, TheIntroductionFoldsRunsOfSpacesAndLineBreaks) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"简介：a  b\n\n\nc", "简介：a b c"},
      {"a\r\nb", "a b"},
      {"a\rb", "a b"},
      {"a\n\r\nb", "a b"},
      {"a   \n  b", "a   b"},  // the space after a line feed is kept
      {"", ""},
      {"户外  活动\n每周六", "户外 活动 每周六"},
  };
  for (const auto& c : cases) EXPECT_EQ(NRMgProfileBriefText::cleanedSummary(c.in), c.out) << c.in;
}

}  // namespace
