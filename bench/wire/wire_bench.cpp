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
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"

#ifdef NR_BENCH_PROTOBUF
#include "timeline_answer.pb.h"
#endif

namespace {

// Times a timeline answer on its way between structures, framed bytes and client records, with an
// optional protobuf form of the same answer for comparison. Answer generates its content from
// running numbers, so every run works on the same input. Encoding serialises each list on its own,
// stores the bytes as packet attributes and frames the packet; decoding unpacks it into wire
// structures or straight into records. With protobuf enabled, a Digest is taken from both decoded
// forms and the two must agree, so content that enters the digest has to be carried by both sides.
constexpr int kMessages = 70;
constexpr int kReferenced = 30;
constexpr int kAccounts = 50;

// About 140 characters of Chinese text (three bytes each) with a link.
std::string text(int seed) {
  static const char* const kWords[] = {"\xE4\xBB\x8A\xE5\xA4\xA9", "\xE5\xA4\xA9\xE6\xB0\x94",
                                       "\xE5\xBE\x88\xE5\xA5\xBD", "\xE6\x88\x91\xE4\xBB\xAC",
                                       "\xE4\xB8\x80\xE8\xB5\xB7", "\xE5\x8E\xBB\xE7\x9C\x8B"};
  std::string out;
  // 66 is 11 rounds of the 6 words, so the seed changes the order but not the length: 66 times 6
  // is 396 bytes, and the link with its leading space and six-digit number adds 21, which makes
  // 417.
  for (int i = 0; i < 66; ++i) out += kWords[(seed + i) % 6];
  out += " http://url.cn/" + std::to_string(100000 + seed);
  return out;
}

// Wraps to the 50 accounts that Answer creates, so an author named by a message has an account in
// the answer: message 1003 is by user_10003.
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
  // 35 of the 70 messages get a root. Referenced messages are numbered from 1000, so for n up to
  // 58 the root is one of them: n = 4 points to the id ending in 1002. Referenced messages get no
  // root of their own, which keeps the chain one level deep.
  if (!referenced && n % 2 == 0) {
    m.rootId = 6000000000000001000LL + n / 2;
    m.rootAuthor = accountId(n + 7);
    m.parentId = m.rootId;
    m.parentAuthor = m.rootAuthor;
    m.forwardAuthor = {accountId(n + 3), accountId(n + 9)};
    m.replyDepth = 1;
  }
  if (n % 3 == 0) {
    // n % 3 is 0 here, so the bound is 1 and each such message carries one picture, listed both as
    // a plain address and with its size data.
    for (int p = 0; p < 1 + n % 3; ++p) {
      const std::string url = "http://pic.example/" + std::to_string(n) + "_" + std::to_string(p);
      m.imageUrls.push_back(url);
      m.picInfList.push_back({url, 80000 + n, 640, 480, 72, 72});
    }
  }
  if (n % 10 == 0) {
    // Filled by position, like the picture entry above, so reordering the structure's fields could
    // shift the values without an error. The protobuf fill() takes a nonzero coordinate as the
    // sign that a position exists.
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

// Serialises one list on its own. The element description comes from T::info(), so the same helper
// serves messages and accounts. The list is passed by address and only has to live through the
// call.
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
    // The id of the last message, number 69, as text. It does not follow kMessages, and
    // protobufAnswer() repeats the same literal.
    attrs.put("pageInfo", std::string("6000000000000000069"));
    // The lists do not go through put(): their ready bytes are placed in the map under the
    // attribute's name and then the type name. The attribute names must match those the decoders
    // ask for.
    attrs.attributes()["msgs"]["list<brisel.Msg>"] = listBytes(messages);
    attrs.attributes()["refMsgs"]["list<brisel.Msg>"] = listBytes(referenced);
    attrs.attributes()["accounts"]["list<brisel.SimpleAccount>"] = listBytes(accounts);
    packet.encode(out);
  }
};

// What an answer holds, counted the same way on every side, so that each side
// can be checked to have decoded all of it.
struct Digest {
  // Counts and sums do not depend on order, so equal digests speak for the amount of content, not
  // for its sequence. A new field has to be filled by both digestOf() versions, since equality
  // compares all members.
  std::size_t messages = 0, referenced = 0, accounts = 0, pictures = 0, positions = 0, forwardAuthors = 0;
  std::size_t textBytes = 0;
  std::int64_t idSum = 0, numberSum = 0;
  bool operator==(const Digest&) const = default;
};

// An unset text counts as 0 bytes, just like an empty one. Generated protobuf strings have no null
// state, so the two sides could not be compared otherwise.
std::size_t size(const NROptString& s) { return s ? s->size() : 0; }

