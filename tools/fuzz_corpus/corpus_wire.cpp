// Seeds of the wire layer and the protocol: wire structures filled and written
// from their descriptions, command answers checked against the command coder,
// and message records.
#include "CorpusCommon.h"

namespace fuzz_corpus {

// ---- Wire structures, filled and written from their descriptions --------------

void fill(const qor::StructInfo& info, void* object, int depth, int serial) {
  // Members are reached only through their descriptions, so object must really be of the type that
  // info describes; nothing here checks it.
  for (const qor::FieldInfo& f : info.fields) {
    using qor::FieldKind;
    switch (f.kind) {
      case FieldKind::Char: f.value<std::int8_t>(object) = 1; break;
      case FieldKind::Short: f.value<std::int16_t>(object) = 2; break;
      // Tag and serial both enter the number, so neighbouring fields and list elements differ. Tag
      // 3 with serial 1 gives 14 here and 1013 in the 64-bit case.
      case FieldKind::Int32: f.value<std::int32_t>(object) = 10 + f.tag + serial; break;
      case FieldKind::Int64: f.value<std::int64_t>(object) = 1000 + 10 * serial + f.tag; break;
      // The member keeps its value. writeStruct() emits a zero for this kind whatever the member
      // holds, so another value would make the comparison in checkList() fail.
      case FieldKind::Float: break;  // written as zero
      case FieldKind::String: {
        const std::string name = f.name;
        // Leaving out the first letter matches both "content" and "Content". Other strings get
        // their own name and the serial, such as "city-1".
        f.value<std::string>(object) = name.find("ontent") != std::string::npos || name == "text"
                                           ? std::string(kSampleText)
                                           : name + "-" + std::to_string(serial);
        break;
      }
      case FieldKind::Bytes: f.value<qor::Bytes>(object) = {1, 2, 3}; break;
      case FieldKind::StringList: f.value<std::vector<std::string>>(object) = {"a", "b"}; break;
      case FieldKind::Struct:
        // The depth limit ends the recursion for types that contain themselves. Starting from
        // depth 0, structures are filled down to depth 3, and deeper ones keep their defaults.
        if (depth < 3) fill(f.nested(), f.member(object), depth + 1, serial);
        break;
      case FieldKind::StructList: {
        // At the limit the list is left as it is, since a type that lists itself would otherwise
        // recurse without end.
        if (depth >= 3) break;
        const qor::StructInfo& nested = f.nested();
        // The element has to exist before listAt() can give its address.
        nested.listResize(f.member(object), 1);
        fill(nested, nested.listAt(f.member(object), 0), depth + 1, serial);
        break;
      }
    }
  }
}

namespace {

// Declared ahead because writeStruct() and writeStructField() call each other for nested
// structures.
void writeStruct(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object);

void writeStructField(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object, std::uint8_t tag) {
  // A structure is a begin head with the field's tag, its fields, and an end head. The end head
  // has tag 0 whatever the field's tag is.
  out.writeHead(qor::kBixStructBegin, tag);
  writeStruct(out, info, object);
  out.writeHead(qor::kBixStructEnd, 0);
}

void writeStructList(qor::BixOutputStream& out, const qor::StructInfo& info, void* list, std::uint8_t tag) {
  const std::size_t n = info.listSize(list);
  out.writeHead(qor::kBixList, tag);
  // The element count follows the list head as an integer at tag 0, and each element is then a
  // structure at tag 0. Only the list head carries the field's own tag.
  out.writeInt32(static_cast<std::int32_t>(n), 0);
  for (std::size_t i = 0; i < n; ++i) writeStructField(out, info, info.listAt(list, i), 0);
}

// Every field, including the kinds the client itself never sends.
void writeStruct(qor::BixOutputStream& out, const qor::StructInfo& info, const void* object) {
  for (const qor::FieldInfo& f : info.fields) {
    using qor::FieldKind;
    switch (f.kind) {
      // Zero has a head of its own with no payload, so the float's value is not looked at.
      case FieldKind::Float: out.writeHead(qor::kBixZero, f.tag); break;
      // member() takes a non-const pointer, hence the cast; the object is only read here.
      case FieldKind::Struct: writeStructField(out, f.nested(), f.member(const_cast<void*>(object)), f.tag); break;
      case FieldKind::StructList: writeStructList(out, f.nested(), f.member(const_cast<void*>(object)), f.tag); break;
      default: {
        // Simple kinds go through the library's own writeFields() by way of a description with
        // just this field. It refers to the local copy, which must live until the call returns.
        // The list functions can be null because no list of this type is handled.
        qor::FieldInfo one = f;
        const qor::StructInfo single{info.name, info.className, {&one, 1}, nullptr, nullptr, nullptr};
        qor::writeFields(out, single, object);
      }
    }
  }
}

template <class T>
void writeList(qor::BixOutputStream& out, std::vector<T>& list, std::uint8_t tag) {
  writeStructList(out, T::info(), &list, tag);
}

// Reads a written list back: the seeds must be what the wire layer reads.
template <class T>
void checkList(const std::vector<T>& written) {
  qor::BixOutputStream out;
  // writeList() takes a non-const list, so a copy is written and the original is kept for the
  // comparison.
  auto copy = written;
  writeList(out, copy, 0);
  std::vector<T> back;
  try {
    // The reader works on the stream's buffer, so out has to outlive it.
    qor::BixInputStream in(out.data(), static_cast<std::uint32_t>(out.length()));
    in.readList(back, 0, true);
  } catch (const std::exception& e) {
    // Returning here keeps a partly read list out of the comparison below.
    problem(std::string("a written ") + T::info().name + " list does not read: " + e.what());
    return;
  }
  if (!(back == written)) problem(std::string("a written ") + T::info().name + " list reads differently");
}

// Pairs a type's description with a function that writes sample values of it, so types can be
// picked at run time by name and bytes are made only on demand.
struct StructEntry {
  const qor::StructInfo& (*info)();
  std::function<Bytes(bool list)> value;  // the field at tag 0
};

template <class T>
StructEntry entryOf() {
  return {&T::info, [](bool list) {
            qor::BixOutputStream out;
            // Two samples are made in either case: the list form writes both, the single form only
            // the first.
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
  // Built on the first call and shared afterwards. A wire structure not listed here has no sample
  // value, and valueOfWireType() returns nothing for it.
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
    // A bool travels as a char, so both names give the same bytes.
    out.writeChar(1, 0);
  } else if (wireType == "int16") {
    out.writeShort(3, 0);
  } else if (wireType == "int64") {
    // The number does not fit in 32 bits, so the seed needs the full 64-bit form.
    out.writeInt64(1234567890123, 0);
  } else if (wireType == "string") {
    out.writeString(kSampleText, 0);
  } else if (wireType == "list<string>") {
    out.writeStringList({"one", "two"}, 0);
  } else if (wireType == "list<int64>") {
    out.writeInt64List({1, 2, 3}, 0);
  } else if (wireType == "list<int32>") {
    // Written by hand in the layout writeStructList() uses: list head, count 2, then the elements
    // 5 and 6, each at tag 0.
    out.writeHead(qor::kBixList, 0);
    out.writeInt32(2, 0);
    out.writeInt32(5, 0);
    out.writeInt32(6, 0);
  } else if (wireType == "list<char>") {
    out.writeBytes({1, 2, 3, 4}, 0);
  } else if (wireType == "map<string,string>") {
    out.writeStringMap({{"k", "v"}, {"name", "value"}}, 0);
  } else {
    // rfind() with position 0 tests for a prefix. The name is what stands between "list<" and the
    // closing bracket: "list<brisel.Msg>" has 16 characters, so the 10 from position 5 give
    // "brisel.Msg".
    const bool list = wireType.rfind("list<", 0) == 0;
    const std::string name = list ? wireType.substr(5, wireType.size() - 6) : wireType;
    for (const auto& entry : structEntries()) {
      const char* className = entry.info().className;
      // The class name may be null, and comparing a std::string with a null pointer is undefined,
      // so it is tested first.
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
  // The table takes precedence over the words spelled out below. An unknown word still yields a
  // "brisel." name, so the miss only shows when valueOfWireType() finds no such structure.
  for (const auto& w : converter_fuzz::kWords) {
    if (word == w.type) return std::string(w.wireType);
  }
  if (word == "short") return std::string("int16");
  if (word == "long") return std::string("int64");
  if (word == "longList") return std::string("list<int64>");
  // A single structure: its name with a capital first letter.
  std::string name = "brisel." + std::string(word);
  // "brisel." takes indices 0 to 6, so index 7 is the word's first letter: "account" becomes
  // "brisel.Account". The cast is needed because toupper() is undefined for negative char values.
  name[7] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[7])));
  return name;
}

// The plain body of a command's answer: "ret" 0 and every answer parameter.
Bytes answerBody(const NRCommandEntry& entry) {
  qor::AttrBundle body;
  body.put("ret", std::int32_t{0});
  for (const auto& param : entry.responseParas()) {
    // Without this skip the sample value for an int32, 7, would replace the 0 put above, and
    // commandAnswers() would count the answer as refused.
    if (std::string_view(param.paraName) == "ret") continue;  // some commands list it among their own
    const auto wireType = wireTypeOfWord(param.paraType);
    const auto value = wireType ? valueOfWireType(*wireType) : std::nullopt;
    if (!value) {
      problem(std::string("no value for ") + entry.functionName + "." + param.paraName + " (" + param.paraType + ")");
      continue;
    }
    // Values are stored under the parameter name and then the wire type name, as bytes already
    // written at tag 0.
    body.attributes()[param.paraName][*wireType] = *value;
  }
  Bytes out;
  body.encodeBody(out);
  return out;
}

// The framed answer packet around a plain body.
Bytes answerPacket(const NRCommandEntry& entry, const Bytes& plain) {
  qor::BundlePacket packet;
  // The same id is set on the request in commandAnswers(), so that request and answer belong
  // together.
  packet.requestId = kRequestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = entry.functionName;
  // This result code belongs to the packet, while "ret" belongs to the enciphered body. Both must
  // be 0 for the answer to be accepted as a seed.
  packet.attrs().put("iRet", std::int32_t{0});
  packet.attrs().put("brisel", CCrypt().encrypt(plain));
  Bytes out;
  packet.encode(out);
  return out;
}

}  // namespace

void commandAnswers() {
  // The configuration and the record classes are set up before request classes are created by name
  // and the shared protocol manager is used.
  setUpProtocol();
  const auto entries = NRCommandSchema::shared().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NRCommandEntry& entry = entries[i];
    const char* className = NRCommandSchema::requestClassOf(entry.functionName);
    // Commands without a request class are passed over without a report, as are those whose class
    // is no NRBaseRequest.
    if (!className) continue;
    auto request = std::dynamic_pointer_cast<NRBaseRequest>(pf::core::ClassRegistry::shared().create(className));
    if (!request) continue;
    request->setRequestId(kRequestId);
    const Bytes plain = answerBody(entry);
    const Bytes answer = answerPacket(entry, plain);
    // The answer goes through the client's own decoding first, so only answers it accepts with
    // both codes 0 become seeds.
    auto response = NRProtocolManager::sharedInstance()->responseFromRequest(request, answer);
    if (!response || response->iRet() != 0 || response->ret() != 0) {
      problem(std::string("the coder does not take the answer of ") + entry.functionName +
              (response ? " (iRet " + std::to_string(response->iRet()) + ", ret " + std::to_string(response->ret()) + ")"
                        : std::string(" (no response)")));
      continue;
    }
    // This is the position in the schema's entries, skipped ones included, reduced to one byte:
    // entry 256 would give 0 again.
    const auto pick = static_cast<std::uint8_t>(i);
    const std::string name = entry.functionName;
    // The decoder target: mode 0 takes the packet without its length prefix,
    // mode 1 the plain body.
    write("protocol_answer_decoder_fuzz", name + ".packet", join({0, pick}, Bytes(answer.begin() + 4, answer.end())));
    write("protocol_answer_decoder_fuzz", name + ".body", join({1, pick}, plain));
    // The transport target: a head announcing the real length, status 200,
    // the body whole and in chunks of 7 bytes.
    write("protocol_answer_transport_fuzz", name, join({pick, 1 | 4, 0, 0, 200, 0}, answer));
    // Entries 0, 8, 16 and so on also get a chunked variant, which differs only in the fourth
    // byte, the chunk size.
    if (i % 8 == 0) write("protocol_answer_transport_fuzz", name + ".chunked", join({pick, 1 | 4, 0, 7, 200, 0}, answer));
    if (i == 0) {
      write("wire_fuzz", "answer.packet", join({0}, answer));
      write("protocol_cipher_fuzz", "answer.body", join({0}, CCrypt().encrypt(plain)));
    }
  }
  qor::AttrBundle attrs;
  attrs.put("ret", std::int32_t{0});
  attrs.put("name", std::string(kSampleText));
  // The dereference relies on Msg being listed in structEntries(). Without that entry the optional
  // would be empty, here and in the "messages" seed.
  attrs.attributes()["list"]["list<brisel.Msg>"] = *valueOfWireType("list<brisel.Msg>");
  qor::BixOutputStream map;
  map.writeAttrMap(attrs.attributes(), 0);
  write("wire_fuzz", "attributes", join({1}, bytesOf(map)));
  write("wire_fuzz", "messages", join({2}, *valueOfWireType("list<brisel.Msg>")));
  const std::uint8_t key[16] = {'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5', '6'};
  // CCrypt takes a span of exactly 16 bytes. This seed uses the key above, while the answers use a
  // default-constructed CCrypt.
  CCrypt crypt(std::span<const std::uint8_t, 16>(key, 16));
  write("protocol_cipher_fuzz", "text", join({0}, crypt.encrypt(bytesOf(kSampleText))));

