#pragma once
// The HTML a profile shows for a verified account's verification text. The
// server's text is reduced to a small allow-list before it is laid out:
// tables, divisions, paragraphs, fonts, pictures, line breaks, links and text
// styles, with their size, colour and alignment attributes; links and
// pictures only to http and https addresses. Scripts, style sheets, frames,
// forms, event attributes and everything else are dropped (the content of
// scripts, style sheets and frames with them), and every open element is
// closed at the end, so the text cannot leave the table cell it is put in.

#include <optional>
#include <string>
#include <string_view>

namespace nrprofile {

std::string sanitizeSummaryHtml(std::string_view html);

// True for an absolute http or https address.
bool isWebAddress(std::string_view url);

// The folder of the bundle's pictures as a file address (ending in "/"):
// the base of the verification page, against which only the page's own badge
// ("icon_authen_user@2x.png") resolves, since the cleaned text holds no
// relative address.
std::string bundleImagesBaseUrl();

}  // namespace nrprofile
