// The blocking switch, reminder muting and user flag commands against the
// command server, and what the managers tell the pages.

#include "PrefsTestSupport.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::core::Value;

namespace {

// Alice's profile is switched in before each test, so values the managers store land in her
// profile file, where profileFile("Alice") can read them.
class PreferenceCommandsTest : public prefs_test::PrefsTest {
 protected:
  void SetUp() override {
    PrefsTest::SetUp();
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
  }

  // The count is cumulative since the server started, so a test sending its third command passes
  // 3. Waiting for the command alone would be too early: the manager changes its state and posts
  // only once the main loop has handled the answer, which is what the second wait turns the loop
  // for.
  template <class Manager>
  void waitUntilAnswered(const std::shared_ptr<Manager>& manager, std::size_t commands) {
    ASSERT_TRUE(server_.waitForCommands(commands));
    ASSERT_TRUE(waitFor([&] { return !manager->hasRunningRequest(); }));
  }
};

// ---- Blocking of reposts without text ----------------------------------------------

TEST_F(PreferenceCommandsTest, ShieldNullReferStoresTheServersStatusAndTellsThePages) {
  struct Case {
    const char* name;
    std::uint8_t type;
    CommandReply reply;
    std::int32_t storedAfter;  // the blocking value afterwards (it starts at 7)
    std::int64_t status;       // told to the pages
    std::int64_t ret;
  };
  // The status is sent as an 8-bit value, while the notification carries it as a number read back
  // with toInt64.
  AnswerPacket on;
  on.body().set("status", std::int8_t{1});
  AnswerPacket refused;
  // ret() sets the service's own result and iRet() that of the envelope around it. Both answers
  // also carry status 1, so the expected status 0 shows that the field is ignored when either
  // result is not zero.
  refused.ret(4).body().set("status", std::int8_t{1});
  AnswerPacket envelopeFailure;
  envelopeFailure.iRet(3).body().set("status", std::int8_t{1});
  // Type and stored value use different scales: asking with type 1 stores 1, asking with type 2
  // stores 0. In the envelope failure the stored 1 is therefore the user's choice and not the
  // answer's status. A transport failure has no result code to pass on, so the pages get status 0
  // together with ret 0.
  const Case cases[] = {
      {"accepted", 1, CommandReply::answer(on), 1, 1, 0},
      {"refused", 1, CommandReply::answer(refused), 7, 0, 4},
      // Not taken by the service: the choice holds here until a send brings it.
      {"envelope failure", 1, CommandReply::answer(envelopeFailure), 1, 0, 3},
      {"transport failure", 2, CommandReply::httpError(500), 0, 0, 0},
  };
  auto profile = YLUserProfileManager::sharedInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 7 is a value no request here stores, so a 7 afterwards means untouched, while 0 or 1 means
    // written.
    profile->setUserProfileValue(7, kYLKD_PAD_KEY_ShieldBlankRelay);
    posted_.clear();
    auto manager = NRShieldNullReferManager::sharedInstance();
    // The server counts commands across all cases, so each round waits for one more than it
    // started with.
    const std::size_t before = server_.commandCount();
    server_.enqueue(c.reply);
    manager->shieldNullReferWithType(c.type);
    waitUntilAnswered(manager, before + 1);
    const auto sent = server_.commands().back();
    EXPECT_EQ(sent.functionName, "shieldNullRefer");
    ASSERT_TRUE(sent.body);
    EXPECT_EQ(sent.body->int8("type"), c.type);
    EXPECT_EQ(profile->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), c.storedAfter);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].name, kNotificationOfShieldNullReferFinishToInformUI);
    EXPECT_TRUE(posted_[0].object.isNull());
    EXPECT_EQ(posted_[0].userInfo[kKeyOfShieldNullReferResultStatus].toInt64(), c.status);
    EXPECT_EQ(posted_[0].userInfo[kKeyOfShieldNullReferResultRet].toInt64(), c.ret);
  }
  // The file holds what the last case left, a 0 written as text.
  EXPECT_EQ(prefs_test::PrefsTest::profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("0"));
}

// ---- Reminder muting ----------------------------------------------------------------

class RecordingPage : public pf::core::Object, public NRShieldRemindManagerDelegate {
 public:
  void shieldRemindManagerDidShieldSuccess() override { ++successes; }
  void shieldRemindManagerDidShieldFailed(std::int32_t ret) override { failures.push_back(ret); }
  int successes = 0;
  // Result codes in the order they were delivered, so a repeated or stray call shows up as an
  // extra element.
  std::vector<std::int32_t> failures;
};

