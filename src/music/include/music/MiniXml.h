#pragma once
// Building the one-line XML bodies of the music service: each value is
// escaped, so no value can change the document's structure.

#include <string>
#include <string_view>

class MiniXml {
 public:
  explicit MiniXml(std::string_view declaration) : text_(declaration) { text_ += "<root>"; }
  MiniXml& element(std::string_view name, std::string_view value);
  MiniXml& open(std::string_view name);
  MiniXml& close(std::string_view name);
  std::string finish();
  static std::string escape(std::string_view value);

 private:
  std::string text_;
};
