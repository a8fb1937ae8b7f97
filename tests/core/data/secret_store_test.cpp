#include "pf/core/SecretStore.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "TempDir.h"
#include "no_room.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Paths.h"
#include "pf/core/UserDefaults.h"

using namespace pf::core;

namespace {

unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Makes files as permissive as the process allows, to show the store does not lean on the umask.
class OpenUmask {
 public:
  OpenUmask() : old_(::umask(0)) {}
  ~OpenUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

TEST(SecretStore, KeepsItemsByServiceAndAccount) {
  TempDir dir;
  const std::string path = dir / "secrets.plist";
  {
    SecretStore s(path);
    EXPECT_EQ(s.stringFor("svc", "udid3"), std::nullopt);
    EXPECT_EQ(s.setString("svc", "udid3", "0F1E2D3C-AAAA-4BBB-8CCC-DDDDEEEEFFFF"), SecretStore::kOk);
    EXPECT_EQ(s.set("old.service", "4294967295", Bytes{0, 0xFF, 0x10}), SecretStore::kOk);
    EXPECT_EQ(s.setString("svc", "other", ""), SecretStore::kOk);
    EXPECT_EQ(s.setString("svc", "udid3", "replaced"), SecretStore::kOk);
  }
  SecretStore s(path);
  EXPECT_EQ(s.stringFor("svc", "udid3"), "replaced");
  EXPECT_EQ(s.dataFor("old.service", "4294967295"), (Bytes{0, 0xFF, 0x10}));
  EXPECT_EQ(s.stringFor("svc", "other"), std::string());  // present and empty
  EXPECT_EQ(s.stringFor("old.service", "udid3"), std::nullopt);

  EXPECT_EQ(s.remove("svc", "udid3"), SecretStore::kOk);
  EXPECT_EQ(s.remove("svc", "udid3"), SecretStore::kNotFound);
  EXPECT_EQ(s.remove("nobody", "nothing"), SecretStore::kNotFound);
  EXPECT_EQ(SecretStore(path).stringFor("svc", "udid3"), std::nullopt);
  EXPECT_EQ(SecretStore(path).stringFor("svc", "other"), std::string());

  EXPECT_EQ(s.setString("", "a", "x"), SecretStore::kBadParameter);
  EXPECT_EQ(s.setString("a", "", "x"), SecretStore::kBadParameter);
  EXPECT_EQ(s.setString("a", "\xFF", "x"), SecretStore::kBadParameter);
}

TEST(SecretStore, FileStaysOwnerOnly) {
  OpenUmask open;
  TempDir dir;
  const std::string path = dir / "secrets.plist";
  SecretStore s(path);
  ASSERT_EQ(s.setString("svc", "a", "one"), SecretStore::kOk);
  EXPECT_EQ(modeOf(path), 0600u);
  ASSERT_EQ(s.setString("svc", "b", "two"), SecretStore::kOk);  // an atomic rewrite
  EXPECT_EQ(modeOf(path), 0600u);
  ASSERT_EQ(s.remove("svc", "a"), SecretStore::kOk);
  EXPECT_EQ(modeOf(path), 0600u);

  // A file left readable by others is narrowed when the store opens it.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(SecretStore(path).stringFor("svc", "b"), "two");
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST(SecretStore, FailedWriteChangesNothing) {
  TempDir dir;
  SecretStore s(dir / "gone/deeper/secrets.plist");  // a folder that cannot be made in one step
  EXPECT_EQ(s.setString("svc", "a", "x"), SecretStore::kIoError);
  EXPECT_EQ(s.stringFor("svc", "a"), std::nullopt);
}

TEST(SecretStore, ValuesNeverReachTheDefaultsFile) {
  OpenUmask open;
  TempDir dir;
  Paths::setHome(dir.path());
  UserDefaults::resetStandardUserDefaults();
  SecretStore::resetShared();

  const std::string secret = "pa55-w0rd-\xE5\xAF\x86\xE7\xA0\x81";
  auto store = SecretStore::shared();
  ASSERT_EQ(store->setString("local.microblog.pad", "udid3", secret), SecretStore::kOk);
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value("10001"), "currLoginUser");
  ASSERT_TRUE(defaults->synchronize());

  EXPECT_NE(store->path(), defaults->path());
  EXPECT_EQ(modeOf(store->path()), 0600u);
  EXPECT_EQ(modeOf(dir.path() + "/Library/Secrets"), 0700u);
  auto defaultsText = readWholeFile(defaults->path());
  ASSERT_TRUE(defaultsText);
  EXPECT_NE(defaultsText->find("currLoginUser"), std::string::npos);
  EXPECT_EQ(defaultsText->find("pa55"), std::string::npos);
  EXPECT_EQ(defaultsText->find("cGE1NS"), std::string::npos);  // nor in base64
  EXPECT_EQ(defaultsText->find("udid3"), std::string::npos);

  defaults.reset();
  store.reset();
  UserDefaults::resetStandardUserDefaults();
  SecretStore::resetShared();
  Paths::setHome(std::nullopt);
}

// Each change tells the reason of its own write: a full disk stays the
// answer of the change it refused though another thread's write succeeds
// before the caller looks, and a change that was written says no reason.
TEST(SecretStore, EachChangeTellsTheReasonOfItsOwnWrite) {
  for (const bool removal : {false, true}) {
    SCOPED_TRACE(removal ? "remove" : "set");
    TempDir dir;
    SecretStore s(dir / "secrets.plist");
    int error = -1;
    ASSERT_EQ(s.setString("svc", "ticket", "T-1", &error), SecretStore::kOk);
    EXPECT_EQ(error, 0);
    int refused = 0;
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      EXPECT_EQ(removal ? s.remove("svc", "ticket", &refused) : s.setString("svc", "ticket", "T-2", &refused),
                SecretStore::kIoError);
      full.makeRoom();
      int other = -1;
      std::thread([&] { EXPECT_EQ(s.setString("svc", "device", "D-1", &other), SecretStore::kOk); }).join();
      EXPECT_EQ(other, 0);
    }
    EXPECT_TRUE(isNoRoomError(refused)) << refused;
    EXPECT_EQ(s.stringFor("svc", "ticket"), "T-1");  // the refused change is not held as kept
    EXPECT_EQ(SecretStore(dir / "secrets.plist").stringFor("svc", "device"), "D-1");
    // Calls that write nothing say no reason.
    EXPECT_EQ(s.remove("svc", "nobody", &error), SecretStore::kNotFound);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(s.setString("", "x", "y", &error), SecretStore::kBadParameter);
    EXPECT_EQ(error, 0);
  }
}
