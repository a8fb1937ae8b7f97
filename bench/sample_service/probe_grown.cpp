// The probe's grown-store case: a store grown by twelve accounts to some
// 124 MiB of posts of 8 KB (written into the data file as a long run would
// have left it), then 64 hostile clients of searches for a word no post
// holds and of mention lists of 100, in three shapes, while a signed-in
// bystander reads its home list every 50 ms and uploads a picture and asks
// its first copy at 460 every 50 ms.
#include "AbuseProbe.h"

namespace abuse_probe {

namespace {

constexpr int kGrownProbeAccounts = 12;
constexpr int kGrownProbePosts = 15685;

// Twelve accounts "grown<i>" with the sessions "grown-session-<i>", and
// their 15,685 posts of 8 KB of the last hours.
void growStore(const std::filesystem::path& data) {
  const std::string words = "今天天气不错出来走走看看风景顺便拍几张照片 @xiaoyu ";
  writeProbeAccounts(data, "grown", kGrownProbeAccounts, 800000000, kGrownProbePosts, [&words](int i) {
    std::string text = "第" + std::to_string(i) + "条：";
    while (text.size() + words.size() <= 8100) text += words;
    return text;
  });
}

}  // namespace

void grownStore() {
  struct Shape {
    const char* what;
    bool search, mentions, oneAccount;
  };
  const Shape shapes[] = {
      {"12 accounts in turn, one search each", true, false, false},
      {"one account's searches", true, false, true},
      {"mention lists of 100", false, true, false},
      {"searches and mention lists", true, true, false},
  };
  // The bystander's uploads are no flood: the window's bounds far past them.
  gOptions = {"--picture-window-count", "100000", "--picture-window-bytes", "1073741824"};
  Service s(0, 0, growStore);
  gOptions.clear();
  report("store after growing: " + inMiB(storeBytes(s)));
  const std::string owner = signInAs(s.port, "xiaoyu");
  for (const Shape& shape : shapes) {
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::map<std::int32_t, int> rets;
    std::mutex retsMutex;
    std::vector<std::thread> hostile;
    for (int c = 0; c < 64; ++c)
      hostile.emplace_back([&, c] {
        for (int i = 0; !stop; ++i) {
          const std::string sid =
              "grown-session-" + std::to_string(shape.oneAccount ? 0 : (c + i) % kGrownProbeAccounts);
          const bool search = shape.search && (!shape.mentions || i % 2 == 0);
          const auto a = search ? command(s.port, "searchMessage",
                                          CommandAttrs()
                                              .set("keyword", "没有人写过的词" + std::to_string(c))
                                              .set("pNo", std::int32_t{1})
                                              .set("pSize", std::int32_t{20}),
                                          sid, 60)
                                : command(s.port, "getMsgList",
                                          CommandAttrs().set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{100}),
                                          sid, 60);
          ++sent;
          std::lock_guard<std::mutex> g(retsMutex);
          ++rets[retOf(a)];
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the shape under way
    Bystander home(s.port, owner);
    std::atomic<std::uint32_t> next{0};
    TimedUploads timed(s.port);
    Every50ms upload([&] { return timed.once(owner, noisePicture(3000 + next++, 500)); });
    std::this_thread::sleep_for(std::chrono::seconds(6));
    report(std::string(shape.what) + ", 64 hostile clients:");
    report("  " + home.finish());
    report("  " + upload.finish("a signed-in upload of a 500 px picture and its first copy at 460") + ", " +
           std::to_string(timed.refused()) + " refused");
    report("  the upload alone: " + timed.uploadFigures());
    report("  the copy alone: " + timed.copyFigures());
    stop = true;
    for (auto& t : hostile) t.join();
    report("  hostile requests answered: " + std::to_string(sent.load()) + " (" + retCounts(rets) +
           "); service resident " + std::to_string(s.memory("VmRSS")) + " MiB, processor " + std::to_string(s.cpu()) +
           " s");
  }
}

}  // namespace abuse_probe
