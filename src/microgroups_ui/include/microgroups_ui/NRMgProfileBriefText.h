#pragma once
// The texts of a group profile's brief: the announcement (server HTML) made
// safe and wrapped for the web view, and the introduction with its runs of
// spaces and line breaks folded into single spaces.

#include <string>

class NRMgProfileBriefText {
 public:
  // The announcement through the shared page-text allow-list
  // (richtext/PageTextCleaner.h): no scripts, style sheets, frames, objects
  // or forms (their content dropped too), no event or style attributes,
  // links and pictures only to http or https addresses, other markup
  // dropped and its text kept, closing tags balanced and the allow-list's
  // limits on length, depth, elements and sizes applied.
  static std::string sanitizedAnnouncement(const std::string& html);
  // The page the brief's web view loads (480 points wide, the caption
  // "公告：" before the announcement).
  static std::string announcementPage(const std::string& announcement);
  // Drops a space after a kept space and a CR or LF after a kept LF, then
  // turns CRLF, CR and LF into one space each.
  static std::string cleanedSummary(const std::string& text);
};
