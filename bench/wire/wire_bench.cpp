// Encoding and decoding a realistic timeline answer: 70 messages, the 30
// messages they forward or reply to, and the 50 accounts that wrote them,
// in one framed packet; and turning the decoded answer into records.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "WireTestSupport.h"
#include "wire/AttrBundle.h"
#include "wire/Brisel.h"
#include "wire/BundlePacket.h"
#include "wire/Converters.h"

namespace {

constexpr int kMessages = 70;
constexpr int kReferenced = 30;
constexpr int kAccounts = 50;

// About 140 characters of Chinese text (three bytes each) with a link.
std::string text(int seed) {
  static const char* const kWords[] = {"\xE4\xBB\x8A\xE5\xA4\xA9", "\xE5\xA4\xA9\xE6\xB0\x94",
                                       "\xE5\xBE\x88\xE5\xA5\xBD", "\xE6\x88\x91\xE4\xBB\xAC",
                                       "\xE4\xB8\x80\xE8\xB5\xB7", "\xE5\x8E\xBB\xE7\x9C\x8B"};
  std::string out;
  for (int i = 0; i < 66; ++i) out += kWords[(seed + i) % 6];
  out += " http://url.cn/" + std::to_string(100000 + seed);
  return out;
}

std::string accountId(int n) { return "user_" + std::to_string(10000 + n % kAccounts); }

brisel::Msg message(int n, bool referenced) {
  brisel::Msg m;
  m.messageId = 6000000000000000000LL + n;
  m.time = 1356998400 + n * 37;
  m.author = accountId(n);
  m.type = static_cast<std::int8_t>(n % 3 + 1);
  m.contentType = n % 4 == 0 ? 2 : 1;
  m.source = 5;
  m.content = text(n);
  if (!referenced && n % 2 == 0) {
    m.rootId = 6000000000000001000LL + n / 2;
    m.rootAuthor = accountId(n + 7);
    m.parentId = m.rootId;
    m.parentAuthor = m.rootAuthor;
    m.forwardAuthor = {accountId(n + 3), accountId(n + 9)};
    m.replyDepth = 1;
  }
  if (n % 3 == 0) {
    for (int p = 0; p < 1 + n % 3; ++p) {
      const std::string url = "http://pic.example/" + std::to_string(n) + "_" + std::to_string(p);
      m.imageUrls.push_back(url);
      m.picInfList.push_back({url, 80000 + n, 640, 480, 72, 72});
    }
  }
  if (n % 10 == 0) {
    m.gpsInfo = {116397128, 39916527, 50, 0, "\xE5\x8C\x97\xE4\xBA\xAC", "\xE4\xB8\x9C\xE5\x9F\x8E"};
  }
  m.forwardTimes = n * 3;
  m.extSource = 2;
  return m;
}

brisel::SimpleAccount account(int n) {
  brisel::SimpleAccount a;
  a.accountId = accountId(n);
  a.nickName = "\xE5\xBE\xAE\xE5\x8D\x9A\xE7\x94\xA8\xE6\x88\xB7" + std::to_string(n);
  a.isVIP = n % 7 == 0;
  a.gender = static_cast<std::int8_t>(n % 2);
  a.faceUrl = "http://face.example/" + std::to_string(n) + ".jpg";
  a.isFollowing = 1;
  a.followerAmount = 1000 + n * 17;
  a.followingAmount = 200 + n;
  a.praiseNum = n * 11;
  return a;
}

template <class T>
qor::Bytes listBytes(const std::vector<T>& list) {
  return wiretest::AnyWriter().list(T::info(), &list, 0).bytes();
}

struct Answer {
  std::vector<brisel::Msg> messages;
  std::vector<brisel::Msg> referenced;
  std::vector<brisel::SimpleAccount> accounts;

  Answer() {
    for (int i = 0; i < kMessages; ++i) messages.push_back(message(i, false));
    for (int i = 0; i < kReferenced; ++i) referenced.push_back(message(1000 + i, true));
    for (int i = 0; i < kAccounts; ++i) accounts.push_back(account(i));
  }

