// Writes the seed corpus of every fuzz target, each input made with the
// system's own encoders in the layout its target reads:
//   generate_fuzz_corpus <folder>
// makes <folder>/<target>/<seed> for every target under fuzz/. Command
// answers are checked against the command coder before they are written, so
// a seed that the client would refuse is reported, not kept.

#include <gif_lib.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ConverterWords.h"
#include "FuzzSetUp.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "location_sdk/AccountKey.h"
#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/EntryptManager.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "pf/core/Bundle.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/KeyedArchive.h"
#include "pf/core/PropertyList.h"
#include "pf/core/Random.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/media/AmrNbEncoder.h"
#include "protocol/CCrypt.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/ProtocolRegistration.h"
#include "richtext/PageTextCleaner.h"
#include "storage/NRPersistentStore.h"
#include "wire/AttrBundle.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/Brisel.h"
#include "wire/BundlePacket.h"
#include "wire/Converters.h"
#include "wire/StructInfo.h"
#ifdef NR_FUZZ_SAMPLE_SERVICE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SampleMusic.h"
#include "loopback/command_server.h"
#include "loopback/http_server.h"
#endif

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

fs::path gOut;
int gProblems = 0;

void problem(const std::string& what) {
  std::cerr << "generate_fuzz_corpus: " << what << "\n";
  ++gProblems;
}

void write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = gOut / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes join(std::initializer_list<std::uint8_t> head, const Bytes& rest) {
  Bytes out(head);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes bytesOf(const qor::BixOutputStream& out) { return Bytes(out.data(), out.data() + out.length()); }

// ---- Wire structures, filled and written from their descriptions --------------

// A message text that reaches every kind of element the lexer makes.
const char* const kSampleText = "hi @abc and @x_1 #topic# #墙# [微笑] http://pl.example/abc see 1234567";

void fill(const qor::StructInfo& info, void* object, int depth, int serial) {
  for (const qor::FieldInfo& f : info.fields) {
    using qor::FieldKind;
    switch (f.kind) {
      case FieldKind::Char: f.value<std::int8_t>(object) = 1; break;
      case FieldKind::Short: f.value<std::int16_t>(object) = 2; break;
      case FieldKind::Int32: f.value<std::int32_t>(object) = 10 + f.tag + serial; break;
      case FieldKind::Int64: f.value<std::int64_t>(object) = 1000 + 10 * serial + f.tag; break;
      case FieldKind::Float: break;  // written as zero
      case FieldKind::String: {
        const std::string name = f.name;
        f.value<std::string>(object) = name.find("ontent") != std::string::npos || name == "text"
                                           ? std::string(kSampleText)
                                           : name + "-" + std::to_string(serial);
        break;
      }
      case FieldKind::Bytes: f.value<qor::Bytes>(object) = {1, 2, 3}; break;
      case FieldKind::StringList: f.value<std::vector<std::string>>(object) = {"a", "b"}; break;
      case FieldKind::Struct:
        if (depth < 3) fill(f.nested(), f.member(object), depth + 1, serial);
        break;
      case FieldKind::StructList: {
        if (depth >= 3) break;
        const qor::StructInfo& nested = f.nested();
        nested.listResize(f.member(object), 1);
        fill(nested, nested.listAt(f.member(object), 0), depth + 1, serial);
        break;
      }
    }
  }
}

void writeStruct(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object);

void writeStructField(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object, std::uint8_t tag) {
  out.writeHead(qor::kBixStructBegin, tag);
  writeStruct(out, info, object);
  out.writeHead(qor::kBixStructEnd, 0);
}

void writeStructList(qor::BixOutputStream& out, const qor::StructInfo& info, void* list, std::uint8_t tag) {
  const std::size_t n = info.listSize(list);
  out.writeHead(qor::kBixList, tag);
  out.writeInt32(static_cast<std::int32_t>(n), 0);
  for (std::size_t i = 0; i < n; ++i) writeStructField(out, info, info.listAt(list, i), 0);
}

// Every field, including the kinds the client itself never sends.
void writeStruct(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object) {
  for (const qor::FieldInfo& f : info.fields) {
    using qor::FieldKind;
    switch (f.kind) {
      case FieldKind::Float: out.writeHead(qor::kBixZero, f.tag); break;
      case FieldKind::Struct: writeStructField(out, f.nested(), f.member(const_cast<void*>(object)), f.tag); break;
      case FieldKind::StructList: writeStructList(out, f.nested(), f.member(const_cast<void*>(object)), f.tag); break;
      default: {
        qor::FieldInfo one = f;
        const qor::StructInfo single{info.name, info.className, {&one, 1}, nullptr, nullptr, nullptr};
        qor::writeFields(out, single, object);
      }
    }
  }
}

template <class T>
std::vector<T> sampleList(std::size_t n) {
  std::vector<T> list(n);
  for (std::size_t i = 0; i < n; ++i) fill(T::info(), &list[i], 0, static_cast<int>(i));
  return list;
}

template <class T>
void writeList(qor::BixOutputStream& out, std::vector<T>& list, std::uint8_t tag) {
  writeStructList(out, T::info(), &list, tag);
}

// Reads a written list back: the seeds must be what the wire layer reads.
template <class T>
void checkList(const std::vector<T>& written) {
  qor::BixOutputStream out;
  auto copy = written;
  writeList(out, copy, 0);
  std::vector<T> back;
  try {
    qor::BixInputStream in(out.data(), static_cast<std::uint32_t>(out.length()));
    in.readList(back, 0, true);
  } catch (const std::exception& e) {
    problem(std::string("a written ") + T::info().name + " list does not read: " + e.what());
    return;
  }
  if (!(back == written)) problem(std::string("a written ") + T::info().name + " list reads differently");
}

struct StructEntry {
  const qor::StructInfo& (*info)();
  std::function<Bytes(bool list)> value;  // the field at tag 0
};

template <class T>
StructEntry entryOf() {
  return {&T::info, [](bool list) {
            qor::BixOutputStream out;
            auto values = sampleList<T>(2);
            if (list) {
              writeList(out, values, 0);
            } else {
              writeStructField(out, T::info(), &values[0], 0);
            }
            return bytesOf(out);
          }};
}

const std::vector<StructEntry>& structEntries() {
  using namespace brisel;
  static const std::vector<StructEntry> entries = {
      entryOf<Msg>(),         entryOf<SimpleAccount>(), entryOf<Account>(),     entryOf<PrivateMsg>(),
      entryOf<PrivateUser>(), entryOf<Topic>(),         entryOf<Wall>(),        entryOf<GpsInf>(),
      entryOf<PoiInfo>(),     entryOf<BannerInfo>(),    entryOf<Channel>(),     entryOf<GroupInf>(),
      entryOf<KeptRecordInf>(), entryOf<WQSmpInf>(),    entryOf<WQDtl>(),       entryOf<SmpTopic>(),
      entryOf<SmpMsg>(),      entryOf<SmpAcc>(),        entryOf<SplashScreenInfo>(), entryOf<VylCfgInfo>(),
      entryOf<VylStatInfo>(), entryOf<ShareInfo>(),     entryOf<UpdateInfo>(),
  };
  return entries;
}

// The value of a wire type name as the answer container holds it; nothing
// for a name the generator does not know.
std::optional<Bytes> valueOfWireType(const std::string& wireType) {
  qor::BixOutputStream out;
  if (wireType == "int32") {
    out.writeInt32(7, 0);
  } else if (wireType == "char") {
    out.writeChar(1, 0);
  } else if (wireType == "bool") {
    out.writeChar(1, 0);
  } else if (wireType == "int16") {
    out.writeShort(3, 0);
  } else if (wireType == "int64") {
    out.writeInt64(1234567890123, 0);
  } else if (wireType == "string") {
    out.writeString(kSampleText, 0);
  } else if (wireType == "list<string>") {
    out.writeStringList({"one", "two"}, 0);
  } else if (wireType == "list<int64>") {
    out.writeInt64List({1, 2, 3}, 0);
  } else if (wireType == "list<int32>") {
    out.writeHead(qor::kBixList, 0);
    out.writeInt32(2, 0);
    out.writeInt32(5, 0);
    out.writeInt32(6, 0);
  } else if (wireType == "list<char>") {
    out.writeBytes({1, 2, 3, 4}, 0);
  } else if (wireType == "map<string,string>") {
    out.writeStringMap({{"k", "v"}, {"name", "value"}}, 0);
  } else {
    const bool list = wireType.rfind("list<", 0) == 0;
    const std::string name = list ? wireType.substr(5, wireType.size() - 6) : wireType;
    for (const auto& entry : structEntries()) {
      const char* className = entry.info().className;
      if (className && name == className) return entry.value(list);
    }
    return std::nullopt;
  }
  return bytesOf(out);
}

// ---- Command answers ----------------------------------------------------------

constexpr std::int32_t kRequestId = 77;

void setUpProtocol() {
  NRConfig::setSharedInstance(nrfuzz::configIn(gOut / ".work" / "config"));
  registerProtocolRecords();
}

std::optional<std::string> wireTypeOfWord(std::string_view word) {
  for (const auto& w : converter_fuzz::kWords) {
    if (word == w.type) return std::string(w.wireType);
  }
  if (word == "short") return std::string("int16");
  if (word == "long") return std::string("int64");
  if (word == "longList") return std::string("list<int64>");
  // A single structure: its name with a capital first letter.
  std::string name = "brisel." + std::string(word);
  name[7] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[7])));
  return name;
}