Digest digestOf(const NRList<std::shared_ptr<NRDataMessage>>& messages,
                const NRList<std::shared_ptr<NRDataMessage>>& referenced,
                const NRList<std::shared_ptr<NRDataSimpleAccount>>& accounts) {
  Digest d;
  // Walking over the addresses of the two lists lets one body serve both: the address tells which
  // counter to raise. A null list adds nothing.
  for (const auto* list : {&messages, &referenced}) {
    if (!*list) continue;
    for (const auto& m : **list) {
      (list == &messages ? d.messages : d.referenced) += 1;
      d.textBytes += size(m->content()) + size(m->author()) + size(m->rootAuthor()) + size(m->parentAuthor());
      d.pictures += m->picInfList() ? m->picInfList()->size() : 0;
      d.positions += m->gpsInfo() ? 1 : 0;
      d.forwardAuthors += m->forwardAuthor() ? m->forwardAuthor()->size() : 0;
      d.numberSum += m->time() + m->forwardTimes() + m->type();
      d.idSum += m->messageId() + m->rootId();
    }
  }
  if (accounts) {
    for (const auto& a : *accounts) {
      d.accounts += 1;
      d.textBytes += size(a->accountId()) + size(a->nickName()) + size(a->faceUrl());
      d.numberSum += a->followerAmount() + a->followingAmount() + a->praiseNum();
    }
  }
  return d;
}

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
  // Checked in each iteration, at the cost of two size comparisons, so a decoder that drops
  // messages or accounts cannot pass as a fast one.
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
  // Encoded once before timing. The temporary Answer is gone afterwards, so the loop works from
  // the bytes alone.
  Answer().encode(in);
  for (auto _ : state) decode(in, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["answer_bytes"] = static_cast<double>(in.size());
}
BENCHMARK(BM_DecodeTimelineAnswer)->Unit(benchmark::kMicrosecond);

// The client's side up to records: the packet decoded, then every attribute
// converted as the response decoder does it (each list element decoded and
// turned into its record at once).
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
  // Each list pointer is tested before its size is read, so a null list is reported as a short
  // answer instead of being dereferenced.
  if (!messages || messages->size() != kMessages || !accounts || accounts->size() != kAccounts || !page) {
    state.SkipWithError("short answer");
  }
  // Nothing else reads these results; handing them to DoNotOptimize keeps the compiler from
  // dropping the work behind them.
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

#ifdef NR_BENCH_PROTOBUF

// Only some of these fields enter the digest, so leaving out another one would shrink the protobuf
// answer and its parsing work without failing the comparison.
void fill(nrbench::Msg& p, const brisel::Msg& m) {
  p.set_message_id(m.messageId);
  p.set_time(m.time);
  p.set_author(m.author);
  p.set_status(m.status);
  p.set_type(m.type);
  p.set_content_type(m.contentType);
  p.set_source(m.source);
  p.set_access_level(m.accessLevel);
  p.set_content(m.content);
  p.set_root_id(m.rootId);
  p.set_root_author(m.rootAuthor);
  p.set_parent_id(m.parentId);
  p.set_parent_author(m.parentAuthor);
  for (const auto& a : m.forwardAuthor) p.add_forward_author(a);
  p.set_short_tag15(m.shortTag15);
  p.set_reply_depth(m.replyDepth);
  for (const auto& u : m.imageUrls) p.add_image_urls(u);
  for (const auto& u : m.videoUrls) p.add_video_urls(u);
  p.set_ext_source(m.extSource);
  p.set_forward_times(m.forwardTimes);
  // mutable_gps_info() creates the submessage, and has_gps_info() is then true even if all its
  // values are zero. Calling it only for real coordinates keeps the count of positions right: 7 in
  // the messages and 3 in the referenced ones, 10 in all.
  if (m.gpsInfo.longitude != 0 || m.gpsInfo.latitude != 0) {
    auto* g = p.mutable_gps_info();
    g->set_longitude(m.gpsInfo.longitude);
    g->set_latitude(m.gpsInfo.latitude);
    g->set_altitude(m.gpsInfo.altitude);
    g->set_poi_id(m.gpsInfo.poiId);
    g->set_mcht_name(m.gpsInfo.mchtName);
    g->set_address(m.gpsInfo.address);
  }
  p.set_wall_id(m.wallId);
  p.set_sub_cnt_type(m.subCntType);
  for (const auto& pic : m.picInfList) {
    auto* q = p.add_pic_inf_list();
    q->set_pic_url(pic.picUrl);
    q->set_pic_size(pic.picSize);
    q->set_pic_height(pic.picHeight);
    q->set_pic_width(pic.picWidth);
    q->set_pic_xdpi(pic.picXDPI);
    q->set_pic_ydpi(pic.picYDPI);
  }
  p.set_wq_id(m.wqId);
  auto* share = p.mutable_share_info();
  share->set_tag_no(m.shareInfo.tagNo);
  share->set_share_acc_id(m.shareInfo.shareAccId);
  share->set_share_wall_id(m.shareInfo.shareWallId);
}

