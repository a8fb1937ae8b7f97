// Every key the code looks up in the string table is in the bundle's table.
// The keys are found by reading the sources: the first argument of every
// call of a look-up function, a string literal or a named string constant.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pf/core/StringsFile.h"

namespace {

namespace fs = std::filesystem;

// Functions whose first argument is a key of the string table: the bundle's
// own look-up, and the small wrappers around it (free or own-class calls).
const char* const kBundleLookup = "localizedStringForKey";
const char* const kWrappers[] = {"localized", "clockText", "text", "postAlert", "postTip"};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text without comments; string and character literals are kept.
std::string withoutComments(const std::string& source) {
  std::string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size();) {
    const char c = source[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i++;
      while (i < source.size() && source[i] != c && source[i] != '\n') i += source[i] == '\\' ? 2 : 1;
      ++i;
      out.append(source, start, std::min(i, source.size()) - start);
    } else if (source.compare(i, 2, "//") == 0) {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      i = end == std::string::npos ? source.size() : end + 2;
      out += ' ';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Named string constants: `constexpr const char* kName = "text";`.
void collectConstants(const std::string& source, std::map<std::string, std::string>& constants) {
  static const std::regex constant(R"re(constexpr\s+const\s+char\s*\*\s*(\w+)\s*=\s*"([^"\\]*)")re");
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("constexpr") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(line, m, constant)) constants[m[1]] = m[2];
  }
}

// The first argument of the call whose "(" is at `open`: a string literal's
// text, or the last part of a plain or qualified name; nothing otherwise.
std::optional<std::pair<std::string, bool>> firstArgument(const std::string& source, std::size_t open) {
  std::size_t i = open + 1;
  while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
  if (i >= source.size()) return std::nullopt;
  if (source[i] == '"') {
    const std::size_t end = source.find('"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    const std::string text = source.substr(i + 1, end - i - 1);
    if (text.find('\\') != std::string::npos) return std::nullopt;
    return std::pair{text, true};
  }
  const std::size_t start = i;
  while (i < source.size() && (isWordChar(source[i]) || source[i] == ':')) ++i;
  if (i == start) return std::nullopt;
  std::string name = source.substr(start, i - start);
  while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
  if (i >= source.size() || (source[i] != ',' && source[i] != ')')) return std::nullopt;
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return std::pair{name, false};
}

// The keys of the look-up calls in the source: literal first arguments, and
// named constants the table of constants knows. Calls of a wrapper name on
// another object (`a.text(`, `a->text(`) belong to other classes and are
// skipped; arguments that are neither (a variable passed through) are checked
// where the wrapper is called.
std::set<std::string> lookupKeys(const std::string& source, const std::map<std::string, std::string>& constants) {
  std::set<std::string> keys;
  auto scan = [&](const std::string& function, bool memberCallsToo) {
    for (std::size_t at = source.find(function); at != std::string::npos; at = source.find(function, at + 1)) {
      if (at > 0 && isWordChar(source[at - 1])) continue;
      std::size_t open = at + function.size();
      while (open < source.size() && std::isspace(static_cast<unsigned char>(source[open]))) ++open;
      if (open >= source.size() || source[open] != '(') continue;
      if (!memberCallsToo) {
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(source[before - 1]))) --before;
        if (before > 0 && (source[before - 1] == '.' || source[before - 1] == '>')) continue;
      }
      const auto argument = firstArgument(source, open);
      if (!argument) continue;
      if (argument->second) {
        keys.insert(argument->first);
      } else if (auto found = constants.find(argument->first); found != constants.end()) {
        keys.insert(found->second);
      }
    }
  };
  scan(kBundleLookup, true);
  for (const char* wrapper : kWrappers) scan(wrapper, false);
  return keys;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path sourceDir() {
  const char* dir = std::getenv("NR_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path();
}

// Every key the sources under the folders ask for, with one file that asks.
std::map<std::string, std::string> keysAskedFor(std::initializer_list<fs::path> folders) {
  std::vector<std::pair<fs::path, std::string>> sources;
  std::map<std::string, std::string> constants;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      sources.emplace_back(entry.path(), withoutComments(readFile(entry.path())));
      collectConstants(sources.back().second, constants);
    }
  }
  std::map<std::string, std::string> keys;
  for (const auto& [path, text] : sources) {
    for (const std::string& key : lookupKeys(text, constants)) keys.emplace(key, path.string());
  }
  return keys;
}

TEST(BundleStringsTest, TheScannerFindsLiteralAndNamedKeysButNotMemberCalls) {
  const std::string source = withoutComments(R"(
    constexpr const char* kTitleKey = "title_key";
    // localized("in_a_comment")
    auto a = bundle->localizedStringForKey("direct_key");
    auto b = cell_layout::localized(Layout::kTitleKey);
    auto c = text(kTitleKey), d = postTip(kUnknown);
    auto e = clockText("clock_key");
    auto f = rows.text("column"), g = row->text("column2");
    auto h = localized(key);
  )");
  std::map<std::string, std::string> constants;
  collectConstants(source, constants);
  EXPECT_EQ(lookupKeys(source, constants), (std::set<std::string>{"title_key", "direct_key", "clock_key"}));
}

TEST(BundleStringsTest, EveryKeyTheCodeAsksForIsInTheTable) {
  const fs::path root = sourceDir();
  ASSERT_FALSE(root.empty()) << "NR_SOURCE_DIR is not set";
  const fs::path tableFile = root / "app/resources/zh-Hans.lproj/Localizable.strings";
  std::string error;
  const auto table = pf::core::parseStringsFile(readFile(tableFile), &error);
  ASSERT_TRUE(table) << tableFile << ": " << error;

  const auto keys = keysAskedFor({root / "src", root / "app", root / "platform"});
  // The scan sees the look-ups of the cell layouts, the display times and the
  // error centre (a scan that finds nothing proves nothing).
  for (const char* known : {"msg_detail_comment_count", "PrivateMessage_FromMe", "str_yestoday", "str_error",
                            "str_original_text_deleted"})
    EXPECT_TRUE(keys.count(known)) << known;
  for (const auto& [key, file] : keys) {
    const auto entry = table->find(key);
    EXPECT_TRUE(entry != table->end() && !entry->second.empty())
        << "\"" << key << "\" asked for in " << file << " is not in the string table";
  }
}

// The parser keeps the last of two entries with the same key, so a second
// entry would silently replace the text the screens were written against.
TEST(BundleStringsTest, EveryKeyIsInTheTableOnce) {
  const fs::path root = sourceDir();
  ASSERT_FALSE(root.empty()) << "NR_SOURCE_DIR is not set";
  std::istringstream lines(readFile(root / "app/resources/zh-Hans.lproj/Localizable.strings"));
  const std::regex entry(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=)re");
  std::map<std::string, int> seen;
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    const auto [it, fresh] = seen.emplace(m[1].str(), number);
    EXPECT_TRUE(fresh) << "\"" << m[1].str() << "\" on line " << number << " is already on line " << it->second;
  }
  EXPECT_GT(seen.size(), 100u);  // the scan found the entries
}

}  // namespace
