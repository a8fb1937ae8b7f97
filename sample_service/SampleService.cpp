#include "sample_service/SampleService.h"

#include <algorithm>
#include <ctime>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <condition_variable>
#include <mutex>
#include <set>

#include "RecentlyUsed.h"
#include "SampleCopyTurns.h"
#include "SampleCommands.h"
#include "SampleMusic.h"
#include "SampleReplies.h"
#include "SamplePictures.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "loopback/command_server.h"
#include "loopback/location_server.h"
#include "protocol/NRCommandSchema.h"

namespace sample {

namespace {

// Drawn pictures kept for later requests: at most so many, of so many
// bytes together (a drawn message picture is some 100 KB; a client asking
// every number at every size would otherwise keep 512 of them).
constexpr std::size_t kPictureCacheEntries = 512;
constexpr std::size_t kPictureCacheBytes = 8 * 1024 * 1024;

// The largest location request taken (the bound of a command's location block).
constexpr std::size_t kLargestLocationRequest = 64 * 1024;

// Threads of the picture and upload lanes, and the body from which a
// request counts as an upload (a command a client types is far smaller).
constexpr unsigned kPictureThreads = 2;
constexpr unsigned kUploadThreads = 2;
constexpr unsigned kUploadSpareThreads = 1;
constexpr std::size_t kLargeBody = 64 * 1024;
// The lane of pictures served as they are kept or drawn, and the lane of
// copies of uploads still to be made, with threads of its own, so that
// copies asked in bulk hold only each other.
constexpr std::size_t kPictureLane = 1;
constexpr std::size_t kCopyLane = 3;
constexpr unsigned kCopyThreads = 2;
constexpr unsigned kCopySpareThreads = 1;
// The processor time of one turn of a lane (about a home list read).
constexpr double kTurnWork = 0.005;

// Heads are drawn at the size asked for within these bounds.
constexpr int kSmallestHead = 16;
constexpr int kLargestHead = 240;

struct PictureName {
  std::string kind;
  std::string name;
  int size = 0;  // the trailing "/<size>", 0 when absent
};

// "head/xiaoyu", "msg/12", "banner/1", "icon/3", "up/<md5>", with an
// optional trailing "/<size>". Nothing for any other form.
std::optional<PictureName> pictureName(const std::string& path) {
  static const std::string prefix = "/pic/";
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  std::string rest = path.substr(prefix.size());
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string kind = rest.substr(0, slash);
  std::string name = rest.substr(slash + 1);
  int size = 0;
  if (auto slash2 = name.find('/'); slash2 != std::string::npos) {
    const std::string tail = name.substr(slash2 + 1);
    if (tail.empty() || tail.size() > 4 || tail.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    size = std::stoi(tail);
    name = name.substr(0, slash2);
  }
  if (name.empty() || name.size() > 64 ||
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") != std::string::npos)
    return std::nullopt;
  return PictureName{kind, name, size};
}

std::uint32_t numberOf(const std::string& name) {
  std::uint32_t n = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec == std::errc() && p == name.data() + name.size()) return n;
  std::uint32_t h = 2166136261u;  // a stable number for a text
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// What the service knows of the copies of uploads it keeps, read on the
// connection thread (without the store) to give each picture request its
// lane and owner: the copies kept, by name and made size, the longer side
// of the uploads asked at a size so far, and who uploaded each picture. A
// request whose copy is neither kept nor needless (the picture fits the
// size asked) goes to the copies' lane, as its uploader's: the lane's
// threads go to the uploaders by the work their pictures' copies cost,
// however many clients ask for them. It follows the store; were it ever
// behind, a request would only run on the other lane, or as its
// connection's, and be answered the same.
class KeptCopies {
 public:
  bool toMake(const std::string& path) const {
    const auto name = pictureName(path);
    if (!name || name->kind != "up" || name->size <= 0) return false;
    const std::string key = name->kind + "/" + name->name;
    std::lock_guard<std::mutex> g(mutex_);
    return toMakeLocked(key, name->size);
  }
  // The account that uploaded the picture whose copy `path` asks for, when
  // the copy is to be made and the uploader known; else nothing.
  std::string copyOwner(const std::string& path) const {
    const auto name = pictureName(path);
    if (!name || name->kind != "up" || name->size <= 0) return {};
    const std::string key = name->kind + "/" + name->name;
    std::lock_guard<std::mutex> g(mutex_);
    if (!toMakeLocked(key, name->size)) return {};
    const auto uploader = uploaders_.find(key);
    return uploader == uploaders_.end() ? std::string() : uploader->second;
  }
  // An upload kept, and its account (the first one stays).
  void uploaded(const std::string& key, const std::string& account) {
    std::lock_guard<std::mutex> g(mutex_);
    if (uploaders_.size() >= kMaxUploadsKnown) uploaders_.clear();  // copies asked then are their connections'
    uploaders_.try_emplace(key, account);
  }
  void kept(const std::string& key, int size) {
    std::lock_guard<std::mutex> g(mutex_);
    copies_.insert(key + "/" + std::to_string(size));
  }
  void dropped(const std::string& key, int size) {
    std::lock_guard<std::mutex> g(mutex_);
    copies_.erase(key + "/" + std::to_string(size));
  }
  // The longer side of an upload (0: shown as it is at any size).
  void longer(const std::string& key, int side) {
    std::lock_guard<std::mutex> g(mutex_);
    if (longer_.size() >= kMaxUploadsKnown) longer_.clear();  // learnt again as asked
    longer_[key] = side;
  }

 private:
  bool toMakeLocked(const std::string& key, int size) const {
    if (copies_.count(key + "/" + std::to_string(madeSize(size)))) return false;
    const auto longer = longer_.find(key);
    return longer == longer_.end() || longer->second > size;
  }

  static constexpr std::size_t kMaxUploadsKnown = 100000;
  mutable std::mutex mutex_;
  std::set<std::string> copies_;  // "up/<name>/<size>"
  std::map<std::string, int> longer_;
  std::map<std::string, std::string> uploaders_;  // "up/<name>" -> account
};

// The accounts of the sessions commands came with, so that the connection
// thread tells whose a command is (the lanes' threads go to the accounts in
// turn) without asking the store: the handler threads note each session as
// a sign-in starts it or they first see it, and the store's end of an
// account's sessions forgets them. Bounded: past the bound the session used
// the longest ago is forgotten (noted again as it comes).
class SessionAccounts {
 public:
  explicit SessionAccounts(std::size_t most) : accounts_(most) {}

  std::string accountOf(const std::string& sid) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string* account = accounts_.use(sid);
    return account ? *account : std::string();
  }
  bool knows(const std::string& sid) {
    std::lock_guard<std::mutex> g(mutex_);
    return accounts_.contains(sid);
  }
  // Taken before the store is asked for a session's account, and given to
  // note(): an account whose sessions ended meanwhile is not noted from what
  // the store said before.
  std::uint64_t generation() {
    std::lock_guard<std::mutex> g(mutex_);
    return generation_;
  }
  void note(const std::string& sid, const std::string& account, std::uint64_t asked) {
    std::lock_guard<std::mutex> g(mutex_);
    if (asked == generation_) accounts_.put(sid, account);
  }
  // Every session of the account (named in any case, as the store does).
  void forgetAccount(const std::string& account) {
    std::lock_guard<std::mutex> g(mutex_);
    ++generation_;
    accounts_.eraseIf([&account](const std::string& other) { return sameText(other, account); });
  }

 private:
  std::mutex mutex_;
  RecentlyUsed<std::string> accounts_;  // session id -> account
  std::uint64_t generation_ = 0;
};

// Whether the service reads a request as a command: a POST to any path but
// those of the location protocol, the music library's commands and the
// files it serves (pictures, songs).
bool readAsCommand(const nrloop::HttpRequestRecord& request) {
  const std::string path = request.path();
  return request.method == "POST" && path != "/drunbin" && path != SampleMusic::kPlayerPath &&
         path.rfind("/pic/", 0) != 0 && path.rfind("/music/", 0) != 0;
}

// The refusal of a body from the head of its request, before any of it is
// read: every method but POST takes none (GET and HEAD of pictures, voice
// clips, songs and short links: 413; any other method, which the service
// serves nowhere: 405), nor does a POST to the files the service serves;
// the location protocol and the music library's commands take at most
// their bound. A command's body is shown by its first bytes (see
// SampleCommands::answerFromLength).
std::optional<nrloop::HttpReply> refusedFromHead(const nrloop::HttpRequestRecord& head, std::size_t announced) {
  const std::string path = head.path();
  if (head.method == "GET" || head.method == "HEAD") return nrloop::HttpReply::withStatus(413, "this request takes no body");
  if (head.method != "POST" || path.rfind("/pic/", 0) == 0 || path.rfind("/music/", 0) == 0)
    return nrloop::HttpReply::withStatus(405, "this request takes no body");
  if (path == "/drunbin" && announced > kLargestLocationRequest)
    return nrloop::HttpReply::withStatus(413, "location request too large");
  if (path == SampleMusic::kPlayerPath && announced > SampleMusic::kLargestCommand)
    return nrloop::HttpReply::withStatus(413, "music command too large");
  return std::nullopt;
}

}  // namespace

nrloop::HttpServerLimits sampleServiceLimits() {
  nrloop::HttpServerLimits limits;
  limits.idleTimeout = 30;
  limits.headTimeout = 15;
  limits.bodyTimeout = 15;      // without a byte of the body
  limits.bodyMinRate = 1024;    // bytes a second on average once the first 15 s have passed
  limits.sendTimeout = 60;
  limits.maxConnections = 256;
  limits.maxBufferedBodies = std::size_t{64} << 20;
  // Whose a body is shows only once it is read: before, the bodies of one
  // address hold at most a quarter of that room, and bodies over a MiB
  // leave a quarter of it (and of each address's share) to the smaller ones,
  // so that another user's upload, or a command, finds room however many
  // large uploads one client holds.
  limits.peerBufferedBodies = std::size_t{16} << 20;
  limits.smallBodyRoom = std::size_t{16} << 20;
  limits.smallBody = std::size_t{1} << 20;
  // No body takes room before its request shows it takes a body of that
  // length: a method or path that takes none, or none so long, refuses it
  // from the head; a command's body shows which command it is in its first
  // bytes, and one that names none the service has, or is longer than its
  // command takes, is refused before it takes room.
  limits.bodyFromHead = refusedFromHead;
  limits.bodyLookAhead = 1024;
  limits.maxPendingOutput = std::size_t{64} << 20;
  limits.handlerThreads = 4;
  // Work slow by its kind runs on lanes of its own, so that it never holds
  // the commands of other clients (a home list read waits for neither):
  // pictures served or drawn (lane 1), requests with a large body, uploads
  // of pictures, voice clips and reports (lane 2), and copies of uploaded
  // pictures still to be made (lane 3: the service moves a picture request
  // there once it knows the copy is not kept, see KeptCopies).
  limits.laneThreads = {kPictureThreads, kUploadThreads, kCopyThreads};
  // One more thread of the uploads' lane and of the copies' lane for an
  // account that owes the lane no work: a user's small upload, or a fresh
  // picture's copy, does not wait for others' costly ones.
  limits.laneSpareThreads = {0, kUploadSpareThreads, kCopySpareThreads};
  // The threads go to the owners by the work their requests cost: a copy
  // that took a second of processor time counts as two hundred turns.
  limits.turnWork = kTurnWork;
  // A request's work is charged as it is parked, at what its command (or a
  // picture of its family) cost lately: so many accounts or connections each
  // asking one costly thing do not all wait ahead of a cheap request of a
  // user that comes after them. A command the service does not have is one
  // kind for all of them, and so is any other request.
  limits.kind = [](const nrloop::HttpRequestRecord& request) -> std::string {
    if (request.method != "POST") {
      const auto name = pictureName(request.path());
      for (const char* family : {"head", "msg", "banner", "icon", "up"})
        if (name && name->kind == family) return std::string("picture ") + family;
      return "other request";
    }
    std::string name = nrloop::CommandServer::functionOf(request);
    return NRCommandSchema::shared().find(name) ? name : std::string("unknown command");
  };
  limits.lane = [](const nrloop::HttpRequestRecord& request) -> std::size_t {
    if ((request.method == "GET" || request.method == "HEAD") && request.target.rfind("/pic/", 0) == 0) return 1;
    if (request.body.size() > kLargeBody || request.path() == "/fileupload_brisel/api") return 2;
    return 0;
  };
  return limits;
}

struct SampleService::Impl {
  explicit Impl(const nrloop::HttpServerLimits& limits, std::shared_ptr<SessionAccounts> accounts)
      : sessions(std::move(accounts)), server(limits) {}