// An answer finds its page through the number from shieldRequestContext() that was handed in with
// the request. Being on the delegate list is needed as well, as the third request shows.
TEST_F(PreferenceCommandsTest, ShieldRemindTellsOnlyTheAskingPage) {
  auto manager = NRShieldRemindManager::sharedInstance();
  auto asking = std::make_shared<RecordingPage>();
  auto other = std::make_shared<RecordingPage>();
  manager->shieldRemindManagerAddDelegate(asking);
  manager->shieldRemindManagerAddDelegate(asking);  // at most once
  manager->shieldRemindManagerAddDelegate(other);
  manager->shieldRemindManagerAddDelegate(nullptr);
  EXPECT_EQ(manager->delegateCount(), 2u);

  server_.enqueue(CommandReply::answer());
  // The id needs more than 32 bits, so narrowing it on the way to the server would change the list
  // compared below.
  manager->shieldRemindManagerShieldRemind(0x1234567890LL, 2, asking->shieldRequestContext());
  waitUntilAnswered(manager, 1);
  const auto sent = server_.commands().back();
  EXPECT_EQ(sent.functionName, "shieldRemind");
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("type"), 2);
  EXPECT_EQ(sent.body->map().at("msgIdList"),
            nrtest::CommandAttrs().set("msgIdList", std::vector<std::int64_t>{0x1234567890LL}).map().at("msgIdList"));
  EXPECT_EQ(asking->successes, 1);
  EXPECT_EQ(other->successes, 0);

  // The service's code 21 reaches the page unchanged as the argument of the failure call.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(21)));
  manager->shieldRemindManagerShieldRemind(7, 1, asking->shieldRequestContext());
  waitUntilAnswered(manager, 2);
  EXPECT_EQ(asking->failures, std::vector<std::int32_t>{21});
  EXPECT_TRUE(other->failures.empty());

  // A page that left the list hears nothing, and a page that went away is dropped.
  manager->shieldRemindManagerRemoveDelegate(asking);
  server_.enqueue(CommandReply::answer());
  manager->shieldRemindManagerShieldRemind(8, 1, asking->shieldRequestContext());
  waitUntilAnswered(manager, 3);
  EXPECT_EQ(asking->successes, 1);
  // The list does not keep pages alive: asking was removed above, and releasing the last reference
  // to other is enough to bring the count to 0.
  other.reset();
  EXPECT_EQ(manager->delegateCount(), 0u);
}

// One manager runs one muting request at a time. The first is held open by a stalled reply, the
// second replaces it, and the cancelled one must report neither success nor failure, even when its
// exchange ends later.
TEST_F(PreferenceCommandsTest, ASecondMutingRequestCancelsTheFirst) {
  auto manager = NRShieldRemindManager::sharedInstance();
  auto first = std::make_shared<RecordingPage>();
  auto second = std::make_shared<RecordingPage>();
  manager->shieldRemindManagerAddDelegate(first);
  manager->shieldRemindManagerAddDelegate(second);

  server_.enqueue(CommandReply::stalled());
  manager->shieldRemindManagerShieldRemind(1, 2, first->shieldRequestContext());
  // The first command has to reach the server before the next reply is queued, so that the stalled
  // reply goes to it and not to the second command.
  ASSERT_TRUE(server_.waitForCommands(1));
  server_.enqueue(CommandReply::answer());
  manager->shieldRemindManagerShieldRemind(2, 2, second->shieldRequestContext());
  // The manager counts as idle here although the first exchange is still open at the server,
  // because a cancelled request is no longer a running one.
  waitUntilAnswered(manager, 2);
  EXPECT_EQ(second->successes, 1);

  // The first exchange now ends (an empty answer, a failure if it were
  // delivered); a later request's answer comes after it.
  server_.release();
  server_.enqueue(CommandReply::answer());
  manager->shieldRemindManagerShieldRemind(3, 2, second->shieldRequestContext());
  waitUntilAnswered(manager, 3);
  EXPECT_EQ(second->successes, 2);
  EXPECT_EQ(first->successes, 0);
  EXPECT_TRUE(first->failures.empty());
}

