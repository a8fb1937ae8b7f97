#pragma once
// The folder of the application's resources (the bundle), where the font
// configuration ("fonts/fonts.conf") and the named pictures live.

#include <string>

namespace pf::gfx {

// The folder set last by setResourceDirectory; before that the main
// bundle's resource folder (pf::core::Bundle, which follows NR_BUNDLE_DIR).
std::string resourceDirectory();
// Sets the folder. Fonts read their configuration once, on first use, so set
// it before any text is measured; named pictures follow at once.
void setResourceDirectory(std::string directory);

}  // namespace pf::gfx