// The plain body of a command's answer: "ret" 0 and every answer parameter.
Bytes answerBody(const NRCommandEntry& entry) {
  qor::AttrBundle body;
  body.put("ret", std::int32_t{0});
  for (const auto& param : entry.responseParas()) {
    if (std::string_view(param.paraName) == "ret") continue;  // some commands list it among their own
    const auto wireType = wireTypeOfWord(param.paraType);
    const auto value = wireType ? valueOfWireType(*wireType) : std::nullopt;
    if (!value) {
      problem(std::string("no value for ") + entry.functionName + "." + param.paraName + " (" + param.paraType + ")");
      continue;
    }
    body.attributes()[param.paraName][*wireType] = *value;
  }
  Bytes out;
  body.encodeBody(out);
  return out;
}

// The framed answer packet around a plain body.
Bytes answerPacket(const NRCommandEntry& entry, const Bytes& plain) {
  qor::BundlePacket packet;
  packet.requestId = kRequestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = entry.functionName;
  packet.attrs().put("iRet", std::int32_t{0});
  packet.attrs().put("brisel", CCrypt().encrypt(plain));
  Bytes out;
  packet.encode(out);
  return out;
}

void commandAnswers() {
  setUpProtocol();
  const auto entries = NRCommandSchema::shared().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NRCommandEntry& entry = entries[i];
    const char* className = NRCommandSchema::requestClassOf(entry.functionName);
    if (!className) continue;
    auto request = std::dynamic_pointer_cast<NRBaseRequest>(pf::core::ClassRegistry::shared().create(className));
    if (!request) continue;
    request->setRequestId(kRequestId);
    const Bytes plain = answerBody(entry);
    const Bytes answer = answerPacket(entry, plain);
    auto response = NRProtocolManager::sharedInstance()->responseFromRequest(request, answer);
    if (!response || response->iRet() != 0 || response->ret() != 0) {
      problem(std::string("the coder does not take the answer of ") + entry.functionName +
              (response ? " (iRet " + std::to_string(response->iRet()) + ", ret " + std::to_string(response->ret()) + ")"
                        : std::string(" (no response)")));
      continue;
    }
    const auto pick = static_cast<std::uint8_t>(i);
    const std::string name = entry.functionName;
    // The decoder target: mode 0 takes the packet without its length prefix,
    // mode 1 the plain body.
    write("protocol_answer_decoder_fuzz", name + ".packet", join({0, pick}, Bytes(answer.begin() + 4, answer.end())));
    write("protocol_answer_decoder_fuzz", name + ".body", join({1, pick}, plain));
    // The transport target: a head announcing the real length, status 200,
    // the body whole and in chunks of 7 bytes.
    write("protocol_answer_transport_fuzz", name, join({pick, 1 | 4, 0, 0, 200, 0}, answer));
    if (i % 8 == 0) write("protocol_answer_transport_fuzz", name + ".chunked", join({pick, 1 | 4, 0, 7, 200, 0}, answer));
    if (i == 0) {
      write("wire_fuzz", "answer.packet", join({0}, answer));
      write("protocol_cipher_fuzz", "answer.body", join({0}, CCrypt().encrypt(plain)));
    }
  }
  qor::AttrBundle attrs;
  attrs.put("ret", std::int32_t{0});
  attrs.put("name", std::string(kSampleText));
  attrs.attributes()["list"]["list<brisel.Msg>"] = *valueOfWireType("list<brisel.Msg>");
  qor::BixOutputStream map;
  map.writeAttrMap(attrs.attributes(), 0);
  write("wire_fuzz", "attributes", join({1}, bytesOf(map)));
  write("wire_fuzz", "messages", join({2}, *valueOfWireType("list<brisel.Msg>")));
  const std::uint8_t key[16] = {'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5', '6'};
  CCrypt crypt(std::span<const std::uint8_t, 16>(key, 16));
  write("protocol_cipher_fuzz", "text", join({0}, crypt.encrypt(bytesOf(kSampleText))));

  const auto count = static_cast<std::uint8_t>(std::size(converter_fuzz::kWords));
  for (std::uint8_t i = 0; i < count; ++i) {
    const auto value = valueOfWireType(converter_fuzz::kWords[i].wireType);
    if (!value) {
      problem(std::string("no value for the wire type ") + converter_fuzz::kWords[i].wireType);
      continue;
    }
    write("wire_converters_fuzz", converter_fuzz::kWords[i].type, join({i}, *value));
  }
}

