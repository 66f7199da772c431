// SPDX-License-Identifier: MIT
#include "results/text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace results {

std::string fixedText(double value, int decimals) {
  // The buffer bounds the decimals too: 1.0 fills it exactly with 398 of them, and one more makes
  // to_chars report an error, answered with "0".
  char buffer[400];  // %.Nf of the largest double needs 309 digits
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  // to_chars writes no terminating zero, so the text's length must come from `end`.
  return std::string(buffer, end);
}

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes there are not a valid, shortest-form encoding of a scalar value.
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  std::uint32_t minimum;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
  } else {
    // Reached by stray continuation bytes (0x80 to 0xBF), by 0xC0 and 0xC1, which could only start
    // overlong forms, and by 0xF5 and above, which would pass U+10FFFF.
    return 0;
  }
  // Must come before the loop, which reads up to length - 1 bytes past the lead.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below the three-byte minimum 0x800; F4 90 80 80 gives 0x110000, past
  // the last code point.
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;  // surrogates
  return length;
}

// Control characters, non-characters, and the invisible characters that
// reorder or break the text around them (bidirectional marks, embeddings,
// overrides and isolates; line and paragraph separators).
bool isControlOrNonCharacter(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF || c == 0x061C ||
         c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string displayText(std::string_view text, std::string_view replacement) {
  bool printable = true;  // the common case: printable ASCII alone
  // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (above 0x7E).
  for (char c : text) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) return std::string(text);
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t codePoint = 0;
    std::size_t length = decodeUtf8(text, i, codePoint);
    if (length == 0) {
      shown += replacement;
      // Only one byte is skipped, so the next is tried as a lead itself: E2 82 41 gives two
      // replacements and then "A".
      ++i;
    } else if (codePoint == '\t') {
      // Tested ahead of the control characters, since a tab is below 0x20 and would become the
      // replacement there.
      shown += ' ';
      ++i;
    } else if (isControlOrNonCharacter(codePoint)) {
      shown += replacement;
      // The whole sequence gives a single replacement, unlike invalid bytes, which give one each.
      i += length;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::string validUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t codePoint = 0;
    // ASCII skips the decoder; codePoint is not used here, only the length.
    std::size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : decodeUtf8(text, i, codePoint);
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      ++i;
    } else {
      valid.append(text.substr(i, length));
      i += length;
    }
  }
  return valid;
}

std::size_t displayWidth(std::string_view utf8) {
  std::size_t width = 0;
  // Counts every byte except continuation bytes (10xxxxxx), thus one per code point.
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

std::string truncateText(std::string_view utf8, std::size_t maxWidth, std::string_view ellipsis) {
  if (displayWidth(utf8) <= maxWidth) return std::string(utf8);
  // The comparison keeps the unsigned subtraction from wrapping when the ellipsis is wider than
  // maxWidth.
  std::size_t keep = maxWidth > displayWidth(ellipsis) ? maxWidth - displayWidth(ellipsis) : 0;
  std::size_t i = 0;
  for (std::size_t seen = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // Stops at the first byte of the code point after the last kept one, so no sequence is
      // split.
      if (seen == keep) break;
      ++seen;
    }
  }
  return std::string(utf8.substr(0, i)) + std::string(ellipsis);
}

std::string truncateTextStart(std::string_view utf8, std::size_t maxWidth, std::string_view ellipsis) {
  std::size_t width = displayWidth(utf8);
  if (width <= maxWidth) return std::string(utf8);
  std::size_t keep = maxWidth > displayWidth(ellipsis) ? maxWidth - displayWidth(ellipsis) : 0;
  // With width 10, maxWidth 8 and "...", keep is 5 and the first 5 code points are dropped.
  std::size_t drop = width - keep, i = 0;
  for (std::size_t seen = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (seen == drop) break;
      ++seen;
    }
  }
  return std::string(ellipsis) + std::string(utf8.substr(i));
}

std::string xmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // Working by bytes is enough: in UTF-8 these five characters never occur inside a longer
    // sequence.
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void complain(const std::string& message) {
  // The newline is added after displayText, which turns any newline within the message into "?",
  // keeping it to one line.
  std::string line = "benchresults: " + displayText(message, "?") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace results
