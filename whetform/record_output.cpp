// SPDX-License-Identifier: MIT
#include "whetform/record_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/console.h"

namespace whetform {

namespace {

constexpr int kSignificantDigits = 7;

// A finite single as an exact decimal: value = digits x 10^exponent, the
// digits without leading zeros (empty for zero). Every single is a whole
// number times a power of two, so its decimal expansion is finite; it is
// computed exactly, digit by digit, because the field editing rounds on
// these digits and a tie must be seen as a tie.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

ExactDecimal exactDecimal(std::uint32_t magnitudeBits) {
  const std::uint32_t fraction = magnitudeBits & 0x7FFFFFu;
  const int biased = int(magnitudeBits >> 23);
  std::uint32_t significand = biased == 0 ? fraction : (fraction | 0x800000u);
  const int power = biased == 0 ? -149 : biased - 150;
  ExactDecimal result;
  if (significand == 0) return result;

  std::vector<std::uint8_t> little;  // decimal digits, least significant first
  for (; significand != 0; significand /= 10) little.push_back(std::uint8_t(significand % 10));
  auto multiplyBy = [&little](int factor) {
    int carry = 0;
    for (std::uint8_t& digit : little) {
      const int v = digit * factor + carry;
      digit = std::uint8_t(v % 10);
      carry = v / 10;
    }
    for (; carry != 0; carry /= 10) little.push_back(std::uint8_t(carry % 10));
  };
  // m x 2^-k = (m x 5^k) x 10^-k.
  for (int i = 0; i < power; ++i) multiplyBy(2);
  for (int i = 0; i < -power; ++i) multiplyBy(5);
  result.exponent = power < 0 ? power : 0;
  for (auto it = little.rbegin(); it != little.rend(); ++it) result.digits += char('0' + *it);
  return result;
}

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string fitField(const std::string& text, int w) {
  if (int(text.size()) > w) return std::string(std::size_t(w), '*');
  return std::string(std::size_t(w) - text.size(), ' ') + text;
}

}  // namespace

std::string editF(float value, int w, int d) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  // Infinities and NaNs have no digits to show.
  if ((magnitude >> 23) == 0xFF) return std::string(std::size_t(w), '*');

  // The rounded value is kept x 10^place: place is the d-th decimal, or the
  // 7th significant digit if that lies further left.
  const ExactDecimal exact = exactDecimal(magnitude);
  std::string kept;
  int place = -d;
  if (!exact.digits.empty()) {
    const int leading = int(exact.digits.size()) - 1 + exact.exponent;
    place = std::max(-d, leading - (kSignificantDigits - 1));
    const int keptCount = leading - place + 1;
    const int available = int(exact.digits.size());
    if (keptCount > 0) {
      kept = exact.digits.substr(0, std::size_t(std::min(keptCount, available)));
      if (keptCount > available) kept.append(std::size_t(keptCount - available), '0');
    }
    // To nearest, ties away from zero: the first digit dropped decides. (A
    // value whose leading digit lies below the place dropped is under half
    // a unit of it.)
    if (keptCount >= 0 && keptCount < available && exact.digits[std::size_t(keptCount)] >= '5') {
      if (kept.empty()) kept = "0";
      incrementDigits(kept);
    }
    if (kept.find_first_not_of('0') == std::string::npos) kept.clear();
  }

  // In units of the d-th decimal: the places below the 7th significant
  // digit are zeros.
  std::string units = kept.empty() ? std::string() : kept + std::string(std::size_t(place + d), '0');
  std::string integerPart, fractionPart;
  if (int(units.size()) > d) {
    integerPart = units.substr(0, units.size() - std::size_t(d));
    fractionPart = units.substr(units.size() - std::size_t(d));
  } else {
    fractionPart = std::string(std::size_t(d) - units.size(), '0') + units;
  }
  // A lone zero only where the field would otherwise show no digit at all.
  if (integerPart.empty() && d == 0) integerPart = "0";
  // A minus sign for every value below zero (not for a zero of either sign).
  const bool negative = value < 0;
  return fitField((negative ? "-" : "") + integerPart + "." + fractionPart, w);
}

std::string editI(std::int32_t value, int w) { return fitField(std::to_string(value), w); }

std::string editText(std::string_view text, int w) {
  std::string out(text.substr(0, std::size_t(w)));
  out.resize(std::size_t(w), ' ');
  return out;
}

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

void RecordConsole::compose(std::string& out, std::string_view record) {
  // An empty record advances as a blank control character would.
  const char control = record.empty() ? ' ' : record[0];
  switch (control) {
    case '0': out += lineOpen_ ? "\r\n\r\n" : "\r\n"; break;
    case '1': out += "\r\n\f\b \r"; break;
    case '+': out += "\r"; break;
    default:
      if (lineOpen_) out += "\r\n";
      break;
  }
  if (!record.empty()) out.append(record.substr(1));
  lineOpen_ = true;
}

void RecordConsole::write(std::initializer_list<std::string> records) {
  std::string out;
  for (const std::string& record : records) compose(out, record);
  sink_(out);
}

void RecordConsole::writePrompt(const std::string& record) {
  // Written as any record; the difference is that the read which follows
  // writes no line end of its own before it.
  std::string out;
  compose(out, record);
  sink_(out);
}

void RecordConsole::stop() {
  std::string out = lineOpen_ ? "\r\n" : "";
  out += "Stop - Program terminated.\r\n";
  lineOpen_ = false;
  sink_(out);
}

RecordConsole console([](std::string_view bytes) { platform::consoleWriteRaw(bytes); });

void addFileRecords(std::string& out, std::initializer_list<std::string> records) {
  for (const std::string& record : records) {
    out += record;
    out += '\n';
  }
}

}  // namespace whetform
