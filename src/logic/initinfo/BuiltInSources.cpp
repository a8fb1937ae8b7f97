// The built-in message-source rows: the names shown for the service's own
// kinds of client until a downloaded list says otherwise.

#include "logic/NRInitInfoManager.h"

namespace {

struct Row {
  const char* id;
  const char* name;
};

constexpr Row kBuiltInSources[] = {
    {"1", "网页"},       {"2", "手机网页"},   {"3", "短信"},       {"4", "彩信"},
    {"5", "即时通讯"},   {"6", "邮件"},       {"7", "手机客户端"}, {"8", "平板客户端"},
    {"9", "开放平台"},   {"10", "桌面客户端"}, {"11", "浏览器插件"},
};

}  // namespace

NRInitInfoManager::SourceTable NRInitInfoManager::builtInSources() {
  SourceTable table;
  for (const Row& row : kBuiltInSources) table.emplace(row.id, row.name);
  return table;
}
