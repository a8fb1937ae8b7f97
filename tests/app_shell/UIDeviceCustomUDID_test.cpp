/*
 * Checks that the device id is made once, kept in the secret store and made anew only if the store
 * has none or an empty one. The first test goes through the shared store and resets it to imitate
 * a restart; the others pass a store of their own, in a directory cleared beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app_shell/UIDeviceCustomUDID.h"
#include "pf/core/SecretStore.h"

namespace {

namespace fs = std::filesystem;

TEST(DeviceIdTest, MadeOnceAndKeptAcrossStarts) {
  auto store = pf::core::SecretStore::shared();
  // An id left by an earlier run would hide whether a new one is made.
  store->remove(UIDeviceCustomUDID::kService, UIDeviceCustomUDID::kAccount);

  const std::string id = UIDeviceCustomUDID::udidWithinKeychain();
  // This is the form of a random (version 4) UUID in capitals.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << id;
  // The account is spelled out here, so changing the constant, which would lose ids already
  // stored, fails the test.
  EXPECT_EQ(store->stringFor(UIDeviceCustomUDID::kService, "udid3"), id);
  EXPECT_EQ(UIDeviceCustomUDID::udidWithinKeychain(), id);

  // A new process reads the same file.
  pf::core::SecretStore::resetShared();
  EXPECT_EQ(UIDeviceCustomUDID::udidWithinKeychain(), id);

  // Only when the store holds none is a new one made.
  pf::core::SecretStore::shared()->remove(UIDeviceCustomUDID::kService, UIDeviceCustomUDID::kAccount);
  const std::string fresh = UIDeviceCustomUDID::udidWithinKeychain();
  EXPECT_NE(fresh, id);
  EXPECT_EQ(fresh.size(), 36u);
}

TEST(DeviceIdTest, StoredValueIsReturnedAsItIsAndAnEmptyOneIsReplaced) {
  const fs::path dir = fs::current_path() / "udid-store";
  fs::remove_all(dir);
  pf::core::SecretStore store((dir / "secrets.plist").string());
  // This is no UUID, which shows that stored values are not checked for form.
  store.setString(UIDeviceCustomUDID::kService, UIDeviceCustomUDID::kAccount, "1234-KEPT");
  EXPECT_EQ(UIDeviceCustomUDID::udidWithinKeychain(store), "1234-KEPT");
  store.setString(UIDeviceCustomUDID::kService, UIDeviceCustomUDID::kAccount, "");
  const std::string made = UIDeviceCustomUDID::udidWithinKeychain(store);
  EXPECT_EQ(made.size(), 36u);
  EXPECT_EQ(store.stringFor(UIDeviceCustomUDID::kService, UIDeviceCustomUDID::kAccount), made);
}

TEST(DeviceIdTest, FailureToStoreStillGivesAnId) {
  const fs::path dir = fs::current_path() / "udid-blocked";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A regular file stands where the store needs a directory, so writing must fail.
  std::ofstream(dir / "file") << "x";
  pf::core::SecretStore store((dir / "file" / "secrets.plist").string());  // cannot be written
  const std::string a = UIDeviceCustomUDID::udidWithinKeychain(store);
  EXPECT_EQ(a.size(), 36u);
  EXPECT_FALSE(fs::exists(dir / "file" / "secrets.plist"));
}

}  // namespace
