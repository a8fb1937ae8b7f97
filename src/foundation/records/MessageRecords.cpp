/*
 * Answers what a message and the message it refers to carry, orders messages by time and builds
 * their debugging texts. The hasX methods look at the record itself, the hasRefX methods at
 * refMsgRecord_, and the isHaveX methods at both. Lexed elements are made on demand: a record
 * holds a shared NRLexedText whose state goes from pending through making to ready, and
 * NRLexedText::make builds the list from the content handed to it. The content must therefore
 * still be the matching text at that moment, which setContent takes care of.
 */
#include "foundation/MessageRecords.h"

#include <thread>
#include <utility>

#include "foundation/MessageAttachments.h"
#include "foundation/NRLexedText.h"
#include "foundation/NRUtils.h"
#include "records/Describe.h"

namespace {

// An empty address counts as no attachment, just like an absent one.
bool nonEmpty(const NROptString& s) { return s && !s->empty(); }

// The realUrl decides: a video object with only a miniPicUrl does not count as a video.
bool videoPresent(const std::shared_ptr<NRDataVideo>& v) { return v && nonEmpty(v->realUrl()); }

bool audioPresent(const std::shared_ptr<NRDataAudio>& a) { return a && nonEmpty(a->url()); }

// A position is usable by NRUtils' rule (present, not (0, 0), within range).
bool gpsValid(const std::shared_ptr<NRDataGpsInfo>& g) { return NRUtils::isGpsInfoValid(g); }

}  // namespace

// ---- NRDataMessage ---------------------------------------------------------

std::string NRDataMessage::description() const {
  using namespace nr_describe;
  // Videos and audios are shown by class name and address only, while pictures print their own
  // description.
  auto videoText = [](const std::shared_ptr<NRDataVideo>& v) { return object("NRDataVideo", v.get()); };
  auto audioText = [](const std::shared_ptr<NRDataAudio>& a) { return object("NRDataAudio", a.get()); };
  auto picText = [](const std::shared_ptr<NRDataPicInf>& p) { return record(p); };
  std::string s;
  s += "messageId:" + std::to_string(messageId_) + "\n";
  s += "time:" + std::to_string(time_) + "\n";
  s += "author:" + text(author_) + "\n";
  s += "status:" + std::to_string(status_) + "\n";
  s += "type:" + std::to_string(type_) + "\n";
  s += "msgType:" + std::to_string(msgType_) + "\n";
  s += "contentType:" + std::to_string(contentType_) + "\n";
  s += "source:" + std::to_string(source_) + "\n";
  s += "accessLevel:" + std::to_string(accessLevel_) + "\n";
  s += "content:" + text(content_) + "\n";
  s += "rootId:" + std::to_string(rootId_) + "\n";
  s += "rootAuthor:" + text(rootAuthor_) + "\n";
  s += "parentId:" + std::to_string(parentId_) + "\n";
  s += "parentAuthor:" + text(parentAuthor_) + "\n";
  s += "forwardAuthor:" + strings(forwardAuthor_) + "\n";
  s += "forwardTimes:" + std::to_string(forwardTimes_) + "\n";
  s += "replyDepth:" + std::to_string(replyDepth_) + "\n";
  s += "imageUrls:" + strings(imageUrls_) + "\n";
  s += "videoUrls:" + strings(videoUrls_) + "\n";
  s += "videoArray:" + records(videoArray_, videoText) + "\n";
  s += "audioArray:" + records(audioArray_, audioText) + "\n";
  s += "gpsInfo:" + record(gpsInfo_) + "\n";
  s += "wallId:" + std::to_string(wallId_) + "\n";
  s += "picInfList:" + records(picInfList_, picText) + "\n";
  s += "shareInfo:" + record(shareInfo_) + "\n";
  return s;
}

// ---- NRDataMsgRecord -------------------------------------------------------

bool NRDataMsgRecord::isWQMessage() const { return wqId_ != 0; }

bool NRDataMsgRecord::hasPicture() const { return nonEmpty(imageUrl_); }

bool NRDataMsgRecord::hasAudio() const { return audioPresent(audio()); }

bool NRDataMsgRecord::hasVideo() const { return videoPresent(video()); }

bool NRDataMsgRecord::hasRefPicture() const { return refMsgRecord_ && refMsgRecord_->hasPicture(); }

bool NRDataMsgRecord::hasRefAudio() const { return refMsgRecord_ && refMsgRecord_->hasAudio(); }

