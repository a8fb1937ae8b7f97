#pragma once
// Support for the command coder tests: a settings store over the test's own
// files installed as the shared one, a fixed random source, and answers built
// with the wire runtime and the body cipher as a server would send them.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ProtocolTestSupport.h"
#include "TestConfig.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Random.h"
#include "protocol/CCrypt.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/NRProtocolSettings.h"
#include "protocol/ProtocolRegistration.h"
#include "wire/AttrBundle.h"
#include "wire/BundlePacket.h"

namespace coder_test {

using Bytes = pf::core::Bytes;

inline std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// "0A 1B ..." (spaces ignored).
inline Bytes bytes(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c != ' ') compact += c;
  }
  return protocol_test::fromHex(compact);
}

// Attribute name -> type name -> value bytes in hex.
using AttrDump = std::map<std::string, std::map<std::string, std::string>>;

inline AttrDump dump(const qor::AttrBundle& attrs) {
  AttrDump out;
  for (const auto& [name, values] : attrs.attributes()) {
    for (const auto& [type, value] : values) out[name][type] = hex(value);
  }
  return out;
}

inline Bytes encipher(const Bytes& plain) { return CCrypt().encrypt(plain); }

inline Bytes decipher(const Bytes& cipherText) {
  auto plain = CCrypt().decrypt(cipherText);
  EXPECT_TRUE(plain.has_value());
  return plain.value_or(Bytes());
}

// zlib (windowBits 15) or gzip (windowBits 31) framing.
inline Bytes deflate(const Bytes& plain, bool gzipFraming) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipFraming ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&stream, plain.size()) + 32);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(::deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A plain answer body made by `fill`.
inline Bytes body(const std::function<void(qor::AttrBundle&)>& fill) {
  qor::AttrBundle attrs;
  fill(attrs);
  Bytes out;
  attrs.encodeBody(out);
  return out;
}

// The envelope of an answer; unset members are left out.
struct Answer {
  std::int32_t requestId = 0;
  std::optional<std::int32_t> iRet = 0;
  std::optional<std::string> kdid;
  std::optional<std::string> wsid;
  std::optional<bool> gzip;
  std::optional<Bytes> brisel;  // as sent (enciphered)
  std::optional<Bytes> ipData;
  std::optional<std::int16_t> uploadSwitch;
  std::optional<std::int16_t> areacode;
  std::optional<std::int32_t> oLength;
  std::function<void(qor::AttrBundle&)> extra;  // anything else
};

inline Bytes encode(const Answer& a) {
  qor::BundlePacket packet;
  packet.requestId = a.requestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = "answer";
  auto& attrs = packet.attrs();
  if (a.iRet) attrs.put("iRet", *a.iRet);
  if (a.kdid) attrs.put("kdid", *a.kdid);
  if (a.wsid) attrs.put("wsid", *a.wsid);
  if (a.gzip) attrs.put("gzip", *a.gzip);
  if (a.brisel) attrs.put("brisel", *a.brisel);
  if (a.ipData) attrs.put("ipData", *a.ipData);
  if (a.uploadSwitch) attrs.put("switch", *a.uploadSwitch);
  if (a.areacode) attrs.put("areacode", *a.areacode);
  if (a.oLength) attrs.put("oLength", *a.oLength);
  if (a.extra) a.extra(attrs);
  Bytes out;
  packet.encode(out);
  return out;
}

// A coder test: records registered, a settings store of its own, a fixed
// random source and the built-in protocol settings.
class CoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(registerProtocolRecords(), 0); }

  void SetUp() override {
    auto made = protocol_test::makeTestConfig("coder-tests");
    dir_ = std::move(made.dir);
    config_ = std::move(made.config);
    previous_ = NRConfig::setSharedInstance(config_);
    pf::core::Random::setGenerator(protocol_test::countingGenerator());
    NRProtocolSettings::shared().reset();
  }

  void TearDown() override {
    NRProtocolSettings::shared().reset();
    pf::core::Random::setGenerator({});
    NRConfig::setSharedInstance(previous_);
  }

  // Logs an account in and makes it current.
  static void login(const std::string& accountId) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(accountId);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(accountId), kNRConfigOk);
  }

  NRProtocolManager& coder() { return *NRProtocolManager::sharedInstance(); }

  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previous_;
};

}  // namespace coder_test
