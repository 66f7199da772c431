// SPDX-License-Identifier: MIT
#pragma once
// What a network server needs of the system besides its HTTP library: the
// address to listen on, a client's address as text, a connection cut from
// outside the thread that serves it, the number of files it may hold open,
// and the signals that stop it. POSIX systems only: nothing serves on
// Windows.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// A socket address to listen on, as the system's sockaddr bytes.
struct ListenAddress {
  std::vector<unsigned char> bytes;
  bool ipv6 = false;
  bool anyAddress = false;  // "::", which also takes IPv4 connections
};

// The address of host (numeric, or a name) and port for listening; false
// with the reason in error when there is none.
bool listenAddress(const std::string& host, int port, ListenAddress& address,
                   std::string& error);

// A socket address (a sockaddr) as numeric text: "127.0.0.1", "::1"; ""
// when it is of no Internet family.
std::string addressText(const void* sockaddr);

// Ends a connection that another thread serves: sends farewell when it
// fits into the socket's buffer at once, then shuts the socket down both
// ways, so that its server reads the end and closes it.
void cutConnection(int socket, const std::string& farewell);

// Raises the soft limit on open files to the hard one; returns the limit
// now in force (-1 when it cannot be read).
long raiseOpenFileLimit();

// SIGINT and SIGTERM, taken by a thread of their own, so that no signal
// handler cuts a request off half-way; SIGPIPE ignored, so that a client
// that goes away is an error to handle, not the end of the server. Make
// this before any thread is started: threads inherit the blocked signals.
class StopSignals {
 public:
  explicit StopSignals(std::function<void()> onStop);
  // Stops waiting when no signal came (the signals stay blocked: one that
  // comes later must not end the program half-way through its exit).
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::thread waiter_;
  std::atomic<bool> done_{false};
};

}  // namespace platform