  // The server's side: every attribute written, then the framed packet.
  void encode(qor::Bytes& out) const {
    qor::BundlePacket packet;
    packet.requestId = 42;
    packet.servantName = "DivezOderUzadez";
    packet.funcName = "getTimeline";
    qor::AttrBundle& attrs = packet.attrs();
    attrs.put("ret", std::int32_t{0});
    attrs.put("totalNum", std::int32_t{kMessages});
    attrs.put("hasNext", true);
    attrs.put("pageInfo", std::string("6000000000000000069"));
    attrs.attributes()["msgs"]["list<brisel.Msg>"] = listBytes(messages);
    attrs.attributes()["refMsgs"]["list<brisel.Msg>"] = listBytes(referenced);
    attrs.attributes()["accounts"]["list<brisel.SimpleAccount>"] = listBytes(accounts);
    packet.encode(out);
  }
};

// The client's side: the packet, then every attribute read into structures.
void decode(const qor::Bytes& in, benchmark::State& state) {
  qor::BundlePacket packet;
  packet.decode(in.data(), in.size());
  qor::AttrBundle& attrs = packet.attrs();
  std::int32_t ret = -1;
  bool hasNext = false;
  std::vector<brisel::Msg> messages, referenced;
  std::vector<brisel::SimpleAccount> accounts;
  attrs.get("ret", ret);
  attrs.get("hasNext", hasNext);
  const std::string page = attrs.get("pageInfo");
  attrs.get("msgs", messages);
  attrs.get("refMsgs", referenced);
  attrs.get("accounts", accounts);
  if (messages.size() != kMessages || accounts.size() != kAccounts) state.SkipWithError("short answer");
  benchmark::DoNotOptimize(messages.data());
  benchmark::DoNotOptimize(referenced.data());
  benchmark::DoNotOptimize(accounts.data());
}

void BM_EncodeTimelineAnswer(benchmark::State& state) {
  const Answer answer;
  qor::Bytes out;
  for (auto _ : state) {
    answer.encode(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  state.counters["answer_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeTimelineAnswer)->Unit(benchmark::kMicrosecond);

void BM_DecodeTimelineAnswer(benchmark::State& state) {
  qor::Bytes in;
  Answer().encode(in);
  for (auto _ : state) decode(in, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["answer_bytes"] = static_cast<double>(in.size());
}
BENCHMARK(BM_DecodeTimelineAnswer)->Unit(benchmark::kMicrosecond);

// The client's side up to records: the packet decoded, then every attribute
// converted as the response decoder does it (structures straight into
// records, their temporary wire values dropped).
void decodeToRecords(const qor::Bytes& in, benchmark::State& state) {
  qor::BundlePacket packet;
  packet.decode(in.data(), in.size());
  qor::AttrBundle& attrs = packet.attrs();
  const std::int32_t ret = qor::int32FromAttr(attrs, "ret");
  const bool hasNext = qor::boolFromAttr(attrs, "hasNext");
  const NROptString page = qor::stringFromAttr(attrs, "pageInfo");
  const auto messages = qor::msgArrayFromAttr(attrs, "msgs");
  const auto referenced = qor::msgArrayFromAttr(attrs, "refMsgs");
  const auto accounts = qor::simpleAccountArrayFromAttr(attrs, "accounts");
  if (!messages || messages->size() != kMessages || !accounts || accounts->size() != kAccounts || !page) {
    state.SkipWithError("short answer");
  }
  benchmark::DoNotOptimize(ret);
  benchmark::DoNotOptimize(hasNext);
  benchmark::DoNotOptimize(referenced.get());
}

void BM_DecodeTimelineAnswerToRecords(benchmark::State& state) {
  qor::Bytes in;
  Answer().encode(in);
  for (auto _ : state) decodeToRecords(in, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["answer_bytes"] = static_cast<double>(in.size());
}
BENCHMARK(BM_DecodeTimelineAnswerToRecords)->Unit(benchmark::kMicrosecond);

// Only the conversion: decoded structures (150 messages and accounts) into
// new records.
void BM_ConvertTimelineStructures(benchmark::State& state) {
  const Answer answer;
  for (auto _ : state) {
    auto messages = qor::msgArrayFromWire(answer.messages);
    auto referenced = qor::msgArrayFromWire(answer.referenced);
    auto accounts = qor::simpleAccountArrayFromWire(answer.accounts);
    benchmark::DoNotOptimize(messages.get());
    benchmark::DoNotOptimize(referenced.get());
    benchmark::DoNotOptimize(accounts.get());
  }
  state.counters["records"] = kMessages + kReferenced + kAccounts;
}
BENCHMARK(BM_ConvertTimelineStructures)->Unit(benchmark::kMicrosecond);

}  // namespace
