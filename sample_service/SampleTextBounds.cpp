#include "SampleTextBounds.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "SampleCommands.h"
#include "SampleReplies.h"
#include "SampleTextChecks.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRParamType.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"
#include "wire/AttrBundle.h"
#include "wire/BixInputStream.h"
#include "wire/StructInfo.h"

namespace sample {

namespace {

// The bound of a post's words in the client's editors (140 words, a
// character outside ASCII one word, one of ASCII half a word), as a weight.
constexpr std::size_t kPostWords = 280;

// What the client lets a user write, or sends of its own, with room to spare;
// low enough that nothing a page lists grows with what a client sends.
// Account ids are the seeded names and mobile numbers' digits; a sign-in name
// may be a mail address (254 bytes at most). The client sends the password as
// its MD5 digest (32 hexadecimal digits). A topic and a search word are pieces
// of a post: the post's 140 words. A post's place is the position's address
// and its place name (one text, as the client sends it) from the location
// service or the map's reverse lookup. Picture and audio addresses are the
// service's own.
constexpr TextBound kTextBounds[] = {
    {"content", "内容", 0, TextMeasure::Own},  // the service's bound of a post (maxContentBytes)
    {"accountId", "帐号", 64, TextMeasure::Bytes},
    {"relAccountId", "帐号", 64, TextMeasure::Bytes},
    {"hostId", "帐号", 64, TextMeasure::Bytes},
    {"accId", "帐号", 64, TextMeasure::Bytes},
    {"un", "帐号", 254, TextMeasure::Bytes},
    {"email", "邮箱", 254, TextMeasure::Bytes},
    {"phone", "手机号码", 32, TextMeasure::Bytes},
    {"mobileNumber", "手机号码", 32, TextMeasure::Bytes},
    {"pwd", "密码", 64, TextMeasure::Bytes},
    {"password", "密码", 64, TextMeasure::Bytes},
    {"verifyKey", "验证码", 64, TextMeasure::Bytes},
    {"verifyCode", "验证码", 16, TextMeasure::Bytes},
    {"imei", "设备号", 128, TextMeasure::Bytes},
    {"uuid", "设备号", 128, TextMeasure::Bytes},
    {"nickName", "昵称", 64, TextMeasure::Bytes},
    {"summary", "简介", 280, TextMeasure::EditorWeight},
    {"topicName", "话题", kPostWords, TextMeasure::EditorWeight},
    {"keyword", "关键词", kPostWords, TextMeasure::EditorWeight},
    {"picURL", "图片地址", 1024, TextMeasure::Bytes},
    {"headUrl", "头像地址", 1024, TextMeasure::Bytes},
    {"audioUrl", "音频地址", 1024, TextMeasure::Bytes},
    {"md5", "图片摘要", 64, TextMeasure::Bytes},
    {"videoKey", "视频", 256, TextMeasure::Bytes},
    {"filter", "滤镜", 64, TextMeasure::Bytes},
    {"regionId", "地区", 32, TextMeasure::Bytes},
    {"terminalInfo", "终端信息", 512, TextMeasure::Bytes},
    {"shortQUA", "版本信息", 256, TextMeasure::Bytes},
    {"lc", "版本信息", 256, TextMeasure::Bytes},
    {"ver", "版本", 64, TextMeasure::Bytes},
    {"updateInfo", "版本信息", 1024, TextMeasure::Bytes},  // the whole record
    // Cursors the service handed out, and the client's own blocks.
    {"pageRef", "翻页位置", 64, TextMeasure::Bytes},
    {"contextData", "翻页位置", 64, TextMeasure::Bytes},
    {"lbsData", "位置数据", 64 * 1024, TextMeasure::Bytes},
    {"deviceToken", "设备标识", 256, TextMeasure::Bytes},
    // Maps: the preferences (64 entries, keys 128 and values 1024 bytes,
    // each checked by its command) and the paper aircraft's numbers.
    {"mapData", "设置", 64 * (128 + 1024), TextMeasure::Entries},
    {"params", "参数", 1024, TextMeasure::Entries},
    // The texts of the records a client sends, by record and field (every
    // text field of every record has its entry: a field without one is
    // refused as a parameter the service does not take).
    {"GpsInf.address", "地点", 512, TextMeasure::Bytes},
    {"GpsInf.mchtName", "地点名称", 256, TextMeasure::Bytes},
    {"ShareInfo.shareAccId", "帐号", 64, TextMeasure::Bytes},
    {"ShareInfo.textTag9", "分享信息", 256, TextMeasure::Bytes},
    {"ShareInfo.textTag10", "分享信息", 256, TextMeasure::Bytes},
    {"ShareInfo.textTag13", "分享信息", 256, TextMeasure::Bytes},
    {"ShareInfo.textTag14", "分享信息", 256, TextMeasure::Bytes},
    {"UpdateInfo.shortQUA", "版本信息", 256, TextMeasure::Bytes},
    {"UpdateInfo.lc", "版本信息", 256, TextMeasure::Bytes},
    {"UpdateInfo.ver", "版本", 64, TextMeasure::Bytes},
    // A report's texts are bounded with the report (its command's bound).
    {"VylStatInfo.uuid", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.exceptionType", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.exceptionAddress", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.threadName", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.callStack", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.causeBy", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.osVer", "统计报告", 0, TextMeasure::Own},
    {"VylStatInfo.productId", "统计报告", 0, TextMeasure::Own},
    // Bounded by their commands against the service's settings.
    {"data", "日志", 0, TextMeasure::Own},
    {"vylData", "统计报告", 0, TextMeasure::Own},
    {"informText", "举报内容", 0, TextMeasure::Own},
    {"picData", "图片", 0, TextMeasure::Own},
    {"audioData", "音频", 0, TextMeasure::Own},
};

// What the client sends in a list of ids, with room to spare. It fetches one
// message for a detail page or the messages its map's hot spots name (a
// banner set's few: a page, 100, at most); it mutes the reminders of one
// message; it deletes the rows a user ticks in one conversation, which holds
// 200 messages after a refresh and a page more for each page scrolled back;
// it asks for one micro-group's details, and for the new-message amounts of
// the groups its list holds, pages of groups a user scrolls through.
constexpr ListBound kListBounds[] = {
    {"getMsgInfo", "msgIdList", 100, "一次最多获取"},
    {"shieldRemind", "msgIdList", 100, "一次最多设置"},
    {"deletePriMsg", "msgIdList", kMaxDeletedIds, "一次最多删除"},
    {"deleteChatMsg", "msgIdList", kMaxDeletedIds, "一次最多删除"},
    {"getWQInf", "wqIdList", 100, "一次最多获取"},
    {"getWQMsgAmount", "wqIdList", 1000, "一次最多获取"},
};

// How many entries a "list<int64>" parameter holds (nothing when it does not
// decode: its command refuses it as missing).
std::optional<std::size_t> listLength(const nrloop::CommandAttrs& body, const std::string& name) {
  const auto ids = idList(body, name);
  return ids ? std::optional<std::size_t>(ids->size()) : std::nullopt;
}

std::size_t measured(const std::string& text, TextMeasure measure) {
  if (measure != TextMeasure::EditorWeight) return text.size();
  const std::size_t weight = editorWeight(text);
  return weight == SIZE_MAX ? text.size() : weight;
}

std::string tooLongText(const TextBound& bound, std::size_t limit) {
  switch (bound.measure) {
    case TextMeasure::EditorWeight:
      return std::string(bound.label) + "过长：最多 " + std::to_string(limit / 2) + " 个汉字（" +
             std::to_string(limit) + " 个字母）";
    case TextMeasure::Entries:
      return std::string(bound.label) + "过大：最多 " + std::to_string(limit) + " 字节";
    default:
      return std::string(bound.label) + "过长：最多 " + std::to_string(limit) + " 字节";
  }
}

// The refusal of a parameter over its bound, by the bound's name; `size`
// measures it as the bound counts.
template <class Size>
std::optional<FieldRefusal> overBound(std::string_view name, std::size_t contentLimit, Size size) {
  const TextBound* bound = textBoundOf(name);
  if (!bound) return FieldRefusal{kTooLong, std::string(name) + " 不是本服务接受的参数"};
  std::size_t limit = bound->limit;
  if (bound->measure == TextMeasure::Own) {
    if (name != "content") return std::nullopt;
    limit = contentLimit;
  }
  if (size(bound->measure) <= limit) return std::nullopt;
  return FieldRefusal{kTooLong, tooLongText(*bound, limit)};
}

// A text: well-formed UTF-8 without NUL (what every text of the service
// is, and what the client sends), then within its bound.
std::optional<FieldRefusal> textOverBound(std::string_view name, const std::string& text, std::size_t contentLimit) {
  const TextBound* bound = textBoundOf(name);
  if (bound && !textWithoutNul(text))
    return FieldRefusal{kMissingParameter, std::string(bound->label) + "无效：不是 UTF-8 文字或含有空字符"};
  return overBound(name, contentLimit, [&](TextMeasure m) { return measured(text, m); });
}

// Every text of a record the request carries under `name`, each by its own
// entry ("GpsInf.address"): well-formed UTF-8 without NUL and within its
// bound. A record that does not decode is left to its command (refused as
// missing).
template <class Record>
std::optional<Record> recordOf(const nrloop::CommandAttrs& body, const std::string& name) {
  if constexpr (qor::BixNamedReadable<Record>) {
    return body.structure<Record>(name);  // as the handlers read it
  } else {
    // A record the client only writes (its version record): read through
    // its field table, found as the container finds a structure (by its
    // class name, or a first entry whose type name is a wildcard).
    const auto attribute = body.map().find(name);
    if (attribute == body.map().end() || attribute->second.empty()) return std::nullopt;
    auto entry = attribute->second.find(Record::className());
    if (entry == attribute->second.end() && attribute->second.begin()->first.find('?') != std::string::npos)
      entry = attribute->second.begin();
    if (entry == attribute->second.end()) return std::nullopt;
    Record record;
    try {
      qor::BixInputStream in(entry->second.data(), static_cast<std::uint32_t>(entry->second.size()));
      in.readStruct(Record::info(), &record, 0, true);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return record;
  }
}

// The bytes of the record the request carries under `name`, found as the
// container finds a structure (by its class name, or a first entry whose
// type name is a wildcard); null when there is none.
const qor::Bytes* recordBytes(const nrloop::CommandAttrs& body, const std::string& name, const std::string& className) {
  const auto attribute = body.map().find(name);
  if (attribute == body.map().end() || attribute->second.empty()) return nullptr;
  auto entry = attribute->second.find(className);
  if (entry == attribute->second.end() && attribute->second.begin()->first.find('?') != std::string::npos)
    entry = attribute->second.begin();
  return entry == attribute->second.end() ? nullptr : &entry->second;
}

// The tag of the first field of a record's bytes that its table does not
// define (which the reader passes over unread); nothing when it defines
// every one.
std::optional<int> undefinedField(const qor::Bytes& bytes, const qor::StructInfo& info) {
  try {
    qor::BixInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    qor::BixHead head;
    in.skip(in.readHead(head));
    if (head.type != qor::kBixStructBegin) return std::nullopt;
    for (;;) {
      in.skip(in.readHead(head));
      if (head.type == qor::kBixStructEnd) return std::nullopt;
      const bool defined = std::any_of(info.fields.begin(), info.fields.end(),
                                       [&](const qor::FieldInfo& field) { return field.tag == head.tag; });
      if (!defined) return head.tag;
      in.skipField(head.type);
    }
  } catch (const std::exception&) {
    return std::nullopt;  // it decoded as a record: nothing past its end counts
  }
}

template <class Record>
std::optional<FieldRefusal> recordOverBound(const nrloop::CommandAttrs& body, const std::string& name,
                                            std::size_t contentLimit) {
  const auto record = recordOf<Record>(body, name);
  if (!record) return std::nullopt;
  const qor::StructInfo& info = Record::info();
  // A field the record does not have is refused as any parameter the
  // service does not take, rather than dropped unread.
  if (const qor::Bytes* bytes = recordBytes(body, name, Record::className()))
    if (const auto tag = undefinedField(*bytes, info))
      return FieldRefusal{kTooLong, std::string(info.name) + "." + std::to_string(*tag) + " 不是本服务接受的参数"};
  for (const qor::FieldInfo& field : info.fields) {
    if (field.kind != qor::FieldKind::String) continue;
    const std::string fieldName = std::string(info.name) + "." + field.name;
    if (auto refused = textOverBound(fieldName, field.value<std::string>(&*record), contentLimit)) return refused;
  }
  return std::nullopt;
}

std::size_t rawSize(const nrloop::CommandAttrs& body, const std::string& name) {
  std::size_t size = 0;
  if (auto it = body.map().find(name); it != body.map().end())
    for (const auto& [type, bytes] : it->second) size += bytes.size();
  return size;
}

// What the bytes of a parameter bounded by its command's setting may hold.
std::size_t ownBound(std::string_view name, const OwnBounds& own) {
  if (name == "content") return own.content;
  if (name == "picData") return own.picture;
  if (name == "audioData") return own.audio;
  if (name == "informText") return own.inform;
  return own.report;  // "data", "vylData" and the fields of a statistics report
}

// The most bytes of a text or buffer of that name: its bound, as bytes (an
// editor's weight of 2 is a character of up to four bytes).
std::size_t textBytes(std::string_view name, const OwnBounds& own) {
  const TextBound* bound = textBoundOf(name);
  if (!bound) return 0;  // refused as a parameter the service does not take
  switch (bound->measure) {
    case TextMeasure::Own: return ownBound(name, own);
    case TextMeasure::EditorWeight: return 2 * bound->limit;
    default: return bound->limit;
  }
}

// Names, type names and the heads of values, of a parameter and of a field.
constexpr std::size_t kParamFraming = 256;
constexpr std::size_t kFieldFraming = 16;

// The most bytes of a record whose texts have their bounds by field.
std::size_t recordBytes(const qor::StructInfo& info, const OwnBounds& own) {
  std::size_t bytes = kFieldFraming;
  for (const qor::FieldInfo& field : info.fields) {
    bytes += kFieldFraming;
    if (field.kind == qor::FieldKind::String) bytes += textBytes(std::string(info.name) + "." + field.name, own);
  }
  return bytes;
}

}  // namespace

std::optional<std::size_t> bodyBound(const NRCommandEntry& entry, const OwnBounds& own) {
  std::size_t total = kParamFraming;
  for (const NRParamDesc& param : entry.requestParas()) {
    const std::string name = param.paraName;
    std::size_t value = 0;
    switch (param.type) {
      case NRParamType::Int:
      case NRParamType::Short:
      case NRParamType::Byte:
      case NRParamType::Int64:
      case NRParamType::Long:
        break;
      case NRParamType::String:
      case NRParamType::Buffer:
        value = textBytes(name, own);
        break;
      case NRParamType::Map:
        // Keys and values together, each entry with its two heads.
        if (const TextBound* bound = textBoundOf(name)) value = 8 * bound->limit;
        break;
      case NRParamType::LongList: {
        const ListBound* bound = listBoundOf(entry.functionName, name);
        value = bound ? 10 * bound->limit : 0;
        break;
      }
      case NRParamType::GpsInf: value = recordBytes(brisel::GpsInf::info(), own); break;
      case NRParamType::ShareInfo: value = recordBytes(brisel::ShareInfo::info(), own); break;
      case NRParamType::UpdateInfo: value = textBytes(name, own); break;  // the whole record
      case NRParamType::VylStatInfo:
        // Its texts together within the bound of a report.
        value = own.report + kFieldFraming * (brisel::VylStatInfo::info().fields.size() + 1);
        break;
      default:
        return std::nullopt;
    }
    total += kParamFraming + name.size() + value;
  }
  return total;
}

std::span<const TextBound> textBounds() { return kTextBounds; }

std::span<const ListBound> listBounds() { return kListBounds; }

const ListBound* listBoundOf(std::string_view command, std::string_view name) {
  for (const auto& b : kListBounds)
    if (b.command == command && b.name == name) return &b;
  return nullptr;
}

const TextBound* textBoundOf(std::string_view name) {
  for (const auto& b : kTextBounds)
    if (b.name == name) return &b;
  return nullptr;
}

std::optional<FieldRefusal> refusedField(const NRCommandEntry& entry, const nrloop::CommandAttrs& body,
                                         std::size_t maxContentBytes) {
  for (const NRParamDesc& param : entry.requestParas()) {
    const std::string name = param.paraName;
    if (!body.has(name)) continue;
    std::optional<FieldRefusal> refused;
    switch (param.type) {
      case NRParamType::String:
        if (auto text = body.string(name)) refused = textOverBound(name, *text, maxContentBytes);
        break;
      case NRParamType::Buffer:
        if (auto bytes = body.bytes(name))
          refused = overBound(name, maxContentBytes, [&](TextMeasure) { return bytes->size(); });
        break;
      case NRParamType::Map:
        if (auto map = body.stringMap(name)) {
          std::size_t size = 0;
          bool text = true;
          for (const auto& [key, value] : *map) {
            size += key.size() + value.size();
            text = text && textWithoutNul(key) && textWithoutNul(value);
          }
          refused = overBound(name, maxContentBytes, [&](TextMeasure) { return size; });
          if (!refused && !text && textBoundOf(name))
            refused = FieldRefusal{kMissingParameter, std::string(textBoundOf(name)->label) + "无效：不是 UTF-8 文字或含有空字符"};
        }
        break;
      case NRParamType::GpsInf:
        if (auto gps = body.structure<brisel::GpsInf>(name)) {
          if (!onGlobe(gps->latitude, gps->longitude))
            return FieldRefusal{kMissingParameter, "位置无效：纬度应在 ±90 度以内，经度在 ±180 度以内"};
          refused = recordOverBound<brisel::GpsInf>(body, name, maxContentBytes);
        }
        break;
      case NRParamType::ShareInfo:
        refused = recordOverBound<brisel::ShareInfo>(body, name, maxContentBytes);
        break;
      case NRParamType::UpdateInfo:
        // The whole record as it comes, then each of its texts.
        refused = overBound(name, maxContentBytes, [&](TextMeasure) { return rawSize(body, name); });
        if (!refused) refused = recordOverBound<brisel::UpdateInfo>(body, name, maxContentBytes);
        break;
      case NRParamType::VylStatInfo:
        // Bounded as a whole by its command (a report); each text here.
        refused = recordOverBound<brisel::VylStatInfo>(body, name, maxContentBytes);
        break;
      case NRParamType::LongList: {
        const ListBound* bound = listBoundOf(entry.functionName, name);
        if (!bound) return FieldRefusal{kTooLong, std::string(name) + " 不是本服务接受的参数"};
        if (auto length = listLength(body, name); length && *length > bound->limit)
          return FieldRefusal{kTooLong, std::string(bound->refusal) + " " + std::to_string(bound->limit) + " 条"};
        break;
      }
      default:
        break;  // numbers
    }
    if (refused) return refused;
  }
  return std::nullopt;
}

}  // namespace sample