// ---- Message records -------------------------------------------------------------

Bytes recordBuilderInput(std::uint8_t mode) {
  qor::BixOutputStream out;
  using namespace brisel;
  if (mode == 0) {
    auto messages = sampleList<Msg>(3);
    auto quoted = sampleList<Msg>(2);
    auto accounts = sampleList<SimpleAccount>(2);
    auto walls = sampleList<Wall>(1);
    auto groups = sampleList<WQSmpInf>(1);
    checkList(messages);
    writeList(out, messages, 0);
    writeList(out, quoted, 1);
    writeList(out, accounts, 2);
    writeList(out, walls, 3);
    writeList(out, groups, 4);
  } else if (mode == 1) {
    auto messages = sampleList<SmpMsg>(3);
    auto quoted = sampleList<SmpMsg>(1);
    auto accounts = sampleList<SmpAcc>(2);
    checkList(messages);
    writeList(out, messages, 0);
    writeList(out, quoted, 1);
    writeList(out, accounts, 2);
  } else {
    auto messages = sampleList<PrivateMsg>(3);
    auto users = sampleList<PrivateUser>(2);
    auto accounts = sampleList<SimpleAccount>(2);
    checkList(messages);
    writeList(out, messages, 0);
    writeList(out, users, 1);
    writeList(out, accounts, 2);
  }
  return join({mode}, bytesOf(out));
}

void messageRecords() {
  write("record_builder_fuzz", "timeline", recordBuilderInput(0));
  write("record_builder_fuzz", "short", recordBuilderInput(1));
  write("record_builder_fuzz", "private", recordBuilderInput(2));
  for (const char* text : {kSampleText, "#a#b#c# @@@ [[微笑]] http://", "纯文本，没有任何标记。"})
    write("lexer_fuzz", std::to_string(std::hash<std::string>{}(text)), bytesOf(text));
}

// ---- Server page text and web pages --------------------------------------------------

// Verification texts and announcements as a server sends them, cleaned by
// the allow-list, and the cleaned texts inside a page as a screen lays it out.
void pageTexts() {
  const std::string texts[] = {
      "某某公司官方账号<script>x()</script>，<a href='http://example.com/about?a=1&amp;b=2'>官网</a>",
      "<b>第1条</b>：本周六<font color=#ff0000 face=\"微软雅黑\" size=3>集合</font><br>"
      "<img src=\"http://example.com/a.png\" width=18 height=18 alt=\"图\">",
      "<table width=100%><tr><td colspan=2 rowspan=2 align=center valign=top>格</td><td>x</td></tr></table>"
      "<ul><li>一<li>二</ul><ol><li>三</ol><h2>标题</h2><hr><center><small>小</small></center>",
      "<div><p>段落<p>再一段</div></td></tr></table><!-- 注释 --><style>td{}</style><iframe>框</iframe>尾",
  };
  for (const std::string& text : texts) {
    const std::string name = std::to_string(std::hash<std::string>{}(text));
    write("page_text_fuzz", name, bytesOf(text));
    const std::string page =
        "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>td{vertical-align:"
        "top;font-size:18px;} A:link {color: #337498; text-decoration: none}</style></head><body><table><tr><td "
        "width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">" +
        richtext::cleanPageText(text) + "</div></td><td width=1></td></tr></table></body></html>";
    write("web_page_fuzz", name, bytesOf(page));
  }
  // Bytes that are no character, NULs and controls around markup in a link.
  static const char kBroken[] =
      "<a href=\"http://example.com/\">\xE2\x80<i>\x8F</i>&rl\0m\xE5\x90\0\x8E</a>\xC0\xAF\xED\xA0"
      "\x80<b title='\xF4\x90'>\xF0\x9F\x98\x80</b>\xE6";
  write("page_text_fuzz", "broken_characters", Bytes(kBroken, kBroken + sizeof(kBroken) - 1));
  write("web_page_fuzz", "document",
        bytesOf("<!DOCTYPE html><html><head><title>T</title><style>p{display:table-cell}</style></head><body>"
                "<p>a<p>b<dl><dt>t<dd>d</dl><pre>  x\n  y</pre><textarea><b></textarea><svg><circle r=\"1\"/>"
                "</svg><select><option>1<option>2</select><table><caption>c</caption><colgroup><col span=2>"
                "<thead><tr><th>h</thead><tbody><tr><td>1<td>2</tbody></table><plaintext><b>"));
}

// ---- The object store ---------------------------------------------------------------

template <class Record, class Wire>
std::vector<std::shared_ptr<Record>> recordsOf(NRList<std::shared_ptr<Record>> (*convert)(const std::vector<Wire>&),
                                               std::size_t n) {
  auto list = convert(sampleList<Wire>(n));
  return list ? *list : std::vector<std::shared_ptr<Record>>{};
}

void objectStore() {
  const fs::path home = gOut / ".work" / "home";
  fs::remove_all(home);
  fs::create_directories(home);
  setenv("NR_HOME", home.c_str(), 1);
  const std::string account = "10001";
  auto docs = NRPersistentStore::applicationDocumentsDirectory();
  auto name = NRPersistentStore::storeFileNameForAccount(account);
  if (!docs || !name) return problem("no place for the store file");
  {
    NRPersistentStore store;
    store.setCurAccount(account);
    using namespace qor;
    const auto messages = recordsOf(&msgArrayFromWire, 3);
    const auto quoted = recordsOf(&msgArrayFromWire, 1);
    const auto accounts = recordsOf(&simpleAccountArrayFromWire, 2);
    int failures = 0;
    auto check = [&](int result) { failures += result != 0; };
    for (std::uint8_t type : {0, 2}) {
      MsgTypeParam page;
      page.timeLineType = type;
      check(store.saveMessages(messages, quoted, accounts, page));
    }
    check(store.savePrivateMsgForMainPage(recordsOf(&privateMsgArrayFromWire, 2),
                                          recordsOf(&privateUserArrayFromWire, 2)));
    check(store.savePrivateMsgForSessionPage("10002", recordsOf(&privateMsgArrayFromWire, 2),
                                             recordsOf(&privateUserArrayFromWire, 1), accounts));
    check(store.saveAllFollowers(accounts));
    check(store.saveAllFans(accounts));
    NRSearchHistoryInfo history;
    history.setWord(std::string("word"));
    history.setAccessTime(2);
    check(store.updateSearchHistory(history));
    check(store.saveOrUpdateChannelList(recordsOf(&channelArrayFromWire, 2), 0));
    check(store.saveWQSmpInfArrayToLocal(recordsOf(&wqSmpInfArrayFromWire, 2)));
    check(store.savePushBannerDataToLocal(recordsOf(&bannerInfoArrayFromWire, 2)));
    check(store.saveKeptRecordInfo(recordsOf(&keptRecordInfArrayFromWire, 2)));
    check(store.updateUserInputTopics({"topic", "话题"}));
    if (failures) problem("the store refused " + std::to_string(failures) + " writes");
    store.cleanup();
  }
  std::ifstream in(fs::path(*docs) / *name, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) return problem("the store wrote no file");
  write("object_store_fuzz", "store.sqlite", file);
}

