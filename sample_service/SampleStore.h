#pragma once
// The sample service's data: one SQLite file in the data folder. Every value
// is bound; the file holds the accounts, their sessions, messages (originals,
// reposts and comments), private messages, topics, channels, micro-groups,
// banners and uploaded pictures, and what the accounts keep: favourite
// messages, who follows whom and subscribed topics, their preferences, flag
// words, black lists, praise, muted reminders, chat-room forbids, reported
// content, and the registrations by mobile number with their verification
// codes (kept as salted digests); so what is posted or kept survives a restart.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace sample {

// Why an upload is refused once the store holds what it may ("ret" -413).
inline constexpr const char* kStoreFull = "存储空间已满：本服务暂不接受新的上传，请稍后再试";
// Why a text or upload is refused once its account holds its share of the
// store ("ret" -413).
inline constexpr const char* kShareFull = "帐号存储空间已满：本帐号保存的内容已达上限，请删除一些内容后再试";

struct AccountRow {
  std::string id;
  std::string nick;
  std::string pwdDigest;  // storedPassword() of the digest the client sends
  int gender = 0;
  int vip = 0;
  std::string summary;
  std::string city;
  std::int64_t uin = 0;
  std::int64_t lat = 0;  // millionths of a degree
  std::int64_t lon = 0;
};

struct MessageRow {
  std::int64_t id = 0;
  std::int32_t time = 0;
  std::string author;
  int type = 1;  // 1 original, 2 repost, 3 comment, 4 reply shown in timelines (a converse)
  std::string content;
  std::int64_t rootId = 0;
  std::string rootAuthor;
  std::int64_t parentId = 0;
  std::string parentAuthor;
  std::vector<std::string> pictures;  // picture names served under /pic/
  std::int64_t lat = 0;
  std::int64_t lon = 0;
  std::string address;
  std::int32_t channel = 0;
  std::int64_t group = 0;  // micro-group id
  std::int32_t forwards = 0;
  // 0 for every kept message; 1 only in an answer, for a message that is
  // gone (deleted by its author) where the answer names it by id.
  std::int8_t status = 0;
};

struct PrivateRow {
  std::int64_t id = 0;
  std::int32_t time = 0;
  std::string from;
  std::string to;
  std::string content;
};

struct NamedRow {  // topics, channels, micro-groups, banners
  std::int64_t id = 0;
  std::string name;
  std::string summary;
  std::string picture;
  std::int32_t time = 0;  // of a kept topic: when it was kept
};

// A wall: a named place whose messages (those posted there) are listed together.
struct WallRow {
  std::int64_t id = 0;
  std::string name;
  std::string summary;
  std::string place;  // the address part its messages carry
  std::int64_t lat = 0, lon = 0, radius = 0;  // millionths of a degree; radius in metres
  std::int64_t topicId = 0;
};

// A music link of a message (a song of the music service) or a voice clip of
// a private message (a song played as the clip).
struct AudioRow {
  std::int64_t song = 0;
  std::string name;
  std::string singer;
  int seconds = 0;
};

class SampleStore {
 public:
  // Opens (creating) "sample.sqlite" in the folder; nothing on failure.
  static std::unique_ptr<SampleStore> open(const std::string& folder, std::string* error);
  ~SampleStore();
  // Statements prepared so far by every store of the process: what the
  // requests cost the store.
  static std::uint64_t statementsPrepared();
  // Steps of SQLite's machine the statements of every store of the process
  // ran so far: what the requests read (a row read is some steps, however
  // large its text).
  static std::uint64_t stepsRun();

  bool seeded();
  void markSeeded();
  // One transaction around `work`.
  void transaction(const std::function<void()>& work);

  void putAccount(const AccountRow& a);
  std::optional<AccountRow> account(const std::string& id);
  std::vector<AccountRow> accounts();

  // Sessions are kept as storedSession() of their ticket.
  void putSession(const std::string& sid, const std::string& account);
  // Stores the session only while the account's password is still
  // `pwdDigest` (storedPassword()): the check and the session are one step,
  // so no sign-in checked before a password change keeps a session after it.
  // Whether it was stored.
  bool startSession(const std::string& sid, const std::string& account, const std::string& pwdDigest);
  std::optional<std::string> sessionAccount(const std::string& sid);
  // Changes only the account's password (storedPassword()), in one statement:
  // what else of the row changed meanwhile stays. Whether there is the account.
  bool setPassword(const std::string& account, const std::string& pwdDigest);
  // Ends every session of the account; how many there were.
  int endSessions(const std::string& account);
  // Called (with the account) whenever endSessions ends an account's
  // sessions, inside its step; set before the store is shared.
  void setSessionsEnded(std::function<void(const std::string& account)> ended) { sessionsEnded_ = std::move(ended); }