// Hands out one block of storage again and again, so a page made after
// another has gone lives at the same address.
template <class T>
struct OneSlotAllocator {
  using value_type = T;
  // One block has to hold the page and the reference counts together, since allocate_shared places
  // both in a single allocation. It is aligned for any ordinary type because the type placed in it
  // is chosen by the library.
  alignas(std::max_align_t) static inline unsigned char slot[1024];
  OneSlotAllocator() = default;
  template <class U>
  OneSlotAllocator(const OneSlotAllocator<U>&) {}
  // allocate_shared rebinds the allocator to an internal type, and every instantiation has its own
  // static slot. Naming the unsigned char one makes them all share the same storage. Nothing
  // records whether the slot is in use, so only one allocation may be alive at a time.
  T* allocate(std::size_t n) {
    if (n * sizeof(T) > sizeof(slot)) throw std::bad_alloc();
    return reinterpret_cast<T*>(OneSlotAllocator<unsigned char>::slot);
  }
  // The storage is static, so there is nothing to give back; the next allocate simply reuses it.
  void deallocate(T*, std::size_t) {}
  template <class U>
  bool operator==(const OneSlotAllocator<U>&) const { return true; }
};

// Were requests matched by the page's address, the new page would receive the old page's answer.
// The context number tells the two apart even though their pointers are equal.
TEST_F(PreferenceCommandsTest, APageAtAFreedPagesAddressDoesNotTakeItsAnswer) {
  auto manager = NRShieldRemindManager::sharedInstance();
  auto old = std::allocate_shared<RecordingPage>(OneSlotAllocator<RecordingPage>());
  const void* address = old.get();
  manager->shieldRemindManagerAddDelegate(old);
  server_.enqueue(CommandReply::stalled());
  manager->shieldRemindManagerShieldRemind(11, 2, old->shieldRequestContext());
  ASSERT_TRUE(server_.waitForCommands(1));
  // The request keeps nothing of the page: it leaves and goes, and a new
  // page takes its place.
  EXPECT_EQ(old.use_count(), 1);
  // Leaving the list and dropping the last reference both come before the next allocation, which
  // overwrites the slot that held the old page.
  manager->shieldRemindManagerRemoveDelegate(old);
  old.reset();
  auto next = std::allocate_shared<RecordingPage>(OneSlotAllocator<RecordingPage>());
  // A precondition of the test: with a different address the checks below would prove nothing.
  ASSERT_EQ(static_cast<const void*>(next.get()), address);
  EXPECT_GT(next->shieldRequestContext(), 0);
  manager->shieldRemindManagerAddDelegate(next);
  server_.release();
  waitUntilAnswered(manager, 1);
  EXPECT_EQ(next->successes, 0);
  EXPECT_TRUE(next->failures.empty());
  manager->shieldRemindManagerRemoveDelegate(next);
}

// ---- User flag word -----------------------------------------------------------------

TEST_F(PreferenceCommandsTest, MaskCoversExactlyOneBit) {
  // Bits 0 to 63 give a mask with that single bit; a number outside that range gives 0, so it
  // selects nothing.
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(0), 1);
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(3), 8);
  // No sign-widening: bit 31 is bit 31 alone.
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(31), std::int64_t{0x80000000});
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(40), std::int64_t{1} << 40);
  // Bit 63 is the sign bit, so its mask alone is the smallest 64-bit value.
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(63), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(64), 0);
  EXPECT_EQ(NRUpdateUserFlagManager::maskForBit(-1), 0);

  auto manager = NRUpdateUserFlagManager::sharedInstance();
  // Bit 32 is set as a witness: a mask for bit 31 widened with its sign would cover bits 31 to 63,
  // and clearing bit 31 would then clear bit 32 too.
  manager->setUserFlagManagerSetting(32, true);
  manager->setUserFlagManagerSetting(31, true);
  manager->setUserFlagManagerSetting(31, false);
  EXPECT_EQ(manager->userFlag(), std::int64_t{1} << 32);
  EXPECT_FALSE(manager->hasRunningRequest());  // local changes send nothing
}

// With bits 8 and 2 set the word is 0x104. Bit 8 reads as 0 although it is set, because reading
// stops at bit 7, while the setter accepts it.
TEST_F(PreferenceCommandsTest, GetValueReadsOnlyTheLowEightBits) {
  auto manager = NRUpdateUserFlagManager::sharedInstance();
  manager->setUserFlagManagerSetting(8, true);
  manager->setUserFlagManagerSetting(2, true);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(8), 0);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(2), 1);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(1), 0);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(-1), 0);
}

