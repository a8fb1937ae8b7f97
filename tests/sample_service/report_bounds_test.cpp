// What is reported a day is bounded by whoever reports: a signed-in
// account's reports by the account, reports without a session by their
// address, so that one account uses up neither another account's reports
// at the same address nor the address's (the program over HTTP).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ServiceProgramTest.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

class ReportBoundsTest : public ServiceProgramTest {
 protected:
  ReportBoundsTest() : ServiceProgramTest("reports-") {}

  Answer inform(const std::string& sid, std::size_t bytes) const {
    return send("informSomething", CommandAttrs().set("informText", qor::Bytes(bytes, 'r')).set("type", std::int8_t{2}), sid);
  }
  Answer log(const std::string& sid) const { return send("uploadUserLog", CommandAttrs().set("data", std::string(2048, 'l')), sid); }
};

std::string reason(const Answer& a) { return a.body ? a.body->string("errorstring").value_or("") : "no body"; }

// Three reports a day for each reporter: one account's reported texts stop
// at three (and at the bytes of sixteen of the largest), and another account
// at the same address, and reports without a session from it, still have
// theirs (before: the first account's reports used up the address's, and
// the others were refused "今日举报或报告过多").
TEST_F(ReportBoundsTest, OneAccountUsesUpNoOtherReportersDay) {
  restartWith({"--address-reports-per-day", "3"});
  const std::string first = signIn("chenmo");
  const std::string second = signIn("linxi");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(inform(first, 1000).ret(), 0) << i;
  const Answer past = inform(first, 1000);
  EXPECT_EQ(past.ret(), -413);
  EXPECT_NE(reason(past).find("每个帐号每天"), std::string::npos) << reason(past);
  EXPECT_EQ(log(first).ret(), 0) << "reports of another kind count apart";

  const Answer theirs = inform(second, 1000);
  EXPECT_EQ(theirs.ret(), 0) << reason(theirs);
  for (int i = 0; i < 3; ++i) {
    const Answer a = log(std::string());
    EXPECT_EQ(a.ret(), 0) << i << " " << reason(a);
  }
  const Answer pastAddress = log(std::string());
  EXPECT_EQ(pastAddress.ret(), -413);
  EXPECT_NE(reason(pastAddress).find("每个地址每天"), std::string::npos) << reason(pastAddress);
  // The bytes of a day too: sixteen of the largest reported texts (64 KiB).
  restartWith({"--address-reports-per-day", "64"});
  const std::string third = signIn("haifeng");
  ASSERT_FALSE(third.empty());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inform(third, 64 * 1024).ret(), 0) << i;
  EXPECT_EQ(inform(third, 64 * 1024).ret(), -413);
  EXPECT_EQ(inform(signIn("aqiang"), 64 * 1024).ret(), 0);
}

}  // namespace
}  // namespace sample_test