  // Whose each command is (see SessionAccounts); before the server, which uses it.
  std::shared_ptr<SessionAccounts> sessions;

  std::unique_ptr<SampleStore> store;
  std::unique_ptr<SampleCommands> commands;
  std::unique_ptr<nrloop::LocationResponder> location;
  std::unique_ptr<SampleMusic> music;
  std::mutex pictureMutex;
  std::map<std::string, std::vector<std::uint8_t>> pictures;  // drawn ones, by path
  std::size_t pictureBytes = 0;  // of those kept
  nrloop::CommandServer server;

  // Copies of uploads being made now (name and size): a second request for
  // one waits for it rather than make it again.
  std::mutex makingMutex;
  std::condition_variable madeOne;
  std::set<std::string> making;
  std::size_t maxResizedBytes = 0;
  // Ends the making of a copy (see `making`) as it goes.
  struct MakingDone {
    Impl& impl;
    const std::string& copy;
    ~MakingDone() {
      {
        std::lock_guard<std::mutex> g(impl.makingMutex);
        impl.making.erase(copy);
      }
      impl.madeOne.notify_all();
    }
  };
  bool copiesAsKept = true;  // see makeClientCopy
  std::shared_ptr<KeptCopies> copies;  // shared with the lane chooser, set at the start

  // Notes whose a command's session is, the first time it comes.
  void noteSession(const nrloop::CommandRecord& c) {
    if (auto sid = namedSession(c.envelope); sid && !sessions->knows(*sid)) {
      const std::uint64_t asked = sessions->generation();
      if (auto account = store->sessionAccount(*sid)) sessions->note(*sid, *account, asked);
    }
  }
  // Notes the session an answer starts (a sign-in, a registration), so that
  // the account's first command already takes the account's turn.
  void noteStarted(nrloop::CommandReply& reply) {
    auto* packet = reply.packet();
    if (!packet) return;
    if (auto sid = packet->body().string("sid"); sid && !sid->empty()) {
      const std::uint64_t asked = sessions->generation();
      if (auto account = store->sessionAccount(*sid)) sessions->note(*sid, *account, asked);
    }
  }