bool NRDataMsgRecord::hasRefVideo() const { return refMsgRecord_ && refMsgRecord_->hasVideo(); }

// A tagNo of 1 is what marks a shared album; any other value makes shareAlbumAccountId skip this
// share info.
bool NRDataMsgRecord::hasShareAlbum() const { return shareInfo_ && shareInfo_->tagNo() == 1; }

bool NRDataMsgRecord::hasRefShareAlbum() const { return refMsgRecord_ && refMsgRecord_->hasShareAlbum(); }

// The message's own album goes before the referenced one; the checks also guarantee that the share
// info being read exists.
NROptString NRDataMsgRecord::shareAlbumAccountId() const {
  if (hasShareAlbum()) return shareInfo_->shareAccId();
  if (hasRefShareAlbum()) return refMsgRecord_->shareInfo()->shareAccId();
  return std::nullopt;
}

// The referenced message's address goes first whenever it is present, even if empty; isHaveImage,
// in contrast, counts only non-empty addresses.
NROptString NRDataMsgRecord::pictureURL() const {
  if (refMsgRecord_ && refMsgRecord_->imageUrl()) return refMsgRecord_->imageUrl();
  return imageUrl_;
}

// The referenced video is used only when it has a realUrl, while the message's own video needs
// merely to exist. The result may still be absent if that video has no miniPicUrl.
NROptString NRDataMsgRecord::videoImageURL() const {
  if (refMsgRecord_ && videoPresent(refMsgRecord_->video())) return refMsgRecord_->video()->miniPicUrl();
  if (video()) return video()->miniPicUrl();
  return std::nullopt;
}

bool NRDataMsgRecord::isHaveImage() const {
  return nonEmpty(imageUrl_) || (refMsgRecord_ && nonEmpty(refMsgRecord_->imageUrl()));
}

bool NRDataMsgRecord::isHaveVideo() const {
  return videoPresent(video()) || (refMsgRecord_ && videoPresent(refMsgRecord_->video()));
}

bool NRDataMsgRecord::isHaveAudio() const {
  return audioPresent(audio()) || (refMsgRecord_ && audioPresent(refMsgRecord_->audio()));
}

// A usable position of the message itself settles it; otherwise the referenced message's position
// is judged by the same rule.
bool NRDataMsgRecord::isHaveGps() const {
  if (gpsValid(gpsInfo())) return true;
  if (refMsgRecord_ && refMsgRecord_->gpsInfo()) return gpsValid(refMsgRecord_->gpsInfo());
  return false;
}

bool NRDataMsgRecord::getisSelfHaveGps() const { return gpsValid(gpsInfo()); }

// Sorts newest first: a time of 200 against 100 gives -1. Equal times give 0 even for different
// messages.
int NRDataMsgRecord::compare(const NRDataMsgRecord& other) const {
  if (time_ > other.time_) return -1;
  if (time_ < other.time_) return 1;
  return 0;
}

// An absent value is kept as a null pointer, so no string is allocated for it. Copies share the
// constant string, and setting a new one swaps only this record's pointer.
void NRDataMsgRecord::setShowSource(NROptString value) {
  if (value) {
    showSource_ = std::make_shared<const NROptString>(std::move(value));
  } else {
    showSource_.reset();
  }
}

NRLexedText::~NRLexedText() = default;

namespace {

// Wraps a list that was made beforehand, so setElementArray can store it in the same member as
// text lexed on demand. There is no text to lex, hence the empty makeElements.
class HeldElements final : public NRLexedText {
 public:
  explicit HeldElements(NRList<std::shared_ptr<NRElement>> elements) : NRLexedText(std::move(elements)) {}

 protected:
  NRList<std::shared_ptr<NRElement>> makeElements(const NROptString&) const override { return nullptr; }
};

}  // namespace

std::shared_ptr<const NRLexedText> NRLexedText::holding(NRList<std::shared_ptr<NRElement>> elements) {
  return std::make_shared<const HeldElements>(std::move(elements));
}