  // Returns the id given, or a new one when it is 0: above every id handed
  // out before, a deleted message's included.
  std::int64_t putMessage(MessageRow m);
  // A micro-group post kept inside its group: the home timelines and the
  // mentions outside the group do not list it, and only its author and the
  // group's members read it (`ReadingAs`).
  void keepInsideGroup(std::int64_t messageId);
  // Whether the message is kept inside its group.
  bool keptInsideGroup(std::int64_t messageId);
  // Whether the account is a member of the micro-group.
  bool isGroupMember(std::int64_t group, const std::string& account);
  // The micro-groups the account is a member of, by id.
  std::vector<NamedRow> groupsOf(const std::string& account);

  // Whose request the store's reads on this thread answer, for as long as
  // it lives: every read of messages (one by id, the listings, their counts,
  // the favourites) then leaves out a message kept inside a micro-group
  // unless the reader wrote it or is a member of the group; an empty
  // account (a command without a session) reads none of them. Without one
  // (the seed, the cleaning at start) every message is read.
  class ReadingAs {
   public:
    explicit ReadingAs(const std::string& account);
    ~ReadingAs();
    ReadingAs(const ReadingAs&) = delete;
    ReadingAs& operator=(const ReadingAs&) = delete;

   private:
    std::optional<std::string> previous_;
  };

  std::optional<MessageRow> message(std::int64_t id);
  // The listed messages there are, in the list's order, read in one statement.
  std::vector<MessageRow> messagesWithIds(const std::vector<std::int64_t>& ids);
  // Whether every listed message is there (one statement).
  bool messagesExist(const std::vector<std::int64_t>& ids);
  // Deletes the author's message with what is kept by its id (favourites,
  // its group mark, muted reminders, its music link).
  bool deleteMessage(std::int64_t id, const std::string& author);
  // Whether `content` quotes (" || @author: words", as the editor writes a
  // comment of a comment or a repost of a repost) a message of the thread of
  // `rootId` deleted since, whose same words by the same author no longer
  // stand in that thread.
  bool quotesDeletedMessage(std::int64_t rootId, const std::string& content);
  // Newest first (by time, then id). `before` (id) pages backwards from that
  // message, `after` (id) gives only newer ones. Each listing reads its rows
  // through an index in that order, so a page costs about its own size.
  struct Page {
    std::optional<std::int64_t> before;
    std::optional<std::int64_t> after;
    int limit = 20;
    int offset = 0;  // rows skipped (pages by number)
  };
  // The home timeline of `viewer`: originals and reposts of the account and of
  // the accounts it follows; the two below are its picture and music filters.
  std::vector<MessageRow> timeline(const std::string& viewer, const Page& page);
  std::vector<MessageRow> byAuthor(const std::string& author, const Page& page);
  std::vector<MessageRow> picturesBy(const std::string& author, const Page& page);
  std::vector<MessageRow> mentioning(const std::string& account, const Page& page);
  // A message's thread: its comments and the reposts that pass it on.
  std::vector<MessageRow> comments(std::int64_t parentId, const Page& page);
  // Messages holding the text, newest posted first: through the word
  // index, kSearchedMessages of the messages holding its runs of three
  // characters looked at for a page at most (a text of fewer characters:
  // kShortWordRows messages by time). A page reads the rows it skips and
  // shows; a search lists the newest kSearchListed found.
  static constexpr int kSearchedMessages = 2000;
  static constexpr int kShortWordRows = 2000;
  static constexpr int kSearchListed = 200;
  std::vector<MessageRow> withText(const std::string& text, const Page& page);
  std::vector<MessageRow> inChannel(std::int32_t channel, const Page& page);
  std::vector<MessageRow> inGroup(std::int64_t group, const Page& page);
  std::vector<MessageRow> located(const Page& page);
  std::vector<MessageRow> hottest(int limit);
  int countComments(std::int64_t parentId);  // the thread's messages
  // Up to `upTo` (what a page needs to know), looked for as withText does.
  int countWithText(const std::string& text, int upTo = kSearchedMessages);
  // About as many, through the word index only (a topic's count of messages
  // shown with the topic: no text is read).
  int countIndexedText(const std::string& text, int upTo);
  int countMessages(const std::string& author);  // what byAuthor lists
  // Folders of earlier runs kept the words of a repost a second time, as a
  // comment of the same author, time and parent: those copies go (once).
  void dropRepostWordCopies();
  // Folders of earlier runs gave the id of a deleted newest message to the
  // next post, with what was kept of the deleted one: once, every id a kept
  // row names counts as handed out, and the favourites, group marks and
  // muted reminders of deleted messages go.
  void keepMessageIdsApart();
  // The seed, and earlier runs, placed posts in micro-groups whose authors
  // are not members: once (after the seed's members), such a post that was
  // also published outside leaves the group and stays a post of its author;
  // one kept inside its group stays there, read by its author and the
  // group's members.
  void keepGroupPostsToMembers();
  // Hands the plan (EXPLAIN QUERY PLAN, one step a line) of each listing and
  // count above to `observer` as it runs, with its SQL; nothing: none (tests).
  void setPlanObserver(std::function<void(const std::string& sql, const std::string& plan)> observer);
  // Hands the plan of every statement any store of the process prepares
  // from now on to `observer` (called on the thread preparing it); nothing:
  // none (tests).
  static void setStatementObserver(std::function<void(const std::string& sql, const std::string& plan)> observer);