  // An uploaded picture as asked at `asked` (0: as stored). One that fits is
  // served as it is; any other at the made size within the size asked
  // (madeSize), a copy made once and kept by the store. A copy smaller than
  // the full view's is made from the full view's copy when that is kept (at
  // most 2000 pixels, a JPEG decoded at an eighth of its size), else from
  // the upload, decoded at the copy's size.
  std::optional<std::vector<std::uint8_t>> uploadAtSize(const std::string& key, int asked) {
    if (asked <= 0) return store->upload(key);
    const int size = madeSize(asked);
    static const int largest = madeSize(std::numeric_limits<int>::max());
    const std::string copy = key + "/" + std::to_string(size);
    for (;;) {
      auto kept = store->uploadCopy(key, size);  // made as it was kept
      if (!kept) kept = store->resizedUpload(key, size);
      if (kept) {
        // The copies kept are known from the start and each put and drop.
        copies->longer(key, kept->longer);
        // A picture within the size asked comes as it is.
        if (kept->longer <= asked) return store->upload(key);
        return std::move(kept->bytes);
      }
      {
        std::unique_lock<std::mutex> lk(makingMutex);
        if (making.count(copy)) {
          madeOne.wait(lk, [&] { return making.count(copy) == 0; });
          continue;  // made meanwhile (or given up): look again
        }
        making.insert(copy);
      }
      const MakingDone done{*this, copy};
      std::optional<std::vector<std::uint8_t>> source;
      int longer = 0;
      if (size < largest) {
        if (auto full = store->resizedUpload(key, largest)) {
          longer = full->longer;
          source = std::move(full->bytes);
        }
      }
      if (!source) {
        source = store->upload(key);
        if (!source) return std::nullopt;
        longer = scaledSide(*source);
        copies->longer(key, longer);
        if (longer <= asked) return source;  // fits, or no picture to scale
      }
      SampleStore::ResizedUpload made{longer, pictureAtSize(std::move(*source), size)};
      std::vector<std::pair<std::string, int>> dropped;
      if (store->putResizedUpload(key, size, made, maxResizedBytes, &dropped)) copies->kept(key, size);
      for (const auto& [name, at] : dropped) copies->dropped(name, at);
      return std::move(made.bytes);
    }
  }