void NRLexedText::make(const NROptString& content) const {
  std::uint8_t state = kPending;
  // Only the thread that moves the state from pending to making builds the list. For the others
  // the exchange fails and they go on to the waiting loop, which ends at once if the list is
  // ready.
  if (state_.compare_exchange_strong(state, kMaking, std::memory_order_acquire)) {
    try {
      elements_ = makeElements(content);
    } catch (...) {
      // Going back to pending lets a waiting or later caller try again; if the state stayed at
      // making, the waiters would spin forever.
      state_.store(kPending, std::memory_order_release);
      throw;
    }
    // The release store pairs with the acquire loads, so a thread that sees the ready state also
    // sees the finished elements_.
    state_.store(kReady, std::memory_order_release);
    return;
  }
  // Another thread is making the list: it is a matter of microseconds.
  while (state_.load(std::memory_order_acquire) != kReady) {
    // The making thread failed with an exception, so this waiter tries to build the list itself
    // from its own content.
    if (state_.load(std::memory_order_acquire) == kPending) return make(content);
    std::this_thread::yield();
  }
}

void NRDataMsgRecord::setContent(NROptString value) {
  // A list not yet made is built from the old content before that is replaced. Otherwise it would
  // come from the new text, also for copies that share the lexed text and still hold the old
  // content. The elements stay those of the old text until new ones are set.
  if (lexedText_ && !lexedText_->ready()) lexedText_->elements(content_);
  content_ = std::move(value);
}

const NRList<std::shared_ptr<NRElement>>& NRDataMsgRecord::elementArray() const {
  // The method returns a reference, so without lexed text it hands out a lasting empty value, not
  // a temporary.
  return lexedText_ ? lexedText_->elements(content_) : nrEmptyValue<NRList<std::shared_ptr<NRElement>>>();
}

void NRDataMsgRecord::setElementArray(NRList<std::shared_ptr<NRElement>> value) {
  // An absent list drops the lexed text altogether, while a present but empty list is held as a
  // list.
  lexedText_ = value ? NRLexedText::holding(std::move(value)) : nullptr;
}

void NRDataMsgRecord::setLexedText(std::shared_ptr<const NRLexedText> lexed) { lexedText_ = std::move(lexed); }

bool NRDataMsgRecord::hasPendingElements() const { return lexedText_ && !lexedText_->ready(); }

// Makes a shallow copy: accounts, attachments, the referenced record and the lexed text are shared
// with the original. Sharing a pending lexed text means the list is made once for both, which
// works because their contents are equal here. A field added to the record needs its own line
// below, or the copy keeps the default value.
std::shared_ptr<NRDataMsgRecord> NRDataMsgRecord::copy() const {
  auto c = std::make_shared<NRDataMsgRecord>();
  c->msgId_ = msgId_;
  c->wqId_ = wqId_;
  c->time_ = time_;
  c->account_ = account_;
  c->parentAccount_ = parentAccount_;
  c->rootAccount_ = rootAccount_;
  c->status_ = status_;
  c->type_ = type_;
  c->msgType_ = msgType_;
  c->contentType_ = contentType_;
  c->wqType_ = wqType_;
  c->source_ = source_;
  c->extSource_ = extSource_;
  c->accessLevel_ = accessLevel_;
  c->forwardTimes_ = forwardTimes_;
  c->content_ = content_;
  c->imageUrl_ = imageUrl_;
  c->setVideoUrl(videoUrl());
  c->setVideo(video());
  c->setAudio(audio());
  c->setGpsInfo(gpsInfo());
  c->picInf_ = picInf_;
  c->showTime_ = showTime_;
  c->setShowTimeforDetailContent(showTimeforDetailContent());
  c->showSource_ = showSource_;
  c->lexedText_ = lexedText_;
  c->refMsgRecord_ = refMsgRecord_;
  c->isForged_ = isForged_;
  c->subCntType_ = subCntType_;
  c->shareInfo_ = shareInfo_;
  return c;
}

// Prints only the id, the forward count and the picture. The referenced message is written out
// here and not through its own description(), so the text stops after one level of reference.
std::string NRDataMsgRecord::description() const {
  using nr_describe::record;
  std::string s = refMsgRecord_ ? "message with referenced message:\n" : "message:\n";
  s += "msgId:" + std::to_string(msgId_) + "\nforwardTimes:" + std::to_string(forwardTimes_) +
       "\npicInf:" + record(picInf_) + "\n";
  if (refMsgRecord_) {
    s += "referenced message:\nmsgId:" + std::to_string(refMsgRecord_->msgId_) +
         "\nforwardTimes:" + std::to_string(refMsgRecord_->forwardTimes_) +
         "\npicInf:" + record(refMsgRecord_->picInf_) + "\n";
  }
  return s;
}
