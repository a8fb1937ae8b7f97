#pragma once
// Writing a generator's drawing as a PNG file.

#include <filesystem>

namespace pf::gfx {
class BitmapContext;
}

namespace nr_tools {

// Encodes the context's picture and writes it to the file, replacing one
// there. False when the picture cannot be encoded (the file is left alone)
// or the file cannot be written.
bool writePngFile(const pf::gfx::BitmapContext& context, const std::filesystem::path& file);

}  // namespace nr_tools