// ---- Location SDK ----------------------------------------------------------------------

constexpr const char* kLocationUser = "fuzz-user";
constexpr const char* kLocationPassword = "fuzz-password";
constexpr std::int32_t kLocationRequestId = 7;

void assign(zlbs::JString& out, std::string_view text) { out.assign(text.data(), text.size()); }

// A plain (framed, not enciphered) answer of the location server.
Bytes locationAnswer(int kind) {
  auto packet = zlbs::BundlePacket::create();
  packet->requestId = kLocationRequestId;
  assign(packet->servantName, "LBS.AddressServer.AddressServantObj");
  static const char* const functions[] = {"ReqGetPosition", "ReqGetPoiList", "ReqSearchNearPoiList"};
  assign(packet->funcName, functions[kind]);
  zlbs::LBSAPIProtocol_RspHeader header;
  packet->putStruct("RspHeader", header);
  zlbs::LBSAPIProtocol_GPS gps;
  gps.lat = 39900000;
  gps.log = 116400000;
  if (kind == 0) {
    zlbs::LBSAPIProtocol_RspGetPosition reply;
    reply.marsGps = gps;
    reply.range = 30;
    for (auto* text : {&reply.province, &reply.city, &reply.district, &reply.town, &reply.road, &reply.premises})
      assign(*text, "北京");
    packet->putStruct("RspGetPosition", reply);
  } else {
    auto fillReply = [&](zlbs::LBSAPIProtocol_PoiListReply& reply) {
      reply.marsGps = gps;
      reply.totalNum = 2;
      for (int i = 0; i < 2; ++i) {
        zlbs::LBSAPIProtocol_PoiInfo poi;
        assign(poi.name, "咖啡馆");
        assign(poi.typeName, "cafe");
        assign(poi.address, "路 1 号");
        poi.poiID = 100 + i;
        poi.lat = gps.lat + i;
        poi.log = gps.log;
        poi.distance = 10 * i;
        zlbs::BixStream element;
        element.writeStruct(poi, 0);
        reply.poiList.pushBack(element.data(), static_cast<std::size_t>(element.length()));
      }
    };
    if (kind == 1) {
      zlbs::LBSAPIProtocol_RspGetPoiList reply;
      fillReply(reply);
      packet->putStruct("RspGetPoiList", reply);
    } else {
      zlbs::LBSAPIProtocol_RspSearchNearPoiList reply;
      fillReply(reply);
      packet->putStruct("RspSearchNearPoiList", reply);
    }
  }
  Bytes out;
  if (packet->encode(out) != 0) problem("a location answer does not encode");
  return out;
}

void locationSdk() {
  const zlbs::TeaKey serviceKey = zlbs::deriveTeaKey(kLocationUser, kLocationPassword);
  const zlbs::TeaKey decodeKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static const char* const names[] = {"position", "places", "search"};
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    const Bytes plain = locationAnswer(kind);
    const auto cipher = zlbs::EntryptManager::TEADataEncrypt(plain, serviceKey);
    if (!cipher) return problem("a location answer does not encipher");
    write("location_service_answer_fuzz", names[kind], join({kind, 1 | 4, 0, 0, 200, 0}, *cipher));
    write("location_service_answer_fuzz", std::string(names[kind]) + ".plain", join({kind, 1 | 4 | 16, 0, 16, 200, 0}, plain));
    write("location_sdk_decode_fuzz", std::string(names[kind]) + ".packet", join({0}, plain));
    const auto forDecoder = zlbs::EntryptManager::TEADataEncrypt(plain, decodeKey);
    if (forDecoder) write("location_sdk_decode_fuzz", std::string(names[kind]) + ".cipher", join({2}, *forDecoder));
  }
  zlbs::LBSAPIProtocol_RspGetPosition position;
  assign(position.city, "城市");
  zlbs::BixStream stream;
  stream.writeStruct(position, 0);
  write("location_sdk_decode_fuzz", "position.struct",
        join({1}, Bytes(stream.data(), stream.data() + stream.length())));
}

// ---- Pictures ------------------------------------------------------------------------------

int appendToBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Three frames of 8 x 6: a full frame, a smaller one further in with a
// transparent colour, an interlaced one; with a loop count.
Bytes animatedGif() {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, appendToBytes, &err);
  if (!gif) return out;
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 8, 6, 2, 0, map);
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  unsigned char loops[3] = {1, 0, 0};
  EGifPutExtensionBlock(gif, 3, loops);
  EGifPutExtensionTrailer(gif);
  struct Frame {
    int left, top, width, height, disposal, transparent;
    bool interlace;
  };
  const Frame frames[] = {{0, 0, 8, 6, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false},
                          {2, 1, 4, 4, DISPOSE_PREVIOUS, 3, false},
                          {0, 0, 8, 6, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, true}};
  int index = 0;
  for (const Frame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, 10, f.transparent};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y + index) % 4);
      EGifPutLine(gif, row.data(), f.width);
    }
    ++index;
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

std::shared_ptr<pf::gfx::Image> samplePicture(int w, int h, bool alpha) {
  pf::gfx::Image::Pixels px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] =
          pf::gfx::Color::rgba(double(x) / w, double(y) / h, 0.4, alpha && x > w / 2 ? 0.5 : 1.0).premultipliedARGB();
  return pf::gfx::Image::create(w, h, std::move(px), alpha);
}

void pictures() {
  std::map<std::string, Bytes> files;
  if (auto png = pf::gfx::encodePNG(*samplePicture(12, 9, true))) files["picture.png"] = *png;
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(16, 16, false), 0.7)) files["picture.jpg"] = *jpeg;
  files["animated.gif"] = animatedGif();
  for (const auto& [name, bytes] : files) {
    int error = 0;
    if (!pf::gfx::decodeImage(bytes, &error)) problem(name + " does not decode: " + std::to_string(error));
    write("gfx_image_decode_fuzz", name, bytes);
  }
  // Image cache files: a raw picture (type 8), a face icon (type 0) and a thumbnail.
  write("image_cache_file_fuzz", "raw.jpg", join({8, 0}, files["picture.jpg"]));
  write("image_cache_file_fuzz", "face.png", join({0, 0}, files["picture.png"]));
  write("image_cache_file_fuzz", "thumb.gif", join({4, 150}, files["animated.gif"]));
  // Uploads to the sample service (selector 1).
  for (const auto& [name, bytes] : files) write("sample_request_fuzz", "upload." + name, join({1}, bytes));
  // Uploads larger than the sizes their copies are made at (50 and 150).
  if (auto png = pf::gfx::encodePNG(*samplePicture(160, 90, true)))
    write("sample_request_fuzz", "upload.copied.png", join({1}, *png));
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(200, 120, false), 0.7))
    write("sample_request_fuzz", "upload.copied.jpg", join({1}, *jpeg));
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(48, 180, false), 0.7))
    write("sample_request_fuzz", "upload.copied_upright.jpg", join({1}, *jpeg));
}

