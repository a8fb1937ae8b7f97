#pragma once
// The marks of a timed start (--timing): the seconds from the start of main
// to each step of the start, printed in the order they were reached as
// "timing <step> <seconds>". The start's own monotonic reading is printed
// too ("timing main-at <seconds>", steady clock), so that a program that
// started this one can tell the time before main (loading and linking), and
// the processor time the process has used so far, all threads and the
// loading before main included ("timing cpu <seconds>"), and that of the
// main thread alone ("timing main-cpu <seconds>").
// Main thread only.

namespace startup_timing {

// Begins the record at `mainStart` (monotonic seconds); marks are kept only
// when `enabled`.
void begin(double mainStart, bool enabled);
void mark(const char* step);
// Prints the marks kept so far and forgets them.
void print();
double monotonicSeconds();

}  // namespace startup_timing
