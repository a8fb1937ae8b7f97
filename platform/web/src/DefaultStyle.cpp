/*
 * Holds one constant style sheet that gives HTML elements their basic display, margins, fonts and
 * list markers, and hands it out as a C string. It is plain data with static lifetime: nothing is
 * built or parsed here, and callers must not free it.
 */
#include "src/DefaultStyle.h"

namespace pf::web {

namespace {

// Order matters among rules of equal weight. The 40px left margin for lists stands after the rule
// giving them "1em 0", so it replaces just the left side and keeps the top and bottom; swapped,
// lists would lose their indent. Nested lists win by their longer selectors instead. Sizes in em
// multiply: with a 16px parent an h1 is 32px, and its 0.67em margin, taken from its own size, is
// about 21px.
const char kDefaultStyle[] = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre,
header, footer, section, article, nav, aside, main, figure, figcaption { display: block; }
head, script, style, title, meta, link, base, noscript, template, iframe, object, embed,
[hidden], area, map, param { display: none; }
body { margin: 8px; color: black; line-height: normal; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; vertical-align: inherit; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1em 0; }
blockquote { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
b, strong, b *, strong * { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
hr { border: 1px inset gray; margin: 0.5em auto; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul ul, ol ul { list-style-type: circle; }
center { text-align: center; }
a:link, a:visited { color: #0000ee; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
input, textarea, select, button { display: inline-block; }
)CSS";

}  // namespace

// The raw string ends at its CSS delimiter, so parentheses and quotes inside the rules need no
// escaping.
const char* defaultStyleSheet() { return kDefaultStyle; }

}  // namespace pf::web
