#pragma once
// The low-level crash capture unit. InstallBugReport gathers the facts of the
// process once and installs handlers for the fatal signals (SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGSEGV, SIGTRAP, on an alternate stack) and a C++
// terminate handler. When the process dies, a plain-text report is written
// into the temporary folder as "crash_YYYY_MM_DD_hh_mm_ss.log"; nothing is
// sent at that moment.
//
// The signal handler allocates nothing and uses no stdio: every text, buffer
// and the folder are prepared at install time, the report is written with
// write(2), and after writing the handlers go back to their defaults and the
// signal is raised again, so the process ends as it would have without us
// and writes at most one report.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Installs the handlers (the process facts are gathered on every call; the
// alternate stack is made only once).
void InstallBugReport();
// Replace the attached-logs or custom-info text of the report by a copy of
// `text` (null: the empty text).
void SetAttachedLogs(const char* text);
void SetCustomInfo(const char* text);

namespace bugreport {

// The report file name for a local time: "crash_2012_03_05_14_07_09.log".
std::string reportFileName(const std::tm& local);
// The "Exception Code" value: the signal's conventional name and the code's
// name, or either in decimal when it has none ("SIGSEGV,SEGV_MAPERR").
std::string exceptionCodeText(int signal, int code);
// The architecture name of an ELF machine number ("x86_64", "arm64", ...).
std::string cpuArchName(unsigned machine);
// How many times the handlers were installed.
unsigned installCount();

}  // namespace bugreport
