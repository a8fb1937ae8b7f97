#include "SampleSeed.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "SampleStore.h"

namespace sample {

namespace {

struct SeedAccount {
  const char* id;
  const char* nick;
  int gender;
  int vip;
  const char* city;
  const char* summary;
  std::int64_t lat;  // millionths of a degree
  std::int64_t lon;
};

constexpr std::array<SeedAccount, 12> kAccounts = {{
    {"xiaoyu", "小雨", 2, 0, "北京", "喜欢拍照和散步的程序员", 39915000, 116404000},
    {"chenmo", "沉默的大多数", 1, 1, "上海", "读书，写字，偶尔跑步", 39917500, 116401200},
    {"linxi", "林夕", 2, 0, "杭州", "西湖边的咖啡馆常客", 39912800, 116409900},
    {"aqiang", "阿强", 1, 0, "广州", "吃货一枚，专注早茶二十年", 39920100, 116398700},
    {"meimei", "梅梅酱", 2, 1, "成都", "火锅与熊猫", 39909600, 116411300},
    {"laozhang", "老张说科技", 1, 1, "深圳", "科技评论，每天一条", 39918800, 116395500},
    {"tiantian", "甜甜圈", 2, 0, "南京", "烘焙爱好者", 39913300, 116416600},
    {"haifeng", "海风", 1, 0, "青岛", "海边长大的摄影师", 39923300, 116407700},
    {"xiaoman", "小满", 2, 0, "武汉", "热干面是早餐的正确答案", 39907700, 116400400},
    {"dabai", "大白", 1, 0, "西安", "古城里的骑行者", 39916600, 116389900},
    {"yueliang", "月亮船", 2, 0, "厦门", "写诗，种花，看海", 39911100, 116420200},
    {"shanshan", "山山而川", 1, 1, "重庆", "登山与徒步，记录每一座山", 39925500, 116412300},
}};

constexpr std::array<const char*, 8> kTopics = {"周末去哪儿", "今日美食", "城市摄影", "读书笔记",
                                                  "跑步打卡", "科技新闻", "萌宠日常", "旅行日记"};

constexpr std::array<const char*, 16> kFaces = {"/微笑", "/偷笑", "/可爱", "/太阳", "/咖啡", "/玫瑰", "/强", "/爱心",
                                                 "/憨笑", "/得意", "/呲牙", "/月亮", "/啤酒", "/握手", "/鼓掌", "/害羞"};

constexpr std::array<const char*, 20> kSentences = {
    "今天的天气真好，适合出去走走",
    "刚读完一本好书，推荐给大家",
    "下班路上看到了超美的晚霞",
    "周末和朋友们一起去爬山了",
    "新开的面馆味道很不错，价格也实惠",
    "终于把拖了很久的工作做完了",
    "早起跑了五公里，神清气爽",
    "家里的猫今天又把花盆打翻了",
    "这部电影的结尾让人意想不到",
    "第一次尝试做蛋糕，居然成功了",
    "地铁上看到一位老人在读诗集",
    "雨后的街道特别安静",
    "分享一张上周旅行时拍的照片",
    "有没有人推荐一下好用的笔记软件",
    "今晚的月亮又圆又亮",
    "公司楼下的樱花开了",
    "学会了一道新菜：番茄炒蛋的升级版",
    "骑车穿过老城区，感觉时间慢了下来",
    "海边的风很大，但是心情很好",
    "又是加班的一天，给自己打打气",
};

constexpr std::array<const char*, 10> kComments = {"说得太对了", "好羡慕啊", "照片拍得真好看", "下次带上我",
                                                   "哈哈哈哈", "同感", "收藏了，谢谢分享", "在哪里呀？",
                                                   "加油！", "看起来好好吃"};

constexpr std::array<const char*, 6> kChannels = {"美食", "旅行", "摄影", "科技", "读书", "运动"};
constexpr std::array<const char*, 4> kGroups = {"北京跑友会", "周末读书会", "摄影爱好者", "美食探店小分队"};
constexpr std::array<const char*, 3> kBanners = {"春日摄影大赛开始啦", "读书月：分享你的书单", "城市夜跑挑战赛"};
constexpr std::array<const char*, 8> kPlaces = {"天安门广场", "王府井大街", "景山公园", "北海公园",
                                                 "南锣鼓巷", "什刹海", "故宫博物院", "东单公园"};

// A small deterministic generator.
struct Dice {
  std::uint32_t state = 20240601;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::size_t below(std::size_t n) { return next() % n; }
  bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
};

}  // namespace

namespace {

std::string hexDigest(const std::string& text, const EVP_MD* kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
  std::string out;
  char cell[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", digest[i]);
    out += cell;
  }
  return out;
}

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string md5Hex(const std::string& text) { return hexDigest(text, EVP_md5()); }

std::string sha256Hex(const std::string& text) { return hexDigest(text, EVP_sha256()); }

std::string storedPassword(const std::string& accountId, const std::string& clientDigest) {
  return sha256Hex("nr-sample-password:" + upper(accountId) + ":" + upper(clientDigest));
}

std::string storedSession(const std::string& sid) { return sha256Hex("nr-sample-session:" + sid); }

namespace {

// Each account follows the next five (in seed order, wrapping round): five
// followers and five followed accounts each. The sample account follows the
// five it has private conversations with.
void seedRelations(SampleStore& store) {
  if (store.relationsSeeded()) return;
  store.transaction([&] {
    std::int32_t time = kSeedNewestTime - 86400 * 30;
    for (std::size_t i = 0; i < kAccounts.size(); ++i) {
      for (std::size_t step = 1; step <= 5; ++step)
        store.follow(kAccounts[i].id, kAccounts[(i + step) % kAccounts.size()].id, time++);
    }
    store.markRelationsSeeded();
  });
}

// With the ring above nobody follows the sample account back, and a user
// who writes a private message chooses its receiver among the accounts that
// follow each other with them. Two of the accounts it follows (and talks
// with) follow it back, and it follows back one of its followers whom it has
// not written to yet. A store seeded before gets these once, next to what
// its users did since: nothing is taken away.
struct SeedFollow {
  const char* follower;
  const char* followed;
};
constexpr std::array<SeedFollow, 3> kMutualFollows = {{
    {"chenmo", "xiaoyu"},
    {"linxi", "xiaoyu"},
    {"xiaoyu", "haifeng"},
}};
constexpr const char* kMutualFollowsAddition = "mutual-follows";

void seedMutualFollows(SampleStore& store) {
  store.onceInTransaction(kMutualFollowsAddition, [&] {
    // After the ring's follows (its times end 60 seconds after its start).
    std::int32_t time = kSeedNewestTime - 86400 * 30 + 3600;
    for (const auto& f : kMutualFollows) store.follow(f.follower, f.followed, time++);
  });
}


// What the seed gained with the accounts' own data: the official account and
// its posts; the micro-groups' members and posts in them that mention the
// sample account; mentions of it by an account it follows, a verified account
// and an account that is neither, newest of all (so the mention lists'
// filters tell them apart); the sample account's groups of the accounts it
// follows; walls at the seeded places; music links the music service plays;
// voice clips in its private conversations; and the head pictures it used.
// A store seeded before gets them once, next to what its users did since.
constexpr const char* kCommunityAddition = "community";

struct SeedPlace {
  const char* name;
  std::int64_t lat, lon;
};
// Around the sample city centre (the location service's position), each
// where the map draws it: a position is named by the nearest of them, so a
// place out of its spot names the positions around another one.
constexpr std::array<SeedPlace, 8> kPlaceSpots = {{
    {"天安门广场", 39905000, 116397600}, {"王府井大街", 39914000, 116410500}, {"景山公园", 39925400, 116396900},
    {"北海公园", 39926200, 116389500}, {"南锣鼓巷", 39937100, 116403200}, {"什刹海", 39940500, 116385800},
    {"故宫博物院", 39917000, 116397000}, {"东单公园", 39907500, 116416500}}};

// A store seeded before the places stood at their spots gets its walls moved
// there once.
constexpr const char* kPlaceSpotsAddition = "place-spots";

void seedPlaceSpots(SampleStore& store) {
  store.onceInTransaction(kPlaceSpotsAddition, [&] {
    for (auto w : store.walls())
      for (const auto& spot : kPlaceSpots)
        if (w.place == spot.name && (w.lat != spot.lat || w.lon != spot.lon)) {
          w.lat = spot.lat;
          w.lon = spot.lon;
          store.putWall(w);
        }
  });
}

void seedCommunity(SampleStore& store) {
  store.onceInTransaction(kCommunityAddition, [&] {
    const std::int32_t base = kSeedNewestTime - 3600;
    // The official account the client's help page shows.
    if (!store.account(kOfficialAccount)) {
      AccountRow official;
      official.id = kOfficialAccount;
      official.nick = "微博官方";
      official.pwdDigest = storedPassword(kOfficialAccount, md5Hex(kSamplePassword));
      official.gender = 1;
      official.vip = 1;
      official.summary = "官方帐号：新功能、活动与使用帮助";
      official.city = "北京";
      official.uin = 10001 + static_cast<std::int64_t>(kAccounts.size());
      official.lat = 39915000;
      official.lon = 116404000;
      store.putAccount(official);
      static constexpr std::array<const char*, 4> kOfficialPosts = {
          "欢迎使用平板客户端！点击右上角可以切换横竖屏浏览", "小技巧：在消息上长按可以收藏或转发",
          "#城市摄影# 春日摄影大赛开始啦，欢迎投稿", "新版本支持微群和音乐播放，快来试试吧"};
      for (std::size_t i = 0; i < kOfficialPosts.size(); ++i) {
        MessageRow m;
        m.time = base - 86400 * static_cast<std::int32_t>(i + 1);
        m.author = kOfficialAccount;
        m.content = kOfficialPosts[i];
        if (i == 2) m.pictures.push_back("msg/9001");
        store.putMessage(m);
      }
    }

    // Micro-group members: the founder (role 2) and five members, the sample
    // account among them.
    for (std::int64_t g = 1; g <= 4; ++g) {
      store.addGroupMember(g, kAccounts[static_cast<std::size_t>(g)].id, 2, base - 86400 * 60);
      store.addGroupMember(g, kSampleAccount, 0, base - 86400 * 50);
      for (std::size_t k = 1; k <= 4; ++k)
        store.addGroupMember(g, kAccounts[(static_cast<std::size_t>(g) + k * 2) % kAccounts.size()].id, 0,
                             base - 86400 * 50 + static_cast<std::int32_t>(k));
    }
    static constexpr std::array<const char*, 4> kGroupMentions = {
        "@xiaoyu 这周六的活动你来吗？", "@xiaoyu 上次推荐的书读完了，很好看", "@xiaoyu 照片已经上传到群相册了",
        "@xiaoyu 下次探店一起去吧"};
    for (std::size_t i = 0; i < kGroupMentions.size(); ++i) {
      MessageRow m;
      m.time = base + 600 + static_cast<std::int32_t>(i) * 60;
      m.author = kAccounts[i + 1].id;
      m.content = kGroupMentions[i];
      m.group = static_cast<std::int64_t>(i + 1);
      store.putMessage(m);
    }

    // Mentions by an account it follows (aqiang), a verified one it does not
    // follow (shanshan) and one that is neither (tiantian).
    const std::array<std::pair<const char*, const char*>, 3> kMentions = {{
        {"aqiang", "@xiaoyu 周末一起去喝早茶吗？"},
        {"shanshan", "@xiaoyu 你拍的山景照片能借我用在游记里吗"},
        {"tiantian", "@xiaoyu 新烤的面包，下次带给你尝尝"},
    }};
    // Each with a comment of the account it asks.
    auto commentOn = [&](const MessageRow& parent, const char* author, const char* text) {
      MessageRow c;
      c.time = parent.time + 30;
      c.author = author;
      c.type = 3;
      c.content = text;
      c.parentId = c.rootId = parent.id;
      c.parentAuthor = c.rootAuthor = parent.author;
      store.putMessage(c);
    };
    for (std::size_t i = 0; i < kMentions.size(); ++i) {
      MessageRow m;
      m.time = base + 1200 + static_cast<std::int32_t>(i) * 60;
      m.author = kMentions[i].first;
      m.content = kMentions[i].second;
      m.id = store.putMessage(m);
      commentOn(m, kSampleAccount, "好呀/微笑");
    }

    // The sample account's groups of whom it follows.
    store.putTimelineGroup(kSampleAccount, 1, "好朋友", {"chenmo", "linxi", "haifeng"});
    store.putTimelineGroup(kSampleAccount, 2, "美食", {"aqiang", "meimei"});
    store.putTimelineGroup(kSampleAccount, 3, "科技", {"laozhang"});

    // Walls at the places, each with its topic.
    for (std::size_t i = 0; i < kPlaceSpots.size(); ++i) {
      WallRow w;
      w.id = static_cast<std::int64_t>(i + 1);
      w.name = std::string(kPlaceSpots[i].name) + "留言墙";
      w.summary = std::string("在") + kPlaceSpots[i].name + "附近发的消息都会出现在这里";
      w.place = kPlaceSpots[i].name;
      w.lat = kPlaceSpots[i].lat;
      w.lon = kPlaceSpots[i].lon;
      w.radius = 500;
      w.topicId = static_cast<std::int64_t>(i % kTopics.size() + 1);
      store.putWall(w);
    }

    // Music links, one for each song of the music service.
    static constexpr std::array<std::array<const char*, 4>, 3> kMusic = {{
        {"linxi", "1001", "夏日晚风", "林小雨"}, {"haifeng", "1002", "城市之光", "陈一凡"},
        {"meimei", "1003", "片刻", "周小北"}}};
    static constexpr std::array<int, 3> kSeconds = {4, 5, 1};
    for (std::size_t i = 0; i < kMusic.size(); ++i) {
      MessageRow m;
      m.time = base + 1800 + static_cast<std::int32_t>(i) * 60;
      m.author = kMusic[i][0];
      m.content = std::string("分享音乐：") + kMusic[i][2] + " - " + kMusic[i][3];
      m.id = store.putMessage(m);
      store.putMessageAudio(m.id, {std::atoll(kMusic[i][1]), kMusic[i][2], kMusic[i][3], kSeconds[i]});
      commentOn(m, "xiaoman", "单曲循环中");
    }

    // Voice clips from two partners.
    for (const char* partner : {"chenmo", "linxi"}) {
      PrivateRow p;
      p.time = kSeedNewestTime - 300;
      p.from = partner;
      p.to = kSampleAccount;
      p.content = "[语音]";
      const std::int64_t id = store.putPrivate(p);
      store.putPrivateAudio(id, std::string(partner) == "chenmo" ? 1001 : 1003, std::string(partner) == "chenmo" ? 4 : 1);
    }

    // The head pictures the sample account used (the current one first).
    store.addHead(kSampleAccount, "head/xiaoyu-2", base - 86400 * 90);
    store.addHead(kSampleAccount, "head/xiaoyu", base - 86400 * 30);
  });
}

}  // namespace

void seedStore(SampleStore& store, int messageCount) {
  if (store.seeded()) {
    seedRelations(store);
    seedMutualFollows(store);
    seedCommunity(store);
    seedPlaceSpots(store);
    store.keepGroupPostsToMembers();
    return;
  }
  store.transaction([&] {
    const std::string digest = md5Hex(kSamplePassword);  // what the client sends
    std::int64_t uin = 10001;
    for (const auto& a : kAccounts) {
      AccountRow row;
      row.id = a.id;
      row.nick = a.nick;
      row.pwdDigest = storedPassword(a.id, digest);
      row.gender = a.gender;
      row.vip = a.vip;
      row.summary = a.summary;
      row.city = a.city;
      row.uin = uin++;
      row.lat = a.lat;
      row.lon = a.lon;
      store.putAccount(row);
    }
    for (std::size_t i = 0; i < kTopics.size(); ++i)
      store.putNamed("topics", {static_cast<std::int64_t>(i + 1), kTopics[i], std::string("大家都在聊") + kTopics[i], ""});
    for (std::size_t i = 0; i < kChannels.size(); ++i)
      store.putNamed("channels", {static_cast<std::int64_t>(i + 1), kChannels[i],
                                  std::string(kChannels[i]) + "频道的精选内容", "icon/" + std::to_string(i + 1)});
    for (std::size_t i = 0; i < kGroups.size(); ++i)
      store.putNamed("groups", {static_cast<std::int64_t>(i + 1), kGroups[i], std::string("欢迎加入") + kGroups[i],
                                "icon/" + std::to_string(100 + i)});
    for (std::size_t i = 0; i < kBanners.size(); ++i)
      store.putNamed("banners", {static_cast<std::int64_t>(i + 1), kBanners[i], "http://pelto.example/banner" +
                                 std::to_string(i + 1), "banner/" + std::to_string(i + 1)});

    Dice dice;
    std::vector<std::int64_t> originals;
    std::int32_t time = kSeedNewestTime - messageCount * 600;
    int picture = 1;
    for (int n = 0; n < messageCount; ++n) {
      time += 300 + static_cast<std::int32_t>(dice.below(600));
      const auto& author = kAccounts[dice.below(kAccounts.size())];
      MessageRow m;
      m.time = time;
      m.author = author.id;
      const bool canQuote = originals.size() > 5;
      const int kind = canQuote ? static_cast<int>(dice.below(100)) : 0;
      if (kind >= 80) {  // a comment on an earlier message
        const std::int64_t parent = originals[originals.size() - 1 - dice.below(std::min<std::size_t>(originals.size(), 30))];
        auto p = store.message(parent);
        m.type = 3;
        m.parentId = parent;
        m.parentAuthor = p ? p->author : "";
        m.rootId = parent;
        m.rootAuthor = m.parentAuthor;
        m.content = std::string(kComments[dice.below(kComments.size())]) + kFaces[dice.below(kFaces.size())];
        store.putMessage(m);
        continue;
      }
      std::string text = kSentences[dice.below(kSentences.size())];
      if (dice.chance(35)) text = "#" + std::string(kTopics[dice.below(kTopics.size())]) + "# " + text;
      if (dice.chance(30)) {
        const auto& other = kAccounts[dice.below(kAccounts.size())];
        if (std::string(other.id) != author.id) text += " @" + std::string(other.id) + " ";
      }
      if (dice.chance(50)) text += kFaces[dice.below(kFaces.size())];
      if (dice.chance(12)) text += " 详情 http://pelto.example/s" + std::to_string(1000 + n);
      if (kind >= 65) {  // a repost
        const std::int64_t root = originals[dice.below(originals.size())];
        auto r = store.message(root);
        m.type = 2;
        m.rootId = root;
        m.rootAuthor = r ? r->author : "";
        m.parentId = root;
        m.parentAuthor = m.rootAuthor;
        m.content = "转发：" + text;
      } else {
        m.type = 1;
        m.content = text;
        if (dice.chance(45)) m.pictures.push_back("msg/" + std::to_string(picture++));
        if (dice.chance(25)) {
          const std::size_t place = dice.below(kPlaces.size());
          m.lat = author.lat + static_cast<std::int64_t>(dice.below(4000)) - 2000;
          m.lon = author.lon + static_cast<std::int64_t>(dice.below(4000)) - 2000;
          m.address = std::string("北京市东城区") + kPlaces[place];
        }
        if (dice.chance(30)) m.channel = static_cast<std::int32_t>(1 + dice.below(kChannels.size()));
        if (dice.chance(20)) m.group = static_cast<std::int64_t>(1 + dice.below(kGroups.size()));
      }
      const std::int64_t id = store.putMessage(m);
      if (m.type == 1) originals.push_back(id);
    }

    // Private conversations between the sample account and five others.
    static constexpr std::array<const char*, 6> kChat = {"在吗？", "周末有空一起吃饭吗", "好呀，去哪家？",
                                                         "就上次那家川菜馆吧", "没问题，周六中午见", "/握手 不见不散"};
    std::int32_t chatTime = kSeedNewestTime - 7200;
    for (std::size_t partner = 1; partner <= 5; ++partner) {
      for (std::size_t i = 0; i < kChat.size(); ++i) {
        PrivateRow p;
        p.time = chatTime;
        chatTime += 60;
        const bool mine = i % 2 == (partner % 2);
        p.from = mine ? kAccounts[0].id : kAccounts[partner].id;
        p.to = mine ? kAccounts[partner].id : kAccounts[0].id;
        p.content = kChat[i];
        store.putPrivate(p);
      }
    }
    store.markSeeded();
  });
  seedRelations(store);
  seedMutualFollows(store);
  seedCommunity(store);
  seedPlaceSpots(store);
  store.keepGroupPostsToMembers();
}

}  // namespace sample
