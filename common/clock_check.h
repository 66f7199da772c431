#pragma once
// Checks on the clock that times a benchmark run, from outside the timed
// intervals: a clock that stands still or crawls (the processor time shows
// that the run took far longer than the clock says), and a run whose clock
// went on while the program was stopped, or changed its UTC offset.

namespace common {

// The exit status of a run whose clock did not advance.
constexpr int kStalledClockStatus = 3;

// Seconds of processor time beyond the clock's total that show a clock not
// keeping time. A clock's total for a stretch of work can fall short of its
// real duration only by the clock's resolution, and a single-threaded
// program never uses more processor time than real time.
constexpr double kHundredthsClockAllowance = 0.25;
// For a clock of whole seconds: a stretch of under a second may show 0.
constexpr double kWholeSecondsClockAllowance = 1.25;

// Whether a stretch of work that the clock timed at clockSeconds, and that
// used processorSeconds, shows a clock that does not advance. A negative
// total (midnight, or a clock set back, inside the stretch) is no evidence
// against the clock.
bool clockStalled(double clockSeconds, double processorSeconds, double allowance);

// The same for a calibration run of whetcal or whetform: its total module
// time timeUsed counts N1 at a tenth of what the clock showed for it (N1
// runs its statements ten times per counted iteration).
bool calibrationRunStalled(double timeUsed, double n1Seconds, double processorSeconds);

// The line on stderr for a run ended early because the clock does not
// advance; its ratings are 0.
void reportStalledClock();

// Watches the timed work of a run: begin() before its first clock reading,
// end() after its last. end() prints one warning line on stderr if the
// program was suspended, or the UTC offset of local time changed, in
// between: the ratings then include that time, as measured.
class TimedWork {
 public:
  void begin();
  void end();

 private:
  unsigned suspensionsBefore_ = 0;
};

}  // namespace common