  const auto count = static_cast<std::uint8_t>(std::size(converter_fuzz::kWords));
  for (std::uint8_t i = 0; i < count; ++i) {
    const auto value = valueOfWireType(converter_fuzz::kWords[i].wireType);
    if (!value) {
      problem(std::string("no value for the wire type ") + converter_fuzz::kWords[i].wireType);
      continue;
    }
    // The lead byte is the index into kWords, so reordering that table changes which converter an
    // existing seed stands for.
    write("wire_converters_fuzz", converter_fuzz::kWords[i].type, join({i}, *value));
  }
}

// ---- Message records -------------------------------------------------------------

namespace {

Bytes recordBuilderInput(std::uint8_t mode) {
  qor::BixOutputStream out;
  using namespace brisel;
  // The lists are written one after another with rising tags and no enclosing structure. A list's
  // tag tells what it holds, so tags and order must match what reads them.
  if (mode == 0) {
    auto messages = sampleList<Msg>(3);
    auto quoted = sampleList<Msg>(2);
    auto accounts = sampleList<SimpleAccount>(2);
    auto walls = sampleList<Wall>(1);
    auto groups = sampleList<WQSmpInf>(1);
    // Only the message list is read back and compared; the lists beside it are written without
    // that check.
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
    // Every mode other than 0 and 1 ends up here, and the lead byte still carries the mode as it
    // was passed.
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

}  // namespace

void messageRecords() {
  write("record_builder_fuzz", "timeline", recordBuilderInput(0));
  write("record_builder_fuzz", "short", recordBuilderInput(1));
  write("record_builder_fuzz", "private", recordBuilderInput(2));
  // One text has ordinary sample content, one has topic marks, at signs and a link left
  // incomplete, and one has no markup at all.
  for (const char* text : {kSampleText, "#a#b#c# @@@ [[微笑]] http://", "纯文本，没有任何标记。"})
    write("lexer_fuzz", std::to_string(std::hash<std::string>{}(text)), bytesOf(text));
}

}  // namespace fuzz_corpus