#ifdef NR_FUZZ_SAMPLE_SERVICE
// ---- The loopback server's reply heads, the sample service's requests and music answers ----

// The bytes a loopback server sends for one GET, read to the end.
std::string fetchRaw(std::uint16_t port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  std::string in;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return in;
}

// The head of a raw reply, blank line included.
std::string headOf(const std::string& reply) {
  const auto end = reply.find("\r\n\r\n");
  return end == std::string::npos ? reply : reply.substr(0, end + 4);
}

void replyHeads() {
  nrloop::HttpServer server;
  nrloop::HttpReply withFields = nrloop::HttpReply::ok("hello");
  withFields.header("Content-Type", "text/plain; charset=utf-8").header("Cache-Control", "max-age=60");
  nrloop::HttpReply unannounced = nrloop::HttpReply::ok("until the end");
  unannounced.withContentLength = false;
  const std::pair<const char*, nrloop::HttpReply> replies[] = {
      {"ok", withFields},
      {"redirect", nrloop::HttpReply::redirect(302, "/next?page=2")},
      {"not_found", nrloop::HttpReply::withStatus(404, "no such thing")},
      {"short_body", nrloop::HttpReply::shortBody("abc", 10)},
      {"no_length", unannounced},
  };
  std::string heads;
  for (const auto& [name, reply] : replies) {
    server.enqueue(reply);
    const std::string head = headOf(fetchRaw(server.port(), "/"));
    if (head.rfind("HTTP/1.1 ", 0) != 0) problem(std::string("the loopback server wrote no head for ") + name);
    write("net_reply_head_fuzz", name, bytesOf(head));
    heads += head;
  }
  // A redirect's head followed by the next one, as one transfer hands them over.
  write("net_reply_head_fuzz", "heads_in_a_row", bytesOf(heads));
}

// A command packet as a client posts it (envelope, enciphered attributes).
std::string commandPost(const std::string& function, const nrloop::CommandAttrs& body, const std::string& sid = {}) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  nrloop::CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  if (!sid.empty()) envelope.set("sid", sid);
  envelope.set("brisel", CCrypt().encrypt(body.encode()));
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  const std::string bytes(out.begin(), out.end());
  return "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nx_online_host: 127.0.0.1\r\n"
         "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
}

void sampleRequests() {
  nrloop::CommandAttrs login;
  login.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  nrloop::CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}).set("refEndId", std::int64_t{12});
  nrloop::CommandAttrs post;
  post.set("content", std::string(kSampleText)).set("postType", std::int8_t{0});
  const std::vector<std::int64_t> ids = {1, 2, 3};
  nrloop::CommandAttrs info;
  info.set("msgIdList", ids);
  const std::string sid = "0123456789abcdef0123456789abcdef";
  const std::string one = commandPost("login", login);
  write("sample_request_fuzz", "login", join({0}, bytesOf(one)));
  write("sample_request_fuzz", "two_in_a_row", join({0}, bytesOf(one + commandPost("getMsgList", page, sid))));
  write("sample_request_fuzz", "post", join({0}, bytesOf(commandPost("postMsg", post, sid))));
  write("sample_request_fuzz", "message_info", join({0}, bytesOf(commandPost("getMsgInfo", info, sid))));
  write("sample_request_fuzz", "picture_get",
        join({0}, bytesOf("GET /pic/head/xiaoyu/60 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-99\r\n\r\n")));
  // The seeds read back as they were written.
  std::string in = one;
  nrloop::HttpRequestRecord record;
  if (nrloop::parseHttpRequest(in, record, 1 << 20) != nrloop::HttpParse::Complete ||
      nrloop::CommandServer::decode(record).functionName != "login")
    problem("the login request does not read back");
}

// Uploads as the service looks at them before deciphering: the posted
// packet (selector 0) and the plain body of a picture upload (selector 1,
// then the head allowed in 16-byte steps).
void commandHeads() {
  const Bytes picture = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xD9};
  nrloop::CommandAttrs alone;
  alone.set("picData", picture);
  nrloop::CommandAttrs withAlbum;
  withAlbum.set("albumId", std::int64_t{3}).set("content", std::string("相册")).set("picData", picture);
  nrloop::CommandAttrs pictureNotLast;
  pictureNotLast.set("picData", picture).set("picType", std::int8_t{1});
  const std::string sid = "0123456789abcdef0123456789abcdef";
  const std::string post = commandPost("uploadPic", withAlbum, sid);
  write("sample_command_head_fuzz", "posted", join({0}, bytesOf(post.substr(post.find("\r\n\r\n") + 4))));
  write("sample_command_head_fuzz", "picture_alone", join({1, 4}, alone.encode()));
  write("sample_command_head_fuzz", "picture_after_two", join({1, 64}, withAlbum.encode()));
  write("sample_command_head_fuzz", "picture_not_last", join({1, 64}, pictureNotLast.encode()));
}

// The XML of a framed music answer ("@", four length bytes, the gzip stream).
std::string inflatedAnswer(const std::string& answer) {
  std::string xml(256 * 1024, '\0');
  z_stream zs{};
  if (answer.size() <= 5 || inflateInit2(&zs, 31) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(answer.data() + 5));
  zs.avail_in = static_cast<uInt>(answer.size() - 5);
  zs.next_out = reinterpret_cast<Bytef*>(xml.data());
  zs.avail_out = static_cast<uInt>(xml.size());
  const int rc = inflate(&zs, Z_FINISH);
  xml.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? xml : std::string();
}

