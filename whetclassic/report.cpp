// SPDX-License-Identifier: MIT
#include "whetclassic/report.h"

#include <cmath>
#include <cstdio>

#include "platform/console.h"

namespace whetclassic {

namespace {
// The magnitude rounded to d decimals, halves away from zero. The digits
// come from the exact binary value (glibc prints it exactly), so the
// rounding is decided on the true value, not on a pre-rounded one.
std::string roundedMagnitude(double magnitude, int decimals) {
  // Room for the longest finite double: 309 digits, the point, 80 decimals and the terminator make
  // 391 characters.
  char exact[512];
  std::snprintf(exact, sizeof exact, "%.80f", magnitude);
  std::string digits(exact);
  const std::size_t point = digits.find('.');
  // Dropping the point lets a carry run through all digits as one string: 9.996 to 2 decimals
  // keeps "999", and the next digit, 6, rounds it up.
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, decimals);
  const bool roundUp = digits[point + 1 + decimals] >= '5';
  if (roundUp) {
    int i = int(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    // The digits were all nines and are now all zeros, so a leading 1 is added: "999" becomes
    // "1000", printed as 10.00.
    if (i < 0) kept.insert(kept.begin(), '1');
    else ++kept[i];
  }
  // Measured after the carry, which may have lengthened the whole part by a digit.
  const std::size_t whole = kept.size() - decimals;
  std::string out = kept.substr(0, whole);
  if (decimals > 0) out += "." + kept.substr(whole);
  return out;
}

// The sign comes from the unrounded value, so -0.001 to 2 decimals gives "-0.00".
std::string numberText(double value, int decimals) {
  std::string text = roundedMagnitude(std::fabs(value), decimals);
  return value < 0 ? "-" + text : text;
}
}  // namespace

std::string fixedField(double value, int width, int decimals) {
  // Must come first: the text of an infinity or NaN has no point for roundedMagnitude to split at.
  if (!std::isfinite(value)) return std::string(width, '*');
  const std::string text = numberText(value, decimals);
  if (int(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

std::string speedField(float SPEED) {
  const std::string field = fixedField(SPEED, 9, 5);
  // A finite value yields asterisks only when too wide: 1234.5 needs 10 characters, so it is
  // formatted again without a width.
  if (field[0] != '*' || !std::isfinite(SPEED)) return field;
  return numberText(SPEED, 5);
}

std::string recordText(std::string_view record) {
  // substr(1) would throw on an empty record.
  if (record.empty()) return "\n";
  return "\n" + std::string(record.substr(1));
}

// Both branches put 24 characters between label and seconds (10 + 14, or 12 + 10 + 2), so the
// seconds line up under the heading whichever column holds the rate.
std::string moduleRecord(const ReportLine& line, float rate, float seconds) {
  std::string record = std::string(8, ' ') + line.label;
  if (line.definition.ratedInMflops)
    record += fixedField(rate, 10, 4) + std::string(14, ' ') + fixedField(seconds, 10, 6);
  else
    record += std::string(12, ' ') + fixedField(rate, 10, 4) + "  " + fixedField(seconds, 10, 6);
  return record;
}

std::string speedRecord(float SPEED) {
  return "       SPEED = " + speedField(SPEED) + " MILLION WHETSTONE INSTRUCTIONS PER SECOND";
}

void writeRecord(std::string_view record) {
  platform::consoleWriteFromSignal(recordText(record).c_str());
}

void writeTitle() {
  writeRecord("");
  writeRecord("");
  writeRecord("        SINGLE PRECISION FORTRAN WHETSTONE BENCHMARK PC VERSION");
  writeRecord("");
  writeRecord("           Running time should normally be about 3 minutes.");
  writeRecord("");
  writeRecord("");
}

void writeHeading() {
  writeRecord("        LOOP CONTENT            "
              "    MFLOPS  "
              "     MOPS   "
              "TOTAL SECS");
  writeRecord("");
}

void writeModuleLine(const ReportLine& line, float rate, float seconds) {
  writeRecord(moduleRecord(line, rate, seconds));
}

void writeSpeed(float SPEED) {
  writeRecord("");
  writeRecord(speedRecord(SPEED));
  writeRecord("");
  writeRecord("");
}

void writeEnd() {
  platform::errorWrite("\nExecution terminated : 0\n");
  platform::consoleWriteFromSignal("\n");
}

// Passes literals straight to the platform calls; writeRecord builds strings, which may allocate,
// and a signal handler must not do that.
void writeBreakFromSignal() {
  platform::errorWrite("\nExecution terminated because of CTRL-BREAK\n");
  platform::consoleWriteFromSignal("\n");
}

}  // namespace whetclassic