  std::int64_t putPrivate(const PrivateRow& p);
  std::vector<PrivateRow> conversation(const std::string& a, const std::string& b, const Page& page);
  // The partners of an account, most recent conversation first: `limit`
  // of them, those whose newest message is older than `before` when given
  // (a conversation's newest message the account sees is its key).
  std::vector<std::string> partners(const std::string& account, std::optional<std::int64_t> before = std::nullopt,
                                    int limit = 200);
  // The messages of a conversation the account sees (kept as they are sent
  // and hidden, not counted anew).
  int countConversation(const std::string& account, const std::string& partner);

  void putNamed(const std::string& table, const NamedRow& row);
  std::vector<NamedRow> named(const std::string& table);

  // Topics, found by id or name through their own keys (never by reading them all).
  std::optional<NamedRow> topic(std::int64_t id);
  std::optional<NamedRow> topicNamed(const std::string& name);
  // A page of the topics in the order they were made, and their number (up to kListedLeaders).
  std::vector<NamedRow> topicPage(std::int64_t offset, int limit);
  int countTopics();
  // The topic of the name; made (under a new id, with `account` as its
  // maker) when none has it yet, a message uses it as "#name#" and the
  // account has made fewer than `maxMade` topics. The finding, the checks
  // and the making are one step: names made at once each get their own id.
  enum class TopicFound { There, Made, Unused, TooMany };
  std::pair<TopicFound, std::optional<NamedRow>> topicOrMade(const std::string& name, const std::string& account,
                                                             std::size_t maxMade, std::int32_t time);