// Bits 0 and 3 make the word 9. Clearing bit 0 leaves 8, which is sent with mask 1 to name the
// changed bit. The answer 0x108 then replaces the local word, and its extra bit 8 shows that the
// result is the server's and not the local 8.
TEST_F(PreferenceCommandsTest, ChangingABitSendsTheWordAndTheMaskAndTakesTheServersWord) {
  auto manager = NRUpdateUserFlagManager::sharedInstance();
  manager->setUserFlagManagerSetting(0, true);
  manager->setUserFlagManagerSetting(3, true);

  AnswerPacket answer;
  answer.body().set("userFlag", std::int64_t{0x108});
  server_.enqueue(CommandReply::answer(answer));
  manager->updateUserFlagManagerSetting(kUserFlagBitWaterMark, false);
  // Checked before the main loop turns, so this is the local change and not the answer.
  EXPECT_EQ(manager->userFlag(), 8);  // changed at once
  waitUntilAnswered(manager, 1);

  const auto sent = server_.commands().back();
  EXPECT_EQ(sent.functionName, "updateUserFlag");
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("opType"), 1);
  EXPECT_EQ(sent.body->int64("userFlag"), 8);
  EXPECT_EQ(sent.body->int64("userFlagMask"), 1);
  EXPECT_EQ(manager->userFlag(), 0x108);
  EXPECT_EQ(YLUserProfileManager::sharedInstance()->userProfileSwitchValue(), 0x108);
  // The file keeps the word as decimal text: 0x108 is 256 + 8 = 264.
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_UserFlagSwitch], Value("264"));
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, kNotificationForUpdateUserFlagRefreshUI);
  EXPECT_EQ(posted_[0].userInfo[kKeyResultOfUpdateUserFlagRefreshUI], Value(true));
}

// The manager keeps the changed bit, while the profile still holds 0, since only an accepted
// answer is stored there. The refusal carries a word of 0 to show that it is not taken over. In
// the second round the bit is already set, yet a command is sent again.
TEST_F(PreferenceCommandsTest, ARefusedChangeIsAnnouncedAndNotRolledBack) {
  auto manager = NRUpdateUserFlagManager::sharedInstance();
  AnswerPacket refused;
  refused.ret(9).body().set("userFlag", std::int64_t{0});
  for (CommandReply reply : {CommandReply::answer(refused), CommandReply::httpError(503)}) {
    posted_.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(reply);
    manager->updateUserFlagManagerSetting(0, true);
    waitUntilAnswered(manager, before + 1);
    EXPECT_EQ(manager->userFlag(), 1);
    EXPECT_EQ(YLUserProfileManager::sharedInstance()->userProfileSwitchValue(), 0);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].userInfo[kKeyResultOfUpdateUserFlagRefreshUI], Value(false));
  }
}

TEST_F(PreferenceCommandsTest, FetchingTheWordSendsOperationZero) {
  auto manager = NRUpdateUserFlagManager::sharedInstance();
  AnswerPacket answer;
  // 5 sets bits 0 and 2; the local word starts at 0, so the value can only come from the answer.
  answer.body().set("userFlag", std::int64_t{5});
  server_.enqueue(CommandReply::answer(answer));
  manager->updateUserFlagManagerUpdateAll();
  waitUntilAnswered(manager, 1);
  const auto sent = server_.commands().back();
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("opType"), 0);
  // A fetch changes no bit, so the mask may be absent or 0.
  EXPECT_EQ(sent.body->int64("userFlagMask").value_or(0), 0);
  EXPECT_EQ(manager->userFlag(), 5);
}

TEST_F(PreferenceCommandsTest, AfterARestartTheWordComesFromTheProfileFile) {
  // 0x21 sets bits 0 and 5. It must reach Alice's file during this call, because the next line
  // replaces the profile manager that holds it in memory.
  YLUserProfileManager::sharedInstance()->setUserProfileSwitchValue(0x21);
  freshManagers();  // the application starts again
  // The first account switch loads the profile; the flag manager is made after it.
  YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
  // A new flag manager takes its starting word from the loaded profile, without asking the server.
  auto manager = NRUpdateUserFlagManager::sharedInstance();
  EXPECT_EQ(manager->userFlag(), 0x21);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(0), 1);
  EXPECT_EQ(manager->updateUserFlagManagerGetValue(5), 1);
}

}  // namespace