// The sample service's music answers (framed, gzipped XML), for every command it knows.
void musicAnswers() {
  std::string error;
  const fs::path folder = gOut / ".work" / "music";
  auto music = sample::SampleMusic::open(folder.string(), NR_FUZZ_MUSIC_SEED, &error);
  if (!music) {
    problem("the sample music does not open: " + error);
    return;
  }
  auto ask = [&](const std::string& xml) {
    nrloop::HttpRequestRecord request;
    request.method = "POST";
    request.target = sample::SampleMusic::kPlayerPath;
    request.body = xml;
    auto reply = music->answer(request, "127.0.0.1:8080");
    return reply && reply->status == 200 ? reply->body : std::string();
  };
  const std::string session = ask("<root><uid>UnknownUserId</uid><sid></sid><cid>100</cid></root>");
  if (session.empty()) problem("the sample music answers no session");
  write("music_answer_fuzz", "session", bytesOf(session));
  // The later commands need the session's id: inflate the framed answer ("@",
  // four length bytes, the gzip stream) to read it.
  std::string sid;
  std::string xml(64 * 1024, '\0');
  z_stream zs{};
  if (session.size() > 5 && inflateInit2(&zs, 31) == Z_OK) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(session.data() + 5));
    zs.avail_in = static_cast<uInt>(session.size() - 5);
    zs.next_out = reinterpret_cast<Bytef*>(xml.data());
    zs.avail_out = static_cast<uInt>(xml.size());
    inflate(&zs, Z_FINISH);
    xml.resize(zs.total_out);
    inflateEnd(&zs);
    const auto from = xml.find("<sid>"), to = xml.find("</sid>");
    if (from != std::string::npos && to != std::string::npos && to > from) sid = xml.substr(from + 5, to - from - 5);
  }
  if (sid.empty()) problem("the sample music's session answer has no session id");
  const std::pair<const char*, std::string> commands[] = {
      {"list", "<root><sid>" + sid + "</sid><cid>102</cid><sin>0</sin><ein>9</ein></root>"},
      {"search", "<root><sid>" + sid + "</sid><cid>119</cid><sin>0</sin><ein>1</ein></root>"},
      {"favourites", "<root><sid>" + sid + "</sid><cid>113</cid></root>"},
      {"album", "<root><sid>" + sid + "</sid><cid>112</cid><gl>SM1001</gl></root>"},
  };
  for (const auto& [name, command] : commands) {
    const std::string answer = ask(command);
    if (answer.empty()) problem(std::string("the sample music answers no ") + name);
    write("music_answer_fuzz", name, bytesOf(answer));
    // The XML text itself: the target frames and compresses it, so that
    // mutations reach the parsers behind the framing.
    const std::string text = inflatedAnswer(answer);
    if (text.empty() || text[0] == '@') problem(std::string("the sample music's ") + name + " answer does not inflate");
    else write("music_answer_fuzz", std::string(name) + ".xml", bytesOf(text));
  }
  const std::string sessionText = inflatedAnswer(session);
  if (!sessionText.empty()) write("music_answer_fuzz", "session.xml", bytesOf(sessionText));
}
#endif

// ---- The platform and foundation formats ------------------------------------------------

void smallFormats() {
  using namespace pf::core;
  Dictionary sample{{"name", Value(kSampleText)},
                    {"count", Value(42)},
                    {"ratio", Value(0.25)},
                    {"on", Value(true)},
                    {"data", Value(Bytes{0, 1, 2, 255})},
                    {"when", Value(Date{1.0e9})},
                    {"list", Value(Array{Value(1), Value("two"), Value(Dictionary{{"k", Value("v")}})})}};
  if (auto text = writePropertyList(Value(sample))) {
    write("plist_reader_fuzz", "sample.plist", bytesOf(*text));
  } else {
    problem("the sample property list does not write");
  }
  Value archive;
  if (archiveValue(Value(sample), archive) == kArchiveOk) {
    if (auto text = writePropertyList(archive)) write("keyed_archive_fuzz", "sample.archive", bytesOf(*text));
  } else {
    problem("the sample does not archive");
  }
  for (const char* fmt : {"%@ has %d new (%lld) %%", "%1$@ %2$d %3$@", "%s %x %.2f %5@ %-3d"})
    write("format_fuzz", std::to_string(std::hash<std::string>{}(fmt)), bytesOf(fmt));

  // "ipData": command servers (selector 1) at two addresses, image servers
  // (selector 2) at one.
  write("ip_data_fuzz", "servers",
        {2, 0, 1, 2, 127, 0, 0, 1, 0, 0, 0x1f, 0x90, 10, 0, 0, 2, 0, 0, 0, 80, 0, 2, 1, 10, 0, 0, 3, 0, 0, 0, 80});

  // A zlib answer, limit 64 KiB.
  const Bytes plain = bytesOf(std::string(kSampleText) + kSampleText + kSampleText);
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9) == Z_OK) {
    packed.resize(size);
    write("foundation_inflate_fuzz", "text.z", join({0xff, 0xff}, packed));
  }
}

// ---- Audio and theme texts --------------------------------------------------------------

// The MP3 fixtures of the audio tests (tools/mp3_tones) behind the stream
// target's two control bytes: whole, in pieces, in pieces with breaks.
void audioAndThemes() {
  const fs::path music = fs::path(NR_FIXTURE_DIR) / "music";
  struct Mp3Seed {
    const char* file;
    std::uint8_t piece, breaks;
  };
  for (const Mp3Seed& seed : {Mp3Seed{"tone_cbr.mp3", 0, 0}, Mp3Seed{"tone_vbr_id3.mp3", 64, 0},
                              Mp3Seed{"tone_short.mp3", 17, 0x22}, Mp3Seed{"tone_cbr_id3.mp3", 200, 0x81}}) {
    std::ifstream in(music / seed.file, std::ios::binary);
    const Bytes mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (mp3.size() < 1000) {
      problem(std::string("missing MP3 fixture ") + seed.file);
      continue;
    }
    write("media_mp3_stream_fuzz", seed.file, join({seed.piece, seed.breaks}, mp3));
  }

  // Voice clips: the "#!AMR\n" head and a rising tone in every mode, and
  // the same frames with stray bytes between them.
  pf::media::AmrNbEncoder encoder;
  Bytes clip = bytesOf("#!AMR\n"), noisy = clip;
  std::int16_t samples[pf::media::kAmrNbFrameSamples];
  for (int frame = 0; frame < 24; ++frame) {
    for (int i = 0; i < pf::media::kAmrNbFrameSamples; ++i)
      samples[i] = static_cast<std::int16_t>(8000 * std::sin((frame * 160 + i) * (0.05 + frame * 0.01)));
    std::uint8_t out[pf::media::kAmrNbMaxFrameBytes];
    const int n = encoder.encode(frame % 8, samples, out);
    if (n <= 0) {
      problem("the voice encoder fails");
      break;
    }
    clip.insert(clip.end(), out, out + n);
    noisy.insert(noisy.end(), out, out + n);
    noisy.push_back(static_cast<std::uint8_t>(frame * 8));  // never a speech header: bit 2 clear
  }
  write("private_messages_amr_clip_fuzz", "tone.amr", clip);
  write("private_messages_amr_clip_fuzz", "tone_with_strays.amr", noisy);

  // Theme colour texts behind the alpha byte.
  struct ColorSeed {
    const char* name;
    std::uint8_t alpha;
    const char* text;
  };
  for (const ColorSeed& seed : {ColorSeed{"hex", 255, "0xFF8800"}, ColorSeed{"hex_long", 128, "0x12345678abcdef01"},
                                ColorSeed{"rgb16", 200, "RGB16,ff,80,0a"}, ColorSeed{"rgb10", 64, "RGB10, 255 ,128,0"},
                                ColorSeed{"named", 255, "lightGrayColor"}, ColorSeed{"clear", 10, "clearColor"}})
    write("settings_theme_color_fuzz", seed.name, join({seed.alpha}, bytesOf(seed.text)));
}

}  // namespace

// ---- Other texts from outside: web pages' parts, server replies, links, theme tables ------