  void putUpload(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // An upload's bytes, read on a connection of the reader's own (what is
  // committed), without the lock the other calls share: reads of large
  // uploads, by however many clients, hold no command. So are copies read
  // (resizedUpload).
  std::optional<std::vector<std::uint8_t>> upload(const std::string& name);
  // An upload an account makes under a bound of what it keeps: the same name
  // again counts once; a new one is kept only while the account's uploads of
  // its kind (the name up to its first "/": "up/" pictures, "audio/" voice
  // clips) stay within `maxCount` and `maxBytes` (all of them together).
  // Besides what it keeps, an account may be bounded in what it uploads
  // within a span of time (`window` seconds before `time`; 0: no such bound),
  // whether or not it is still kept.
  struct UploadBound {
    std::size_t maxCount = 0;
    std::size_t maxBytes = 0;
    std::int32_t window = 0;
    std::size_t windowCount = 0;
    std::size_t windowBytes = 0;
  };
  // StoreFull: the store as a whole holds what it may (setMaxBytes), whoever uploads.
  // ShareFull: the account holds its share of the store (roomFor).
  enum class UploadKept { Kept, TooMany, TooLarge, TooFast, StoreFull, ShareFull };
  UploadKept putOwnedUpload(const std::string& account, const std::string& name, const std::vector<std::uint8_t>& bytes,
                            std::size_t maxCount, std::size_t maxBytes, std::int32_t time) {
    return putOwnedUpload(account, name, bytes, UploadBound{maxCount, maxBytes, 0, 0, 0}, time);
  }
  UploadKept putOwnedUpload(const std::string& account, const std::string& name, const std::vector<std::uint8_t>& bytes,
                            const UploadBound& bound, std::int32_t time);
  // Whether an upload of `size` bytes of `kind` ("up/", "audio/") would be
  // kept now (Kept), or why not: a check before the work of taking it;
  // putOwnedUpload checks again. Past the bounds of the account, the store's
  // own (StoreFull).
  UploadKept uploadRoom(const std::string& account, const std::string& kind, std::size_t size, const UploadBound& bound,
                        std::int32_t time);
  // What one account writes of texts (posts, comments, private and chat
  // messages): at most `windowCount` within `window` seconds before `time`
  // and `dayBytes` within a day. noteText counts a text of `bytes` when it
  // is within them (call it in the transaction that keeps the text), or
  // tells which it would pass; each reads the account's own texts of the
  // day at most.
  struct TextBound {
    std::int32_t window = 60;
    std::size_t windowCount = 60;
    std::size_t dayBytes = 2 * 1024 * 1024;
  };
  enum class TextKept { Kept, TooFast, TooMuch };
  TextKept noteText(const std::string& account, std::size_t bytes, const TextBound& bound, std::int32_t time);
  // Copies of uploaded pictures made at a size, kept with the picture
  // (dropped with it) and within `maxBytes` all together: the oldest made go
  // first. A copy larger than the bound, or of a picture no longer kept, is
  // not kept (whether it was).
  struct ResizedUpload {
    int longer = 0;  // the longer side of the picture it was made of
    std::vector<std::uint8_t> bytes;
  };
  std::optional<ResizedUpload> resizedUpload(const std::string& name, int size);
  // `dropped` (when given) gets the copies that went to make room (name, size).
  bool putResizedUpload(const std::string& name, int size, const ResizedUpload& copy, std::size_t maxBytes,
                        std::vector<std::pair<std::string, int>>* dropped = nullptr);
  // Every copy kept, as (name, size).
  std::vector<std::pair<std::string, int>> resizedUploadKeys();
  // The uploads of a kind ("up/") still kept, as (name, the account that
  // uploaded it first).
  std::vector<std::pair<std::string, std::string>> uploadOwners(const std::string& kind);
  // Called (with the name and the account, in lower case) whenever
  // putOwnedUpload keeps an upload, once it is committed; set before the
  // store is shared.
  void setUploadOwned(std::function<void(const std::string& name, const std::string& account)> owned) {
    uploadOwned_ = std::move(owned);
  }
  // Whether `account` uploaded `name` (and it is still kept).
  bool ownsUpload(const std::string& account, const std::string& name);
  // Whether `account` has an upload of `kind` ("audio/") of `size` bytes
  // counted (as putOwnedUpload takes the same name again without its bounds).
  bool ownsUploadOfSize(const std::string& account, const std::string& kind, std::size_t size);
  // Drops those of the uploaded pictures (names "up/...") that no message,
  // private message or account's head uses any more: they are no longer served.
  void dropUnusedUploads(const std::vector<std::string>& names);

  // The code of the service's short link to `url` ("u" and a number): the
  // same address always gets the same code. The address behind a code, or
  // none for a code never handed out.
  std::string shortLinkCode(const std::string& url);
  std::optional<std::string> shortLinkTarget(const std::string& code);

  // Private messages the account takes part in: the listed ones, or (with no
  // ids) its whole conversation with `partner`, hidden from that account only
  // (the partner still sees them), in one statement however many are listed.
  // The number hidden now.
  int deletePrivate(const std::string& account, const std::string& partner, const std::vector<std::int64_t>& ids);

  // What an account keeps. Account ids are compared without case; every
  // change tells whether it changed anything.
  // Favourite messages, most recently kept first. A page after `after`
  // (kept time, message id) continues an earlier one.
  struct KeptCursor {
    std::int32_t time = 0;  // when it was kept
    std::int64_t id = 0;    // the message (or topic) id
  };
  struct KeptMessage {
    MessageRow message;
    std::int32_t keptTime = 0;
  };
  bool keepMessage(const std::string& account, std::int64_t messageId, std::int32_t time);
  bool unkeepMessage(const std::string& account, std::int64_t messageId);
  bool isKept(const std::string& account, std::int64_t messageId);
  std::vector<KeptMessage> keptMessages(const std::string& account, const std::optional<KeptCursor>& after, int limit);
  int countKept(const std::string& account);

  // Relations. followers(): who follows the account; following(): whom it
  // follows; most recent first, `offset` rows skipped (each row skipped is
  // read: lists show the kListedRelations most recent).
  static constexpr int kListedRelations = 200;
  bool follow(const std::string& follower, const std::string& followed, std::int32_t time);
  bool unfollow(const std::string& follower, const std::string& followed);
  bool follows(const std::string& follower, const std::string& followed);
  std::vector<AccountRow> followers(const std::string& account, int offset, int limit);
  std::vector<AccountRow> following(const std::string& account, int offset, int limit);
  int countFollowers(const std::string& account);
  int countFollowing(const std::string& account);

  // Subscribed topics, most recent first; a page after `after` (time, topic id).
  bool keepTopic(const std::string& account, std::int64_t topicId, std::int32_t time);
  bool unkeepTopic(const std::string& account, std::int64_t topicId);
  bool isTopicKept(const std::string& account, std::int64_t topicId);
  struct KeptTopic {
    NamedRow topic;
    std::int32_t keptTime = 0;
  };
  std::vector<KeptTopic> keptTopics(const std::string& account, const std::optional<KeptCursor>& after, int limit);
  int countKeptTopics(const std::string& account);

  // Search: accounts whose id or nickname holds the keyword (ids without
  // case), in the order they were made, `offset` skipped and `count` at most;
  // topics whose name holds it.
  std::vector<AccountRow> searchAccounts(const std::string& keyword, int offset, int count);
  static constexpr int kSearchedAccounts = 2000;
  // An account by its number.
  std::optional<AccountRow> accountByUin(std::int64_t uin);
  // The accounts with followers, the most followed first, `except` left out;
  // their number (up to kListedLeaders: the lists of the most followed, the
  // verified accounts and the topics show as many, each row before a page
  // read once).
  static constexpr int kListedLeaders = 1000;
  std::vector<AccountRow> mostFollowed(const std::string& except, std::int64_t offset, int limit);
  int countMostFollowed(const std::string& except);
  // The verified accounts by number, `except` left out; their number (up to kListedLeaders).
  std::vector<AccountRow> verifiedAccounts(const std::string& except, std::int64_t offset, int limit);
  int countVerified(const std::string& except);
  // The located accounts within `span` millionths of a degree of a position
  // (`gender` 0: any), `except` left out: those of a box around it that
  // holds at least the `count` nearest (all within the span when fewer), by
  // number; and their number within the span, up to `upTo`
  // (SampleStorePlaces.cpp).
  std::vector<AccountRow> accountsNearest(std::int64_t lat, std::int64_t lon, std::int64_t span, int gender,
                                          const std::string& except, std::size_t count);
  int countAccountsNear(std::int64_t lat, std::int64_t lon, std::int64_t span, int gender, const std::string& except,
                        int upTo);
  // A topic search reads the kSearchedTopics newest topics at most (through
  // the table's key), so its cost does not grow with the number of topics.
  static constexpr int kSearchedTopics = 10000;
  std::vector<NamedRow> searchTopics(const std::string& keyword);

  // Mentions of the account by anyone, by the accounts it follows, by
  // verified accounts: kMentionRowsLooked of its mentions looked at for a
  // page at most.
  static constexpr int kMentionRowsLooked = 2000;
  enum class MentionsBy { Anyone, Followed, Verified };
  std::vector<MessageRow> mentioning(const std::string& account, MentionsBy by, const Page& page);
  // Micro-group messages that mention the account; their number after `since`.
  std::vector<MessageRow> groupMentions(const std::string& account, const Page& page);
  int countGroupMentions(const std::string& account, std::int32_t since);
  // The group's messages after `since`, those by `except` left out (one's own are not new to one).
  int countInGroup(std::int64_t group, std::int32_t since, const std::string& except = std::string());
  // Timeline messages by any of the authors.
  std::vector<MessageRow> byAuthors(const std::vector<std::string>& authors, const Page& page);
  // Located timeline messages within `radius` millionths of a degree of a
  // position, newest first: through the located posts' R*Tree, a span of
  // time at a time (SampleStorePlaces.cpp).
  std::vector<MessageRow> near(std::int64_t lat, std::int64_t lon, std::int64_t radius, bool picturesOnly,
                               const Page& page);
  // What is new after `since` for the unread poll and every list's answer:
  // each counts at most `unreadScanRows` rows after `since` (the client
  // shows "99+" from 100), so the work of an answer never grows with what
  // others posted or sent since the account last looked.
  static constexpr int kUnreadScanRows = 100;
  void setUnreadScanRows(int rows) { unreadScanRows_ = rows; }
  int countMentions(const std::string& account, std::int32_t since);
  int countTimelineSince(const std::string& viewer, std::int32_t since);  // home posts of others
  int countPrivateTo(const std::string& account, std::int32_t since);
  int countFollowersSince(const std::string& account, std::int32_t since);

  // Values an account sets (profile values, settings, marks), by key.
  std::optional<std::string> value(const std::string& account, const std::string& key);
  void setValue(const std::string& account, const std::string& key, const std::string& value);
  void updateProfile(const std::string& account, int gender, const std::string& summary);
  // Head pictures an account has used, most recent first.
  bool addHead(const std::string& account, const std::string& url, std::int32_t time);
  bool removeHead(const std::string& account, const std::string& url);
  // Keeps only the `count` most recent head pictures of the account; those
  // it took out.
  std::vector<std::string> keepNewestHeads(const std::string& account, std::size_t count);
  std::vector<std::string> heads(const std::string& account);
  // Kept search words, most recent first (word, time kept).
  bool keepSearchWord(const std::string& account, const std::string& keyword, std::int32_t time);
  bool dropSearchWord(const std::string& account, const std::string& keyword);
  std::vector<std::pair<std::string, std::int32_t>> searchWords(const std::string& account, int offset, int limit);
  int countSearchWords(const std::string& account);
  // Micro-group members: role 2 founder, 1 manager, 0 member; founder first.
  struct Member {
    AccountRow account;
    int role = 0;
    std::int32_t time = 0;
  };
  void addGroupMember(std::int64_t group, const std::string& account, int role, std::int32_t time);
  std::vector<Member> groupMembers(std::int64_t group);
  // An account's own groups of the accounts it follows (the home timeline's groups).
  void putTimelineGroup(const std::string& owner, std::int64_t id, const std::string& name,
                        const std::vector<std::string>& members);
  std::vector<NamedRow> timelineGroups(const std::string& owner);
  std::vector<std::string> timelineGroupMembers(const std::string& owner, std::int64_t group);
  // Walls and the messages posted at their place.
  void putWall(const WallRow& w);
  std::vector<WallRow> walls();
  std::vector<MessageRow> atPlace(const std::string& place, const Page& page);
  // Through the index of places only (no message read).
  int countAtPlace(const std::string& place, int upTo = kSearchedMessages);
  // Music links of messages and voice clips of private messages.
  void putMessageAudio(std::int64_t messageId, const AudioRow& audio);
  std::optional<AudioRow> messageAudio(std::int64_t messageId);
  void putPrivateAudio(std::int64_t privateId, std::int64_t song, int seconds);
  std::optional<AudioRow> privateAudio(std::int64_t privateId);
  // The picture a private message carries: a name served under /pic/.
  void putPrivatePicture(std::int64_t privateId, const std::string& picture);
  std::optional<std::string> privatePicture(std::int64_t privateId);
  std::vector<MessageRow> withAudio(const std::string& viewer, const Page& page);
  std::vector<MessageRow> timelinePictures(const std::string& viewer, const Page& page);

  // Whether the relations were seeded (a store seeded before relations were
  // kept gets them once); marks them seeded.
  bool relationsSeeded();
  void markRelationsSeeded();
  // Later additions to the seed, each named: whether one was made in this
  // store (a store seeded before it was added gets it once); marks it made.
  bool seedAdditionMade(const std::string& name);
  void markSeedAdditionMade(const std::string& name);
  // Runs `work` in one transaction with the mark of the addition `name`,
  // unless a store already made it: a one-off repair of older folders.
  void onceInTransaction(const std::string& name, const std::function<void()>& work);

  // ---- What an account changes of its own settings and marks, and the
  // registrations by mobile number. Account ids are stored in lower case. ----

  // The server-side preferences of an account: a dictionary of texts and the
  // version (timestamp) of its last change; version 0 and no entries when the
  // account never changed them.
  struct UserSettings {
    std::int64_t timestamp = 0;
    std::map<std::string, std::string> values;
  };
  UserSettings userSettings(const std::string& account);
  // Replaces the dictionary (all of it) with a new version.
  void setUserSettings(const std::string& account, const UserSettings& settings);
  // The 64-bit flag word of an account (0 until changed).
  std::int64_t userFlag(const std::string& account);
  void setUserFlag(const std::string& account, std::int64_t flag);

  // Marks one account sets on another: "black_list" (accounts it blocks) and
  // "praises" (accounts it praised). Whether the mark changed.
  bool mark(const std::string& kind, const std::string& account, const std::string& other, std::int32_t time);
  bool unmark(const std::string& kind, const std::string& account, const std::string& other);
  bool marked(const std::string& kind, const std::string& account, const std::string& other);
  // How many accounts set the mark on `other`.
  int countMarkedBy(const std::string& kind, const std::string& other);

  // Messages whose reminders an account muted.
  // Each a whole list in one statement; how many changed.
  int muteReminders(const std::string& account, const std::vector<std::int64_t>& messageIds, std::int32_t time);
  int unmuteReminders(const std::string& account, const std::vector<std::int64_t>& messageIds);
  bool remindersMuted(const std::string& account, std::int64_t messageId);

  // Chat accounts an account forbade to write to it (room 0: every room).
  bool forbidChat(const std::string& account, const std::string& target, std::int64_t room, std::int32_t time);
  bool allowChat(const std::string& account, const std::string& target, std::int64_t room);
  bool chatForbidden(const std::string& account, const std::string& target, std::int64_t room);

  // Content an account reported; the id of the report.
  std::int64_t putInform(const std::string& account, int type, const std::vector<std::uint8_t>& text, std::int32_t time);
  int countInforms(const std::string& account);

  // Takes the account's published position away.
  bool clearPosition(const std::string& account);
  // The account number a new account gets.
  std::int64_t nextUin();

  // Registrations by mobile number (the number's digits).
  std::optional<std::string> accountOfMobile(const std::string& mobile);
  void putMobile(const std::string& mobile, const std::string& account);
  // When an account was made (by registration): for a week it is new, and
  // its uploads stop at three quarters of the store's bound (setMaxBytes).
  static constexpr std::int64_t kNewAccountSeconds = 7 * 24 * 3600;
  void noteBirth(const std::string& account, std::int64_t time);
  // The verification code last sent to a mobile number: what the store keeps
  // of it (storedVerification()), when it was sent, the wrong tries since,
  // and when it was checked right (0: not yet).
  struct Verification {
    std::string codeDigest;
    std::int64_t sent = 0;
    int wrongTries = 0;
    std::int64_t checked = 0;
  };
  std::optional<Verification> verification(const std::string& mobile);
  void putVerification(const std::string& mobile, const Verification& v);
  void dropVerification(const std::string& mobile);
  // Drops the codes sent before `sentBefore` and not checked, and those
  // checked before `checkedBefore`.
  void dropStaleVerifications(std::int64_t sentBefore, std::int64_t checkedBefore);

  // The most bytes the store may hold in all (its pages in use): an upload
  // that would take it past them is not kept, whoever makes it (0: no
  // bound); an account made within kNewAccountSeconds (noteBirth) keeps
  // nothing new past three quarters of them. Set before the store serves.
  void setMaxBytes(std::uint64_t bytes) { maxBytes_ = bytes; }
  // The bytes of the store's pages in use (its pages less the free ones).
  std::uint64_t usedBytes();

  // ---- The room the store takes and who holds it (SampleStoreRoom.cpp) ----
  // The figure the bound (setMaxBytes) holds: the pages in use, the store's
  // log (-wal, -shm) as long as its files are, and every other file of the
  // data folder (reports, SMS texts, songs).
  std::uint64_t heldBytes();
  // What an account holds: its texts (posts, comments and reposts, private
  // and chat messages, reported texts, search words kept) at what keeping them costs (each its
  // bytes and a row's room with its index entries, kRowRoom; a text of the
  // full-text indexes kIndexedByteRoom more a byte; a message kMentionRoom
  // more for each "@", see SampleStoreRoom.cpp) and its uploads still kept
  // (pictures, voice clips).
  static constexpr std::int64_t kRowRoom = 256;
  static constexpr std::int64_t kIndexedByteRoom = 4;
  static constexpr std::int64_t kMentionRoom = 64;
  // The most a text of `bytes` bytes is charged, but for its mentions.
  static constexpr std::size_t textCost(std::size_t bytes) {
    return static_cast<std::size_t>(kRowRoom) + static_cast<std::size_t>(1 + kIndexedByteRoom) * bytes;
  }
  std::uint64_t accountBytes(const std::string& account);
  // One account holds at most one in `divisor` of the bound, an account
  // made within kNewAccountSeconds a quarter of that (0: no share).
  void setAccountShare(std::size_t divisor) { shareDivisor_ = divisor; }
  std::uint64_t accountShare(const std::string& account, std::int32_t time);
  // Whether `size` more bytes of the account's may be kept now: within the
  // bound (three quarters of it for an account made within
  // kNewAccountSeconds) and within the account's share.
  enum class Room { Enough, StoreFull, ShareFull };
  Room roomFor(const std::string& account, std::size_t size, std::int32_t time);
  // Copies of an uploaded picture made once it is kept, at the sizes the
  // client shows pictures at, charged to its uploader (accountBytes) and
  // kept as long as the picture (never dropped for others' copies); read on
  // a connection of the reader's own, as uploads are.
  void putUploadCopy(const std::string& name, int size, const ResizedUpload& copy);
  std::optional<ResizedUpload> uploadCopy(const std::string& name, int size);
  // Every such copy kept, as (name, size).
  std::vector<std::pair<std::string, int>> uploadCopyKeys();
  // ---- Copies still to be made (SampleStoreCopiesDue.cpp) ----
  // When set, every picture ("up/...") putOwnedUpload keeps is noted, in the
  // transaction that keeps it, as owing its copies until copiesMade (or until
  // it is dropped): a picture kept just before a kill gets them at the next
  // start.
  void setCopiesDue(bool due) { copiesDue_ = due; }
  // The pictures owing their copies, the oldest first, as (name, account).
  std::vector<std::pair<std::string, std::string>> copiesDue();
  void copiesMade(const std::string& name);
  // Counts a report of `bytes` from `address` on `day` of its `kind` when
  // that keeps the address's reports of the kind that day within
  // `maxCount` and `maxBytes`; whether it was counted.
  bool countReport(const std::string& address, const std::string& kind, std::int64_t day, std::size_t bytes,
                   std::size_t maxCount, std::size_t maxBytes);

 private:
  SampleStore(sqlite3* db, std::string path);
  // A listing through `index` (newest first, paged by Page).
  std::vector<MessageRow> messages(const char* index, const std::string& where, const std::vector<std::string>& texts,
                                   const std::vector<std::int64_t>& numbers, const Page& page);
  void observePlan(sqlite3* db, const std::string& sql);
  // The word index and the mentions of a store of an earlier run, built
  // once from its messages (SampleStoreSearch.cpp).
  void buildReadIndexes();
  void buildAccountIndexes();
  void buildPlaceIndexes();
  void buildThreadCounts();
  void buildConversations();
  // Messages whose text (`index` message_words) or place (message_places) holds `text`.
  std::vector<MessageRow> holding(const char* index, const char* condition, const std::string& text, const Page& page);
  int countHolding(const char* index, const char* condition, const std::string& text, int upTo);
  std::vector<std::int64_t> heldIds(const char* index, const char* condition, const std::string& text, const Page& page,
                                    std::size_t want);
  std::vector<MessageRow> mentionList(const std::string& account, const std::string& condition,
                                      const std::vector<std::string>& texts, const Page& page);
  // The newest messages of the authors, merged (the home timeline's).
  std::vector<MessageRow> ofAuthors(const std::vector<std::string>& authors, const std::string& condition,
                                    const Page& page);
  // The viewer and the accounts it follows (lower case).
  std::vector<std::string> homeAuthors(const std::string& viewer);
  // The home timeline's messages that meet `condition` (SampleStoreHome.cpp).
  std::vector<MessageRow> homeList(const std::string& viewer, const std::string& condition, const Page& page);
  // The table of what each account's texts hold, kept by triggers (filled
  // once for a store of an earlier run), and the log kept short.
  void keepRoomLedger();
  // The table of the pictures owing their copies, and noting one (in the
  // transaction that keeps it).
  void keepCopiesDue();
  void noteCopiesDue(const std::string& name, const std::string& account, std::int32_t time);
  // Drops what is kept by the id of a message no longer there.
  void dropKeptOfGoneMessages();

  // A connection of its own that reads what is committed while the shared
  // one serves commands (see upload()); given back when done.
  class Reader;
  Reader reader();
  // The connection a read of the store uses: inside a transaction this
  // thread holds open on the writer, the writer (under its lock: what the
  // transaction wrote is read); else a reader's, without the lock, reading
  // what is committed (every write outside a transaction commits as it
  // ends, so a command reads what it wrote before). Reads never wait for
  // the writer's lock, nor writes for reads.
  class Reading;

  std::recursive_mutex mutex_;
  sqlite3* db_;
  std::string path_;
  // Idle reading connections (each used by one thread at a time).
  std::mutex readersMutex_;
  std::vector<sqlite3*> readers_;
  std::mutex planMutex_;
  std::function<void(const std::string&, const std::string&)> planObserver_;
  int unreadScanRows_ = kUnreadScanRows;
  std::function<void(const std::string&)> sessionsEnded_;
  std::uint64_t maxBytes_ = 0;
  std::size_t shareDivisor_ = 0;
  std::function<void(const std::string&, const std::string&)> uploadOwned_;
  bool copiesDue_ = false;
};

}  // namespace sample
