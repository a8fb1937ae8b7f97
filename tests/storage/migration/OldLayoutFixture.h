#pragma once
// Files in the previous version's layout, made by the tests: SQLite databases
// built with plain statements, and pictures.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pf/core/Value.h"

namespace oldlayout {

// Runs the statements on a new database file (its folder is made first).
inline void makeDatabase(const std::filesystem::path& path, const std::vector<std::string>& statements) {
  std::filesystem::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  for (const auto& sql : statements) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
  }
  sqlite3_close(db);
}

inline void writeBytes(const std::filesystem::path& path, const pf::core::Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline pf::core::Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return pf::core::Bytes(std::istreambuf_iterator<char>(in), {});
}

// A digest-like value: `size` bytes counting up from `first`.
inline pf::core::Bytes counting(std::size_t size, std::uint8_t first) {
  pf::core::Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

}  // namespace oldlayout