  // The copies the client shows an upload at, made once it is kept, beside
  // the requests (CopyTurns: by turns among the uploaders, one copy a step)
  // and within the uploader's share of the store: asking for them makes
  // none once made. Step `at` makes the copy at kClientSizes[at], or the
  // next size the picture does not fit: the largest from the picture, the
  // others from the largest made (a copy made on demand meanwhile is taken
  // as it is). A picture whose uploader has no room left for them gets its
  // copies as they are asked for (made then, as those of pictures kept
  // before), and so does one asked before its copy is made; a copy being
  // made either way is waited for, not made twice. Once all are made the
  // store forgets that the picture owes them; a picture still owing them at
  // a start gets them then.
  static constexpr int kClientSizes[] = {2000, 460, 320, 216, 180, 150, 100, 60, 50};
  int makeClientCopy(const std::string& key, const std::string& account, int at) {
    constexpr int kSizes = static_cast<int>(std::size(kClientSizes));
    const bool first = at == 0;
    std::optional<SampleStore::ResizedUpload> picture;  // the upload and its longer side, read once a step
    for (; at < kSizes; ++at) {
      const int size = kClientSizes[at];
      if (store->uploadCopy(key, size)) continue;  // made before a restart
      // The largest copy made, else the picture itself.
      std::optional<SampleStore::ResizedUpload> larger;
      for (int i = 0; i < at && !larger; ++i) larger = store->uploadCopy(key, kClientSizes[i]);
      if (!larger && !picture) {
        auto bytes = store->upload(key);
        if (!bytes) break;  // dropped meanwhile
        const int longer = scaledSide(*bytes);
        copies->longer(key, longer);
        const auto now = static_cast<std::int32_t>(std::time(nullptr));
        if (first && longer > kClientSizes[kSizes - 1] &&
            store->roomFor(account, bytes->size(), now) != SampleStore::Room::Enough)
          break;
        picture = SampleStore::ResizedUpload{longer, std::move(*bytes)};
      }
      const SampleStore::ResizedUpload& source = larger ? *larger : *picture;
      if (source.longer <= size) continue;  // served as it is
      const std::string copy = key + "/" + std::to_string(size);
      {
        std::unique_lock<std::mutex> lk(makingMutex);
        madeOne.wait(lk, [&] { return making.count(copy) == 0; });
        making.insert(copy);
      }
      const MakingDone done{*this, copy};
      auto asked = store->resizedUpload(key, size);
      const SampleStore::ResizedUpload made{source.longer, asked ? std::move(asked->bytes) : pictureAtSize(source.bytes, size)};
      store->putUploadCopy(key, size, made);
      copies->kept(key, size);
      if (at + 1 < kSizes) return at + 1;
    }
    store->copiesMade(key);
    return -1;
  }

