#pragma once
// Names written into the crash report, usable from a signal handler.

#include <cstddef>

namespace bugreport {

// "SIGSEGV,SEGV_MAPERR": the signal's name and the code's name for the
// signal numbers and codes of this platform; either in decimal when it has
// no name. Always NUL-terminated (cut to `size`).
void formatExceptionCode(int signal, int code, char* out, std::size_t size);
// The architecture of an ELF machine number, at most size - 1 characters.
// "crash_YYYY_MM_DD_hh_mm_ss.log" for a local time.
void formatReportFileName(int year, int month, int day, int hour, int minute, int second, char* out,
                          std::size_t size);
// The architecture of an ELF machine number, at most size - 1 characters.
void copyArchName(unsigned machine, char* out, std::size_t size);

}  // namespace bugreport
