// Crash capture end to end: a child process installs it and dies; the report
// it leaves is read back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <string>

#include "CrashTestSupport.h"
#include "foundation/AppRecords.h"
#include "settings_diagnostics/BugReport.h"
#include "settings_diagnostics/NRCrashLogEngine.h"

using crash_test::readText;
using crash_test::reportsIn;
using crash_test::runChild;
using crash_test::testFolder;

namespace {

// Checks crash reports from both ends: child processes are made to die and the text they leave is
// matched, while the naming helpers are called directly with fixed values. A crash test takes a
// fresh home folder, runs the child there, reads the single report under its "tmp" and, in most
// cases, passes the same bytes to the log parser, so that writer and parser are held to one
// format. The parameterised test takes its mode, expected signal and expected code text from this
// struct.
struct CrashCase {
  const char* mode;
  int signal;
  // Goes unescaped into the header's regular expression as well as being compared literally, so it
  // must hold no pattern characters.
  const char* exceptionCode;
};

class CrashCaptureTest : public ::testing::TestWithParam<CrashCase> {};

// Demands exactly one report, so a crash that wrote two files fails too. On any other count it
// returns an empty text, which keeps the index below in range and lets the callers' own checks
// fail.
std::string reportOf(const std::filesystem::path& home) {
  auto reports = reportsIn(home / "tmp");
  EXPECT_EQ(reports.size(), 1u);
  if (reports.size() != 1) return {};
  EXPECT_TRUE(std::regex_match(reports[0].filename().string(),
                               std::regex(R"(crash_\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.log)")))
      << reports[0];
  return readText(reports[0]);
}

TEST_P(CrashCaptureTest, ChildLeavesAReportWithHeaderAndCallStackAndStillDies) {
  const CrashCase& c = GetParam();
  const auto home = testFolder("crash-capture");
  const auto child = runChild(home, {c.mode});
  // A child that could not be spawned leaves status 0, which reads as a normal exit and stops the
  // test here; the signal number on the next line means something only after a death by signal.
  ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status;
  EXPECT_EQ(WTERMSIG(child.status), c.signal);

  const std::string report = reportOf(home);
  const std::string exe = NR_CRASH_CHILD;
  const std::string image = std::filesystem::path(exe).filename().string();
  // The header lines, in order.
  const std::string header = "Hardware Model: [^\\n]+\\n"
                             "Process: [^\\n]+ \\[" + std::to_string(child.pid) + "\\]\\n"
                             "Path: " + exe + "\\n"
                             "Identifier: local\\.microblog\\.pad\\nVersion:  1\\.0\\n"
                             "Code Type: [^\\n]+\\n"
                             "Parent Process: [^\\n]* \\[" + std::to_string(getpid()) + "\\]\\n\\n"
                             "Date/Time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d{4}\\n"
                             "OS Version: [^\\n]+\\n"
                             "Report Version:  104\\n\\n"
                             "Custom Infomations\\n\\n"
                             "Exception Code: " + std::string(c.exceptionCode) + "\\n"
                             "Exception Addr: 0x[0-9a-f]+\\n"
                             "Crashed Thread: 0\\n\\n"
                             "Thread 0 Crashed:\\n";
  // Searched rather than matched whole, because an uncaught exception puts its own lines ahead of
  // "Hardware Model". The process numbers tie the report to this run: the child's own, and this
  // test's as its parent.
  EXPECT_TRUE(std::regex_search(report, std::regex(header))) << report;
  // No line was added, so no attached logs.
  EXPECT_EQ(report.find("Attached Logs:"), std::string::npos);
  // The crashed thread's stack reaches into the program's own code.
  auto record = NRCrashLogEngine::analysisCrashLog(NRBytes(report.begin(), report.end()));
  ASSERT_TRUE(record->callStack());
  EXPECT_NE(*record->callStack(), "unknown");
  // A frame line is an index, the program's file name, two hex addresses and a decimal offset,
  // such as "3 name 0x4012ab 0x401000 + 683".
  EXPECT_TRUE(std::regex_search(*record->callStack(), std::regex("(^|\\n)\\d+ +" + image + " +0x[0-9a-f]+ 0x[0-9a-f]+ \\+ \\d+\\n")))
      << *record->callStack();
  EXPECT_EQ(record->exceptionType(), std::optional<std::string>(c.exceptionCode));
  EXPECT_EQ(record->threadName(), std::optional<std::string>("Crashed Thread: 0"));
  // The registers and the program among the images, with its build id.
  EXPECT_NE(report.find("Thread 0 crashed with"), std::string::npos);
  // One line of the images section names the program (searched line by line:
  // a pattern that spans the section recurses once per line it skips).
  const auto images = report.find("Binary Images:\n");
  ASSERT_NE(images, std::string::npos) << report;
  // The 15 skips "Binary Images:\n" itself, so the first image line can match at the start of the
  // text.
  EXPECT_TRUE(std::regex_search(report.substr(images + 15), std::regex("(^|\\n)[ ]*0x[0-9a-f]+ - +0x[0-9a-f]+ \\+" + image +
                                                                       " [a-z0-9_]+ <[0-9a-f]{16,}> " + exe + "\\n")))
      << report;
}

// The mode doubles as the test's name suffix, so it must be unique and made of letters, digits or
// underscores. It also ends the path testFolder builds, giving each case its own home.
INSTANTIATE_TEST_SUITE_P(Kinds, CrashCaptureTest,
                         ::testing::Values(CrashCase{"null", SIGSEGV, "SIGSEGV,SEGV_MAPERR"},
                                           CrashCase{"abort", SIGABRT, "SIGABRT,-6"},
                                           CrashCase{"exception", SIGTRAP, "SIGTRAP,-6"}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(CrashCapture, UncaughtExceptionReportStartsWithTheExceptionAndGivesItsReason) {
  const auto home = testFolder("crash-capture");
  runChild(home, {"exception"});
  const std::string report = reportOf(home);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check. The reason's line break is kept in the report.
  EXPECT_EQ(report.rfind("Objective-C exception:\nobjc_exception_name: std::runtime_error\n"
                         "objc_exception_reason: disk on fire\nsecond line\n\nHardware Model: ",
                         0),
            0u)
      << report;
  auto record = NRCrashLogEngine::analysisCrashLog(NRBytes(report.begin(), report.end()));
  // Only the first line of the two-line reason comes back from the parser.
  EXPECT_EQ(record->causeBy(), std::optional<std::string>("disk on fire"));
}

TEST(CrashCapture, AttachedLogsHoldTheLastFivePostsAndASecondInstallChangesNothing) {
  const auto home = testFolder("crash-capture");
  // Six posts are one more than the log keeps: note1 must be gone, and the expected text has note2
  // directly after the "Attached Logs:" heading.
  runChild(home, {"null", "--posts", "6", "--custom", "--install-twice"});
  const std::string report = reportOf(home);
  EXPECT_NE(report.find("Custom Infomations\na: y\nb: 2\n\nAttached Logs:\n"
                        "  postNotification Name [note2]\n  postNotification Name [note3]\n"
                        "  postNotification Name [note4]\n  postNotification Name [note5]\n"
                        "  postNotification Name [note6]\n\nException Code: "),
            std::string::npos)
      << report;
  EXPECT_EQ(readText(home / "install_count"), "1");
  auto record = NRCrashLogEngine::analysisCrashLog(NRBytes(report.begin(), report.end()));
  // A plain signal leaves no exception reason in the report, and the parser then answers
  // "unknown".
  EXPECT_EQ(record->causeBy(), std::optional<std::string>("unknown"));
}

TEST(CrashCapture, ReportGoesToStandardOutputWhenTheFolderCannotBeOpened) {
  const auto home = testFolder("crash-capture");
  // The temporary folder's place is taken by a file.
  { std::ofstream(home / "tmp") << "not a folder"; }
  // The captured output lies beside "tmp", not in it, since "tmp" is now a file.
  const auto child = runChild(home, {"abort"}, home / "stdout.txt");
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
  const std::string out = readText(home / "stdout.txt");
  EXPECT_EQ(out.rfind("Hardware Model: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nException Code: SIGABRT,-6\n"), std::string::npos);
  EXPECT_NE(out.find("\nBinary Images:\n"), std::string::npos);
}

TEST(CrashReportNames, FileNameCarriesTheLocalTime) {
  std::tm t{};
  t.tm_year = 2012 - 1900;
  // Months count from 0, so 2 must come out as "03"; the single-digit day, minute and second check
  // the zero padding as well.
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  EXPECT_EQ(bugreport::reportFileName(t), "crash_2012_03_05_14_07_09.log");
}

// A code without a name falls back to its number (SIGSEGV with 7), and so does a signal without
// one (40). Code 0 is named for SIGSEGV but stays "0" for SIGTRAP.
TEST(CrashReportNames, ExceptionCodesByNameOrInDecimal) {
  const struct {
    int signal;
    int code;
    const char* text;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, "SIGSEGV,SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SIGSEGV,SEGV_ACCERR"},
      {SIGSEGV, 7, "SIGSEGV,7"},                    {SIGBUS, BUS_ADRERR, "SIGBUS,BUS_ADRERR"},
      {SIGFPE, FPE_INTDIV, "SIGFPE,FPE_INTDIV"},    {SIGFPE, FPE_FLTSUB, "SIGFPE,FPE_FLTSUB"},
      {SIGILL, ILL_ILLOPC, "SIGILL,ILL_ILLOPC"},    {SIGILL, ILL_BADSTK, "SIGILL,ILL_BADSTK"},
      {SIGTRAP, TRAP_BRKPT, "SIGTRAP,TRAP_BRKPT"},  {SIGTRAP, 0, "SIGTRAP,0"},
      {SIGABRT, SI_TKILL, "SIGABRT,-6"},            {SIGSEGV, 0, "SIGSEGV,SEGV_NOOP"},
      {40, 1, "40,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(bugreport::exceptionCodeText(c.signal, c.code), c.text) << c.signal << "," << c.code;
}

}  // namespace