  // Makes the copies of uploads beside the requests; last, so that it stops
  // before anything its steps use goes.
  std::unique_ptr<CopyTurns> copyTurns;

  nrloop::HttpReply picture(const std::string& kind, const std::string& name, int size) {
    std::vector<std::uint8_t> bytes;
    const std::string key = kind + "/" + name;
    const int side = kind == "head" && size > 0 ? std::clamp(size, kSmallestHead, kLargestHead) : 0;
    // Other pictures come at most as large as the size asked.
    const int fit = kind != "head" && size > 0 ? size : 0;
    const std::string cacheKey = side ? key + "/" + std::to_string(side) : fit ? key + "/" + std::to_string(fit) : key;
    if (kind == "up") {
      auto stored = uploadAtSize(key, fit);
      if (!stored) return nrloop::HttpReply::withStatus(404, "no such picture");
      bytes = std::move(*stored);
    } else {
      std::lock_guard<std::mutex> g(pictureMutex);
      auto it = pictures.find(cacheKey);
      if (it == pictures.end()) {
        std::string label;
        if (kind == "head") {
          auto account = store->account(name);
          if (!account) return nrloop::HttpReply::withStatus(404, "no such account");
          label = account->nick;
        } else if (kind == "banner" || kind == "icon") {
          const std::uint32_t n = numberOf(name);
          for (const char* table : {"banners", "channels", "groups"})
            for (const auto& row : store->named(table))
              if (row.picture == key) label = row.name;
          if (label.empty()) label = std::to_string(n);
        }
        auto drawn = drawPicture(kind, numberOf(name), label, side);
        if (!drawn) return nrloop::HttpReply::withStatus(404, "no such picture");
        std::vector<std::uint8_t> made = pictureAtSize(std::move(*drawn), fit);
        if (pictures.size() >= kPictureCacheEntries || pictureBytes + made.size() > kPictureCacheBytes) {
          pictures.clear();
          pictureBytes = 0;
        }
        pictureBytes += made.size();
        it = pictures.emplace(cacheKey, std::move(made)).first;
      }
      bytes = it->second;
    }
    nrloop::HttpReply reply = nrloop::HttpReply::ok(std::string(bytes.begin(), bytes.end()));
    reply.header("Content-Type", pictureType(bytes));
    reply.header("Cache-Control", "max-age=86400");
    return reply;
  }

