// SPDX-License-Identifier: MIT
#pragma once
// Console text in text mode: every "\n" a program writes reaches the
// terminal (or the file stdout is redirected to) as CR LF.

#include <string>
#include <string_view>

namespace platform {

// "\n" -> "\r\n"; other bytes unchanged.
std::string toTextMode(std::string_view text);

// Writes text to stdout in text mode and flushes, so that what a program
// has printed is on the screen before it computes or waits for input.
void consoleWrite(std::string_view text);

// printf-style formatting (C locale number formatting) then consoleWrite.
// Only programs' fixed format texts go here; user data is passed as "%s"
// arguments, never as the format.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes bytes to stdout exactly as given (no translation), flushed.
// A write that fails (the reader of a pipe has gone, a full device) does
// not stop the program: the first failure is remembered, and when the
// program ends normally one line on stderr says that console output failed
// and why.
void consoleWriteRaw(std::string_view bytes);

// Whether any console write has failed so far.
bool consoleFailed();

// Writes text to stderr in text mode. Writes to the system's descriptor
// (handle) directly, without buffering or allocation, so it may be called
// from a signal handler (on Windows, a console control handler).
void errorWrite(const char* text);

// Same as errorWrite for stdout: text mode ("\n" becomes CR LF) and
// async-signal-safe. It writes to the descriptor past stdio, which is safe
// because consoleWrite leaves nothing in stdio's buffer.
void consoleWriteFromSignal(const char* text);

// Whether stdout is a terminal (not a pipe or a file).
bool stdoutIsTerminal();

// printf-style formatting into a std::string (C locale).
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform

namespace platform {

// Runs at program start. POSIX: opens /dev/null on any of the standard
// descriptors 0, 1 and 2 that is closed, so that a file the program opens
// later (a results file) can never become its stdin, stdout or stderr.
// Windows: puts the C runtime's stdin, stdout and stderr in binary mode, so
// that the CR LF the programs write stays CR LF (text mode would make it
// CR CR LF) and input reaches the line reader as typed.
void ensureStandardDescriptors();

// Runs at program start: a console write to a pipe whose reader has gone
// fails like any other write error instead of ending the program (POSIX:
// SIGPIPE is ignored; Windows reports it as a write error anyway).
void keepRunningWhenConsoleFails();

}  // namespace platform
