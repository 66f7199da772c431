// SPDX-License-Identifier: MIT
#pragma once
// Small text helpers shared by the parser and the output formats: number
// formatting that never depends on the locale, and making file contents
// safe to show (answers typed on old machines may hold any byte).

#include <cstddef>
#include <string>
#include <string_view>

namespace results {

// value with a fixed number of decimals and "." as decimal point,
// whatever the process locale (std::to_chars is locale-independent).
std::string fixedText(double value, int decimals);

// Text fit to show on a terminal, in an SVG or in a message: valid UTF-8
// is kept, every byte that is not part of a valid UTF-8 sequence and every
// control character (C0, DEL, C1), non-character, bidirectional control
// and line separator becomes `replacement`; a tab becomes a space. An answer can thus never move a terminal's cursor, reorder
// what is shown around it or break an XML document.
std::string displayText(std::string_view text, std::string_view replacement);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD; everything else, control characters included, kept.
std::string validUtf8(std::string_view text);

// The number of code points of a valid UTF-8 text (its width on a terminal
// for the Latin, Greek and Cyrillic scripts the answers are written in).
std::size_t displayWidth(std::string_view utf8);

// At most maxWidth code points of a valid UTF-8 text; a longer text is cut
// and ends with `ellipsis`, which counts in the width.
std::string truncateText(std::string_view utf8, std::size_t maxWidth, std::string_view ellipsis);

// The same, cut at the start: the text keeps its end ("...a/Whets.txt:33").
std::string truncateTextStart(std::string_view utf8, std::size_t maxWidth, std::string_view ellipsis);

// &, <, >, " and ' as XML character references.
std::string xmlEscape(std::string_view text);

// One line on standard error, "benchresults: " and the message made safe
// to show (it may quote a file's bytes).
void complain(const std::string& message);

}  // namespace results