  // "/audio/<md5>": an uploaded voice clip.
  nrloop::HttpReply audio(const std::string& path) {
    const std::string name = path.substr(7);
    if (name.size() != 32 || name.find_first_not_of("0123456789ABCDEF") != std::string::npos)
      return nrloop::HttpReply::withStatus(404, "no such audio");
    auto stored = store->upload("audio/" + name);
    if (!stored) return nrloop::HttpReply::withStatus(404, "no such audio");
    nrloop::HttpReply reply = nrloop::HttpReply::ok(std::string(stored->begin(), stored->end()));
    reply.header("Content-Type", "application/octet-stream");
    return reply;
  }

  std::optional<nrloop::HttpReply> other(const nrloop::HttpRequestRecord& request) {
    try {
      return otherUnguarded(request);
    } catch (const std::exception&) {
      return nrloop::HttpReply::withStatus(500, "service failure");
    }
  }

  std::optional<nrloop::HttpReply> otherUnguarded(const nrloop::HttpRequestRecord& request) {
    const std::string path = request.path();
    // A location request (a position, the cells and networks around it) is
    // far below a location block's bound: a larger one is refused before it
    // is deciphered.
    if (path == "/drunbin") {
      if (request.body.size() > kLargestLocationRequest)
        return nrloop::HttpReply::withStatus(413, "location request too large");
      return location->answer(request);
    }
    if (auto answer = music->answer(request, "127.0.0.1:" + std::to_string(server.port()))) return answer;
    if (path.rfind("/pic/", 0) == 0) {
      if (request.method != "GET" && request.method != "HEAD") return nrloop::HttpReply::withStatus(405);
      auto name = pictureName(path);
      if (!name) return nrloop::HttpReply::withStatus(404, "no such picture");
      return picture(name->kind, name->name, name->size);
    }
    if (path.rfind("/audio/", 0) == 0 && (request.method == "GET" || request.method == "HEAD")) return audio(path);
    // "/u<n>": one of the service's short links, sent on to the address it stands for.
    if (path.rfind("/u", 0) == 0 && (request.method == "GET" || request.method == "HEAD")) {
      auto target = store->shortLinkTarget(path.substr(1));
      if (!target) return nrloop::HttpReply::withStatus(404, "no such link");
      nrloop::HttpReply reply = nrloop::HttpReply::withStatus(302);
      reply.header("Location", *target);
      return reply;
    }
    if (request.method != "POST") return nrloop::HttpReply::withStatus(404, "not here");
    return std::nullopt;  // a command
  }
};

std::unique_ptr<SampleService> SampleService::start(const SampleServiceOptions& options, std::string* error) {
  std::error_code ec;
  const bool made = std::filesystem::create_directories(options.dataFolder, ec);
  // The folder holds sessions, password digests and what users sent: only
  // the service's user reaches it. A folder given that the service neither
  // made nor used before (one holding other things) keeps its mode; the
  // store in it is owner-only all the same.
  if (!ec && (made || std::filesystem::exists(std::filesystem::path(options.dataFolder) / "sample.sqlite", ec))) {
    std::filesystem::permissions(options.dataFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // So are the folders of reports and SMS files an earlier run left (one
    // may have made them open to all); a link there is left as it is.
    for (const char* sub : {"reports", "sms"}) {
      const auto folder = std::filesystem::path(options.dataFolder) / sub;
      std::error_code subEc;
      if (!ec && std::filesystem::symlink_status(folder, subEc).type() == std::filesystem::file_type::directory)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
  }
  if (ec) {
    if (error) *error = "cannot make the data folder " + options.dataFolder + ": " + ec.message();
    return nullptr;
  }
  std::unique_ptr<Impl> impl;
  // Picture requests whose copy is still to be made go to the copies' own
  // lane, when the limits have it (the service's own do).
  auto copies = std::make_shared<KeptCopies>();
  auto sessions = std::make_shared<SessionAccounts>(options.maxNotedSessions);
  nrloop::HttpServerLimits limits = options.limits;
  if (limits.lane && limits.laneThreads.size() >= kCopyLane)
    limits.lane = [inner = limits.lane, copies](const nrloop::HttpRequestRecord& request) {
      const std::size_t lane = inner(request);
      return lane == kPictureLane && copies->toMake(request.path()) ? kCopyLane : lane;
    };
  // A copy still to be made is charged after it is made, not before: what
  // it costs is its picture's, not its kind's (a fresh copy of a small
  // picture is not charged as the costly ones asked in bulk).
  if (limits.kind && limits.laneThreads.size() >= kCopyLane)
    limits.kind = [inner = limits.kind, copies](const nrloop::HttpRequestRecord& request) {
      return request.method != "POST" && copies->toMake(request.path()) ? std::string() : inner(request);
    };
  // A command with a session the service knows is its account's: an
  // account's commands, however many connections carry them, take one turn
  // of a lane among the others. Every other command (a session made up or
  // ended, none: a sign-in, a registration) is its address's, all of them
  // one owner: however many connections and sessions a client names, they
  // take one turn among the accounts'. Any other request (pictures among
  // them) is its connection's; a new connection waits behind those waiting.
  // A copy still to be made is its picture's uploader's: clients asking
  // costly copies in bulk, on however many connections, take the turns of
  // the accounts whose pictures they are, charged by the work the copies
  // cost (HttpServerLimits::turnWork).
  if (!limits.owner)
    limits.owner = [sessions, copies](const nrloop::HttpRequestRecord& request) -> std::string {
      if (request.method != "POST") {
        const std::string uploader = copies->copyOwner(request.path());
        return uploader.empty() ? std::string() : "uploads of " + uploader;
      }
      const std::string sid = nrloop::CommandServer::sessionOf(request);
      const std::string account = sid.empty() ? std::string() : sessions->accountOf(sid);
      return account.empty() ? "address " + request.peer : "account " + account;
    };
  try {
    impl = std::make_unique<Impl>(limits, sessions);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  impl->maxResizedBytes = options.kept.maxResizedPictureBytes;
  impl->copiesAsKept = options.kept.copiesAsKept;
  impl->store = SampleStore::open(options.dataFolder, error);
  if (!impl->store) return nullptr;
  // An ended session (a password reset ends its account's) no longer names
  // its account's turn.
  impl->store->setMaxBytes(options.kept.maxStoreBytes);
  impl->store->setAccountShare(options.kept.accountShare);
  impl->store->setSessionsEnded([sessions](const std::string& account) { sessions->forgetAccount(account); });
  impl->copies = copies;
  for (const auto& [name, size] : impl->store->resizedUploadKeys()) copies->kept(name, size);
  for (const auto& [name, size] : impl->store->uploadCopyKeys()) copies->kept(name, size);
  for (const auto& [name, account] : impl->store->uploadOwners("up/")) copies->uploaded(name, account);
  impl->store->setCopiesDue(impl->copiesAsKept);
  Impl* service = impl.get();
  impl->copyTurns = std::make_unique<CopyTurns>([service](const std::string& account, const std::string& name, int at) {
    return service->makeClientCopy(name, account, at);
  });
  impl->store->setUploadOwned([copies, service](const std::string& name, const std::string& account) {
    if (name.rfind("up/", 0) != 0) return;
    copies->uploaded(name, account);
    if (service->copiesAsKept) service->copyTurns->add(account, name);
  });
  // Pictures kept before a stop that came before their copies were made.
  if (impl->copiesAsKept)
    for (const auto& [name, account] : impl->store->copiesDue()) impl->copyTurns->add(account, name);
  try {
    seedStore(*impl->store, options.seedMessages);
  } catch (const std::exception& e) {
    if (error) *error = std::string("seeding failed: ") + e.what();
    return nullptr;
  }
#ifdef NR_SAMPLE_MUSIC_SEED
  const std::string musicSeed = options.musicSeedFolder.empty() ? NR_SAMPLE_MUSIC_SEED : options.musicSeedFolder;
#else
  const std::string musicSeed = options.musicSeedFolder;
#endif
  impl->music = SampleMusic::open(options.dataFolder, musicSeed, error);
  if (!impl->music) return nullptr;
  Impl* raw = impl.get();
  SampleCommandSettings settings;
  settings.logins.freeFailures = options.freeLoginFailures;
  settings.logins.firstDelay = options.firstLoginDelay;
  settings.logins.maxAccounts = options.maxLoginAccounts;
  settings.logins.maxUnknown = options.maxLoginUnknownNames;
  settings.maxContentBytes = options.maxContentBytes;
  settings.kept = options.kept;
  settings.posts = options.posts;
  settings.uploads.maxBytes = std::min(settings.uploads.maxBytes, options.maxBody);
  settings.dataFolder = options.dataFolder;
  settings.log = options.log;
  settings.lbsUser = options.lbsUser;
  settings.lbsPassword = options.lbsPassword;
  impl->commands = std::make_unique<SampleCommands>(*impl->store, [raw] { return raw->server.url(""); }, settings);
  impl->location = std::make_unique<nrloop::LocationResponder>(options.lbsUser, options.lbsPassword);
  impl->location->setRecording(false);
  // Every position asked is answered with the sample city centre.
  impl->location->setFallback([](const nrloop::LocationRequest& request) {
    // A request that does not decipher under the service's account, or is
    // not a packet, gets a plain HTTP error.
    if (!request.understood) return nrloop::LocationAnswer::rawReply(nrloop::HttpReply::withStatus(400, "bad request"));
    if (request.funcName == "ReqGetPoiList" || request.funcName == "ReqSearchNearPoiList") {
      std::vector<nrloop::LocationPoi> pois;
      const char* names[] = {"天安门广场", "王府井大街", "景山公园", "北海公园", "南锣鼓巷"};
      std::int32_t i = 0;
      for (const char* n : names) {
        nrloop::LocationPoi poi;
        poi.name = n;
        poi.type = 1;
        poi.typeName = "景点";
        poi.address = "北京市东城区";  // without the name, as the places of getPOIList
        poi.poiID = 1000 + i;
        poi.lat = 39915000 + i * 900;
        poi.log = 116404000 - i * 700;
        poi.distance = 150 * (i + 1);
        pois.push_back(poi);
        ++i;
      }
      return nrloop::LocationAnswer::poiList(static_cast<std::int32_t>(pois.size()), pois);
    }
    return nrloop::LocationAnswer::position();
  });
  impl->server.setRecording(false);
  impl->server.http().setMaxBodySize(options.maxBody);
  impl->server.setOtherRequests([raw](const nrloop::HttpRequestRecord& r) { return raw->other(r); });
  impl->server.setHandler([raw](const nrloop::CommandRecord& c) {
    nrloop::CommandReply reply = raw->commands->answer(c);
    raw->noteStarted(reply);
    return reply;
  });
  // An upload its account's bounds refuse, and a command that needs a
  // session without one the service knows, are answered before the body is
  // deciphered: many large uploads past the bounds, or with made-up
  // sessions, cost their lane little.
  // The gate sees every command that decodes, ahead of its handler, so it
  // also notes whose each session is.
  impl->server.setBodyGate([raw](const nrloop::CommandRecord& c) {
    raw->noteSession(c);
    return raw->commands->answerBeforeBody(c);
  });
  // A body longer than anything its command takes is answered from its
  // length before it is read: it takes no room of the bodies being read.
  impl->server.setLengthGate(
      [raw](const nrloop::CommandRecord& head, std::size_t announced) -> std::optional<nrloop::CommandReply> {
        if (!readAsCommand(head.http)) return std::nullopt;  // bounded from its head
        return raw->commands->answerFromLength(head, announced);
      });
  return std::unique_ptr<SampleService>(new SampleService(std::move(impl)));
}

SampleService::SampleService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SampleService::~SampleService() {
  // Stop answering before the store goes.
  impl_->server.clearHandlers();
  impl_->copyTurns->stop();
}

std::uint16_t SampleService::port() const { return impl_->server.port(); }

std::string SampleService::url(const std::string& path) const { return impl_->server.url(path); }

std::string SampleService::musicHost() const { return "127.0.0.1:" + std::to_string(port()); }

std::size_t SampleService::requestCount() const { return impl_->server.http().requestCount(); }

nrloop::HttpServerStats SampleService::connectionStats() const { return impl_->server.http().stats(); }

std::string SampleService::ownerOf(const nrloop::HttpRequestRecord& request) const {
  return impl_->server.http().limits().owner ? impl_->server.http().limits().owner(request) : std::string();
}

std::size_t SampleService::bodiesDeciphered() const { return impl_->server.bodiesDeciphered(); }

}  // namespace sample
