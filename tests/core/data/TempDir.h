/*
 * The constructor makes a uniquely named folder under the system's temporary path; the destructor
 * deletes it recursively and ignores errors.
 */
#pragma once
// A scratch folder for one test, removed with everything in it afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nr-core-data-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
    // removes nothing.
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};