void outsideTexts() {
  using namespace pf::core;
  // The music server's Content-Range values.
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"plain", "bytes 0-1023/4096"}, {"tail", "bytes 4096-8191/8192"}, {"unknown_total", "bytes 100-199/*"},
           {"spaced", "bytes  12 - 34 / 56"}, {"huge", "bytes 0-9223372036854775807/99999999999999999999"}})
    write("music_content_range_fuzz", name, bytesOf(text));

  // The web view: a Content-Type value (its length first) and a page.
  auto charsetSeed = [](const std::string& contentType, const std::string& page) {
    return join({static_cast<std::uint8_t>(contentType.size())}, bytesOf(contentType + page));
  };
  write("web_charset_fuzz", "meta_gbk",
        charsetSeed("text/html", "<html><head><meta charset=\"gbk\"></head><body>\xc4\xe3\xba\xc3</body></html>"));
  write("web_charset_fuzz", "http_equiv_big5",
        charsetSeed("text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Big5\">\xa7\x41"));
  write("web_charset_fuzz", "reply_utf8", charsetSeed("text/html; charset=\"UTF-8\"", "<p>\xe4\xbd\xa0\xe5\xa5\xbd</p>"));
  write("web_charset_fuzz", "reply_latin1", charsetSeed("text/css;charset=ISO-8859-1", "p { content: \"\xe9\" }"));
  auto addressSeed = [](const std::string& base, const std::string& reference) {
    return join({static_cast<std::uint8_t>(base.size())}, bytesOf(base + reference));
  };
  write("web_address_fuzz", "relative", addressSeed("http://a.example/b/c/d;p?q", "../g?y#s"));
  write("web_address_fuzz", "dots", addressSeed("https://a.example/b/c/", "./../../../x/./y/../z"));
  write("web_address_fuzz", "network_path", addressSeed("http://a.example/b", "//other.example:8080/p?q=1"));
  write("web_address_fuzz", "file", addressSeed("file:///var/x/index.html", "file://localhost/a%20b/c%00d"));
  write("web_address_fuzz", "schemes", addressSeed("HTTP://User@A.Example:80/", "JavaScript:alert(1)"));
  write("web_style_sheet_fuzz", "rules",
        bytesOf("@import url(\"b.css\");\nbody.c { margin: 4px; font: 12px/1.5 serif }\n#d > .x p em { color: #f80 }\n"
                "div div div span { width: 50%; display: inline-block }\nul li:first-child { list-style: square }\n"
                "td[colspan] { border: 1px solid red; padding: 2px 3px }\na:hover { text-decoration: underline }\n"
                "@media screen and (max-width: 600px) { p { font-size: 200% } }\n"));
  // Every sheet the fuzz target is asked for is the input again: imports of
  // itself, of each other and of one sheet twice.
  write("web_style_sheet_fuzz", "imports_itself", bytesOf("@import url(\"a.css\");"));
  write("web_style_sheet_fuzz", "imports_each_other",
        bytesOf("@import url(b.css);@import url('c.css') screen;@import url(b.css);\n#d .x{color:#080}"));
  write("web_style_sheet_fuzz", "sizes",
        bytesOf("p { width: 999999px; height: 1e9px; line-height: -3; font-size: 10000pt }\n"
                "table { border-spacing: 999px; } td { white-space: pre; max-width: 0 }"));

  // The video upload server's replies.
  write("logic_video_reply_fuzz", "pre_upload",
        bytesOf("<?xml version=\"1.0\"?><root><em>0</em><msg>ok</msg><vid>v123</vid><fid>f456</fid></root>"));
  write("logic_video_reply_fuzz", "failure", bytesOf("<root><em> -12 </em><msg>bad &amp; worse</msg></root>"));
  write("logic_video_reply_fuzz", "nested",
        bytesOf("<a><b><vid>1<![CDATA[2]]>3</vid><c><fid>x</fid><em>7</em></c></b></a>"));
  write("logic_video_reply_fuzz", "doctype",
        bytesOf("<!DOCTYPE r [<!ENTITY e \"big\">]><r><vid>&e;</vid></r>"));
  write("logic_video_reply_fuzz", "em_out_of_range",
        bytesOf("<r><em>99999999999999999999</em><em></em><em>0x1</em><msg/></r>"));

  // Banner and push links.
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"profile", "CorvanePelto://personaldetail?accountid=alice"},
           {"topic", "corvanepelto://TopicDetail/?topic=%E5%A4%A9%E6%B0%94&x=1#frag"},
           {"web", "CorvanePelto://appwebview?title=T&url=https://a.example/p?x=1&sid=0"},
           {"escapes", "CorvanePelto://edit?text=%41%zz&content=%E4%BD%A0&=&a=b=c"},
           {"web_address", "https://pl.example/page?sid=&q=1"},
           // Raw bytes past U+10FFFF in a value (once taken as text).
           {"past_unicode", "CorvanePelto://appwebview?title=T&x=\xF6\x8D\x9E\x98&url=h"}})
    write("app_shell_banner_link_fuzz", name, bytesOf(text));

  // Theme tables: the list (its length first, two bytes) and the theme's config.
  Dictionary themes{{"default", Value(Dictionary{{"DownLoadFlag", Value(false)},
                                                 {"Path", Value("Theme/default")},
                                                 {"Version", Value("3.0.0")}})},
                    {"t", Value(Dictionary{{"DownLoadFlag", Value(true)},
                                           {"Path", Value("Theme/t")},
                                           {"Version", Value("3.0.0")}})}};
  Dictionary config{{"Color", Value(Dictionary{{"a", Value("0xFF8800")},
                                               {"b", Value("RGB16,ff,80,0a")},
                                               {"navBarColor", Value("RGB10,255,128,0")}})},
                    {"Image", Value(Dictionary{{"a", Value("a.png")},
                                               {"b", Value("../../escape.png")},
                                               {"navBarColor@2x", Value("nav@2x.png")}})}};
  // Odd tables: colours that are no text or no colour, pictures that name the
  // config itself (a file that is there but no picture), nothing, or a way out.
  Dictionary oddConfig{{"Color", Value(Dictionary{{"a", Value(std::int32_t{5})},
                                                  {"b", Value(Array{Value("0xFF8800")})},
                                                  {"navBarColor", Value("RGB10,999,-1,nan")}})},
                       {"Image", Value(Dictionary{{"a", Value("config.plist")},
                                                  {"b", Value("")},
                                                  {"navBarColor", Value("sub/../../x.png")}})}};
  auto themeList = [](const char* path, const Value& version) {
    return Dictionary{{"t", Value(Dictionary{{"DownLoadFlag", Value(true)}, {"Path", Value(path)},
                                             {"Version", version}})}};
  };
  const auto table = writePropertyList(Value(config));
  const auto oddTable = writePropertyList(Value(oddConfig));
  if (!table || !oddTable) {
    problem("the theme tables do not write");
    return;
  }
  // "t" sorts after "default": the account's theme index 0 picks "default",
  // so the downloaded one is also written as the only theme.
  const std::pair<const char*, std::optional<std::string>> seeds[] = {
      {"two_themes", writePropertyList(Value(themes))},
      {"downloaded", writePropertyList(Value(themeList("Theme/t", Value("3.0.0"))))},
      {"odd_tables", writePropertyList(Value(themeList("Theme/t", Value("3.0.0"))))},
      {"folder_outside", writePropertyList(Value(themeList("Theme/../..", Value("3.0.0"))))},
      {"old_version", writePropertyList(Value(themeList("Theme/t", Value(std::int32_t{3}))))}};
  for (const auto& [name, list] : seeds) {
    if (!list || list->size() > 0xffff) {
      problem(std::string("the theme list ") + name + " does not write");
      continue;
    }
    Bytes seed = {static_cast<std::uint8_t>(list->size() >> 8), static_cast<std::uint8_t>(list->size())};
    const Bytes body = bytesOf(*list + (std::string_view(name) == "odd_tables" ? *oddTable : *table));
    seed.insert(seed.end(), body.begin(), body.end());
    write("settings_theme_table_fuzz", name, seed);
  }
}

