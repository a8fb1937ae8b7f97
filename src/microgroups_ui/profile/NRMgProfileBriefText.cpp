/*
 * Prepares the texts of a group's profile: an announcement wrapped in a small HTML page, and a
 * summary flattened to a single line.
 */
#include "microgroups_ui/NRMgProfileBriefText.h"

#include "richtext/PageTextCleaner.h"

std::string NRMgProfileBriefText::sanitizedAnnouncement(const std::string& html) {
  return richtext::cleanPageText(html);
}

std::string NRMgProfileBriefText::announcementPage(const std::string& announcement) {
  std::string page =
      "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>body{background-color: "
      "transparent}td{vertical-align:top;font-size:18px; font-family:Heiti SC;} A:link {color: #337498; "
      "text-decoration: none}A:visited {color:  #337498; text-decoration: none}A:hover {color:  #337498; "
      "text-decoration: none}</style></head><body><table>";
  page += "<tr><td width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">"
          "<font color=#4a95cc>公告：</font>";
  // The announcement goes through the cleaner before it is joined in; the rest of the page is
  // fixed markup written by this method.
  page += sanitizedAnnouncement(announcement);
  page += "</div></td><td width=1></td></tr>";
  page += "</table></body></html>";
  return page;
}

// Runs are folded against the last character kept, then each remaining break becomes one space.
// "a\r\n\r\nb" folds to "a\r\nb" and ends as "a b". A space next to a break is kept, so "a \nb"
// ends with two spaces between the letters.
std::string NRMgProfileBriefText::cleanedSummary(const std::string& text) {
  std::string folded;
  for (char c : text) {
    const char last = folded.empty() ? '\0' : folded.back();
    if (c == ' ' && last == ' ') continue;
    if ((c == '\r' || c == '\n') && last == '\n') continue;
    folded += c;
  }
  std::string out;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] == '\r' && i + 1 < folded.size() && folded[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (folded[i] == '\r' || folded[i] == '\n') {
      out += ' ';
    } else {
      out += folded[i];
    }
  }
  return out;
}
