#pragma once
// The style every page starts from: how the HTML elements display before a
// page's own style sheets apply.

namespace pf::web {

const char* defaultStyleSheet();

}  // namespace pf::web