void fill(nrbench::SimpleAccount& p, const brisel::SimpleAccount& a) {
  p.set_account_id(a.accountId);
  p.set_nick_name(a.nickName);
  p.set_is_vip(a.isVIP);
  p.set_is_forbbiden(a.isForbbiden);
  p.set_gender(a.gender);
  p.set_face_url(a.faceUrl);
  p.set_is_follower(a.isFollower);
  p.set_is_following(a.isFollowing);
  p.set_follower_amount(a.followerAmount);
  p.set_following_amount(a.followingAmount);
  p.set_praise_num(a.praiseNum);
}

std::string protobufAnswer(const Answer& answer) {
  nrbench::TimelineAnswer p;
  p.set_ret(0);
  p.set_total_num(kMessages);
  p.set_has_next(true);
  p.set_page_info("6000000000000000069");
  // add_msgs() returns a new element owned by p, so fill() writes in place and no message is
  // copied into the list.
  for (const auto& m : answer.messages) fill(*p.add_msgs(), m);
  for (const auto& m : answer.referenced) fill(*p.add_ref_msgs(), m);
  for (const auto& a : answer.accounts) fill(*p.add_accounts(), a);
  return p.SerializeAsString();
}

Digest digestOf(const nrbench::TimelineAnswer& p) {
  Digest d;
  for (const auto* list : {&p.msgs(), &p.ref_msgs()}) {
    for (const auto& m : *list) {
      (list == &p.msgs() ? d.messages : d.referenced) += 1;
      d.textBytes += m.content().size() + m.author().size() + m.root_author().size() + m.parent_author().size();
      d.pictures += static_cast<std::size_t>(m.pic_inf_list_size());
      d.positions += m.has_gps_info() ? 1 : 0;
      d.forwardAuthors += static_cast<std::size_t>(m.forward_author_size());
      d.numberSum += m.time() + m.forward_times() + m.type();
      d.idSum += m.message_id() + m.root_id();
    }
  }
  for (const auto& a : p.accounts()) {
    d.accounts += 1;
    d.textBytes += a.account_id().size() + a.nick_name().size() + a.face_url().size();
    d.numberSum += a.follower_amount() + a.following_amount() + a.praise_num();
  }
  return d;
}

// Protobuf parsing the same answer into its generated structures, beside
// BM_DecodeTimelineAnswerToRecords. Both sides are checked once to have
// decoded the same messages, accounts, texts and numbers.
void BM_ProtobufParseTimelineAnswer(benchmark::State& state) {
  // Both encodings come from this one Answer, so a difference between the digests points to
  // encoding or decoding and not to the input.
  const Answer answer;
  const std::string bytes = protobufAnswer(answer);
  qor::Bytes ours;
  answer.encode(ours);
  nrbench::TimelineAnswer check;
  if (!check.ParseFromString(bytes)) state.SkipWithError("protobuf parse failed");
  for (auto _ : state) {
    // A new object each time, so allocation and release are timed, as they are for the packet and
    // records in decodeToRecords().
    nrbench::TimelineAnswer parsed;
    parsed.ParseFromString(bytes);
    benchmark::DoNotOptimize(parsed.msgs_size());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes.size());
  const Digest protobufSide = digestOf(check);
  qor::BundlePacket packet;
  packet.decode(ours.data(), ours.size());
  const Digest ourSide = digestOf(qor::msgArrayFromAttr(packet.attrs(), "msgs"),
                                  qor::msgArrayFromAttr(packet.attrs(), "refMsgs"),
                                  qor::simpleAccountArrayFromAttr(packet.attrs(), "accounts"));
  // The message count is tested as well, because two empty results would have equal digests.
  if (!(protobufSide == ourSide) || protobufSide.messages != kMessages) {
    state.SkipWithError("protobuf and the decoder did not decode the same content");
  }
  state.counters["text_bytes"] = static_cast<double>(protobufSide.textBytes);
}
BENCHMARK(BM_ProtobufParseTimelineAnswer)->Unit(benchmark::kMicrosecond);

#endif  // NR_BENCH_PROTOBUF

// Only the conversion: decoded structures (150 messages and accounts) into
// new records.
void BM_ConvertTimelineStructures(benchmark::State& state) {
  const Answer answer;
  for (auto _ : state) {
    // Starts from structures in memory, so no bytes are decoded. The records are released at the
    // end of each iteration, and that is timed too.
    auto messages = qor::msgArrayFromWire(answer.messages);
    auto referenced = qor::msgArrayFromWire(answer.referenced);
    auto accounts = qor::simpleAccountArrayFromWire(answer.accounts);
    benchmark::DoNotOptimize(messages.get());
    benchmark::DoNotOptimize(referenced.get());
    benchmark::DoNotOptimize(accounts.get());
  }
  // The number for one iteration, 70 + 30 + 50 = 150, not multiplied by the iteration count.
  state.counters["records"] = kMessages + kReferenced + kAccounts;
}
BENCHMARK(BM_ConvertTimelineStructures)->Unit(benchmark::kMicrosecond);

}  // namespace
