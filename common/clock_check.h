// SPDX-License-Identifier: MIT
#pragma once
// Checks on the clock that times a benchmark run, from outside the timed
// intervals: a clock that stands still or crawls (the processor time shows
// that the run took far longer than the clock says), one that runs
// backwards through a calibration, and a run whose clock went on while the
// program was stopped, changed its UTC offset, or went back.

namespace common {

// The exit status of a run whose clock did not keep time.
constexpr int kStalledClockStatus = 3;

// Seconds of processor time beyond the clock's total that show a clock not
// keeping time. A clock's total for a stretch of work can fall short of its
// real duration only by the clock's resolution, and a single-threaded
// program never uses more processor time than real time.
constexpr double kHundredthsClockAllowance = 0.25;
// For a clock of whole seconds: a stretch of under a second may show 0.
constexpr double kWholeSecondsClockAllowance = 1.25;

// whetcal's and whetform's calibration goes on while a step's module times
// add up to no more than this.
constexpr double kWhetstoneCalibrationTarget = 2.0;

// What a check found the clock doing.
enum class ClockFault {
  kNone,
  kStands,    // it stands still or crawls
  kGoesBack,  // it runs backwards
};

// Whether a stretch of work that the clock timed at clockSeconds, and that
// used processorSeconds, shows a clock that does not advance. A negative
// total (midnight, or a clock set back, inside the stretch) is no evidence
// of that.
bool clockStalled(double clockSeconds, double processorSeconds, double allowance);

// A calibration goes on while a step's clock total stays at or below the
// program's target, and each step does more work than the last. A step
// that used more processor time than the target (and the clock's
// allowance) while its clock total stayed at or below it, negative totals
// included, shows a clock that does not keep time: kGoesBack for a
// negative total, kStands otherwise. A real midnight inside a step is none
// of this: the step's processor time is below the target.
ClockFault calibrationStepFault(double clockSeconds, double processorSeconds, double target,
                                double allowance);

// Both checks for a calibration run of whetcal or whetform: its total
// module time timeUsed counts N1 at a tenth of what the clock showed for it
// (N1 runs its statements ten times per counted iteration).
ClockFault calibrationRunFault(double timeUsed, double n1Seconds, double processorSeconds);

// Watches the timed work of a run: begin() before its first clock reading,
// end() after its last. end() prints one warning line on stderr if the
// program was suspended, or the UTC offset of local time changed, in
// between, and one if a clock reading was earlier than the one before it
// (midnight, or a clock set back): the ratings then include that, as
// measured.
class TimedWork {
 public:
  void begin();
  // The run is ended early for the clock's fault, with ratings of 0: one
  // line on stderr says what the clock did. A clock that went back is then
  // not warned about again.
  void stopForClock(ClockFault fault);
  void end();

 private:
  unsigned suspensionsBefore_ = 0;
  bool stoppedForClock_ = false;
};

}  // namespace common