// ---- The previous version's files ------------------------------------------------------

// A database made with plain statements, as the previous version laid it out
// (no encoder of this program writes that layout).
Bytes oldDatabase(const fs::path& path, const std::vector<std::string>& statements) {
  fs::create_directories(path.parent_path());
  fs::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    problem("cannot make " + path.string());
    return {};
  }
  for (const auto& sql : statements) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      problem(sql + ": " + (error ? error : "?"));
      sqlite3_free(error);
    }
  }
  sqlite3_close(db);
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void oldData() {
  const fs::path work = gOut / ".work" / "old-data";
  const std::string drafts =
      "create table Drafts (content text, imagePath text, saveDateDouble real, latitude real, longitude real,"
      " realType integer)";
  const std::string contacts = "(accountId text, nickName text, faceUrl text, isVIP integer, accessTime real)";
  write("old_data_migration_fuzz", "later.db",
        join({0}, oldDatabase(work / "later.db",
                              {drafts,
                               "insert into Drafts values ('草稿', '/var/old/draftImage/pic1.png', 1600000000.5,"
                               " 39.9, 116.4, 0)",
                               "insert into Drafts values ('being sent', null, 1600000001, 0, 0, 1)",
                               "insert into Drafts values (null, '../x.png', 1600000002, 0, 0, 0)",
                               "create table RecentFans " + contacts,
                               "insert into RecentFans values ('fan1', 'Fan', 'http://f/1', 1, 1500000000.25)",
                               "create table RecentFollowers " + contacts,
                               "insert into RecentFollowers values ('idol1', 'Idol', 'http://f/i', 0, 1500000002)"})));
  write("old_data_migration_fuzz", "later-view.db",
        join({0}, oldDatabase(work / "later-view.db",
                              {"create table t (x integer)", "insert into t values (1), (2)",
                               "create view Drafts as select 'v' as content, null as imagePath, x as saveDateDouble,"
                               " 0 as latitude, 0 as longitude, 0 as realType from t"})));
  write("old_data_migration_fuzz", "oldest.db",
        join({1}, oldDatabase(work / "oldest.db",
                              {"create table draft (authorID integer, content text, updatedDate integer,"
                               " localImageName integer, latitude real, longitude real, msgType integer)",
                               "insert into draft values (10001, 'oldest', 1300000000, 7, 39.9, 116.4, 1)",
                               "insert into draft values (55555, 'another author', 1300000001, 0, 1, 1, 1)"})));
  write("old_data_migration_fuzz", "accounts.db",
        join({2}, oldDatabase(work / "accounts.db",
                              {"create table Accountsv1 (uin integer, account text, email text)",
                               "insert into Accountsv1 values (20002, 'bobby', 'b@example.org')",
                               "insert into Accountsv1 values (30003, null, 'carol@example.org')"})));
}

// Changes to kept rows ([table][column][row][kind][length][bytes], see
// fuzz/storage/kept_rows_fuzz.cpp) and profile files.
void keptRowsAndProfiles() {
  const auto change = [](std::uint8_t table, std::uint8_t column, std::uint8_t row, std::uint8_t kind,
                         const std::string& value) {
    Bytes out = {table, column, row, kind, static_cast<std::uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
  };
  write("kept_rows_fuzz", "unchanged", Bytes{});
  for (std::uint8_t column = 0; column < 40; column += 7) {
    write("kept_rows_fuzz", "draft_text_" + std::to_string(column), change(0, column, 1, 2, "../bystander.png"));
    write("kept_rows_fuzz", "message_blob_" + std::to_string(column), change(3, column, 0, 3, "\xff\xfe\x00x"));
  }
  Bytes copies = change(3, 0, 1, 5, "");
  const Bytes nulls = change(2, 1, 0, 4, "");
  copies.insert(copies.end(), nulls.begin(), nulls.end());
  write("kept_rows_fuzz", "copied_and_null", copies);
  write("kept_rows_fuzz", "huge_number", change(1, 2, 0, 0, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)));

  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  write("settings_user_profile_file_fuzz", "texts",
        bytesOf(head + "<key>kYLKD_PAD_KEY_Timestamp</key><string>1700000000</string>\n<key>kYLKD_PAD_KEY_ShieldBlankRelay</key>"
                       "<string>1</string>\n<key>kYLKD_PAD_KEY_UserFlagSwitch</key><string>-9223372036854775808</string>\n"
                       "</dict>\n</plist>\n"));
  write("settings_user_profile_file_fuzz", "numbers",
        bytesOf(head + "<key>kYLKD_PAD_KEY_Timestamp</key><real>1e300</real>\n<key>kYLKD_PAD_KEY_ShieldBlankRelay</key><integer>4294967297"
                       "</integer>\n<key>kYLKD_PAD_KEY_UserFlagSwitch</key><true/>\n</dict>\n</plist>\n"));
  write("settings_user_profile_file_fuzz", "value_text", bytesOf("  +00012345678901234567890"));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_fuzz_corpus <folder>\n";
    return 2;
  }
  gOut = argv[1];
  fs::create_directories(gOut);
  // The command cipher's filler, as the targets draw it, so those seeds are
  // the same on every run (the location cipher draws its own).
  nrfuzz::fixRandomBytes();
  commandAnswers();
  messageRecords();
  pageTexts();
  objectStore();
  locationSdk();
  pictures();
  smallFormats();
  oldData();
#ifdef NR_FUZZ_SAMPLE_SERVICE
  replyHeads();
  sampleRequests();
  commandHeads();
  musicAnswers();
#endif
  audioAndThemes();
  outsideTexts();
  keptRowsAndProfiles();
  fs::remove_all(gOut / ".work");
  if (gProblems) {
    std::cerr << "generate_fuzz_corpus: " << gProblems << " problem(s)\n";
    return 1;
  }
  return 0;
}
