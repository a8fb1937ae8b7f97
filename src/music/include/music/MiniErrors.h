#pragma once
// Error domains of the music library's own loads. URL-loading failures use
// pf::net's domain and codes (pf/net/URLError.h).

// A resource of the application bundle that is missing (code 260).
inline constexpr const char* kMiniFileErrorDomain = "pf.core.FileErrorDomain";
inline constexpr int kMiniFileReadNoSuchFileError = 260;
