// Feeds arbitrary bytes to the converters: the first byte picks an answer
// parameter type, the rest is the value filed under that type's wire name.
// Every failure must be an exception of the wire layer; texts that reach a
// record must be non-empty.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "pf/core/Value.h"
#include "wire/AttrBundle.h"
#include "wire/Converters.h"

namespace {

struct Word {
  const char* type;      // answer parameter type
  const char* wireType;  // the value's type name in the container
};

const Word kWords[] = {
    {"int", "int32"},
    {"byte", "char"},
    {"bool", "bool"},
    {"int64", "int64"},
    {"string", "string"},
    {"stringlist", "list<string>"},
    {"intlist", "list<int32>"},
    {"buffer", "list<char>"},
    {"map", "map<string,string>"},
    {"msg", "brisel.Msg"},
    {"msglist", "list<brisel.Msg>"},
    {"simpleAccountlist", "list<brisel.SimpleAccount>"},
    {"account", "brisel.Account"},
    {"privateMsglist", "list<brisel.PrivateMsg>"},
    {"privateUserlist", "list<brisel.PrivateUser>"},
    {"topiclist", "list<brisel.Topic>"},
    {"walllist", "list<brisel.Wall>"},
    {"gpsInfolist", "list<brisel.GpsInf>"},
    {"poiInfolist", "list<brisel.PoiInfo>"},
    {"bannerInfolist", "list<brisel.BannerInfo>"},
    {"channellist", "list<brisel.Channel>"},
    {"groupInflist", "list<brisel.GroupInf>"},
    {"keptRecordInflist", "list<brisel.KeptRecordInf>"},
    {"WQSmpInfList", "list<brisel.WQSmpInf>"},
    {"WQDtlList", "list<brisel.WQDtl>"},
    {"SmpTopicList", "list<brisel.SmpTopic>"},
    {"SmpMsgList", "list<brisel.SmpMsg>"},
    {"SmpAccList", "list<brisel.SmpAcc>"},
    {"splashScreenInfolist", "list<brisel.SplashScreenInfo>"},
    {"vylCfgInfolist", "list<brisel.VylCfgInfo>"},
    {"vylStatInfolist", "list<brisel.VylStatInfo>"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Word& word = kWords[data[0] % (sizeof kWords / sizeof kWords[0])];

  // The rest as a text of its own: no crash, and never an empty result.
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (const NROptString text = qor::stringFromWire(bytes); text && text->empty()) __builtin_trap();

  qor::AttrBundle attrs;
  attrs.attributes()["p"][word.wireType] = qor::Bytes(data + 1, data + size);
  pf::core::Value out;
  try {
    if (qor::valueFromAttr(word.type, attrs, "p", out) != qor::kConvertOk) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
