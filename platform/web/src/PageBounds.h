#pragma once
// The page as the HTML engine gets it: read once with an HTML tokenizer and
// written out again within PageLimits. Tags come out balanced (the open
// elements are tracked with the closes HTML implies: paragraphs before
// blocks, list items, cells, rows, headings, links), comments and processing
// instructions are left out, scripts are left out with their content, and
// whatever passes a limit is flattened, clamped or cut as PageLimits says.
// Linear in the page's length.

#include <string>
#include <string_view>

#include "pf/web/PageLimits.h"

namespace pf::web {

std::string boundedPage(std::string_view html, const PageLimits& limits = PageLimits());

}  // namespace pf::web
