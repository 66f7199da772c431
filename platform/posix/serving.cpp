// SPDX-License-Identifier: MIT
#include "platform/serving.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

// Wraps the system calls a server needs around its request handling: finding where to listen,
// printing a peer's address, ending a connection from outside, lifting the descriptor limit and
// turning stop signals into a callback. The free functions keep no state between calls.
// StopSignals owns one thread that sleeps in sigwait until a stop signal or its own destructor
// wakes it.
bool listenAddress(const std::string& host, int port, ListenAddress& address,
                   std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    error = gai_strerror(status);
    return false;
  }
  // Only the first result is used. Its bytes are copied out because freeaddrinfo releases the
  // whole list, so every read of found must come before that call.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
  address.bytes.assign(bytes, bytes + found->ai_addrlen);
  address.ipv6 = found->ai_family == AF_INET6;
  address.anyAddress =
      address.ipv6 &&
      IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr);
  freeaddrinfo(found);
  return true;
}

std::string addressText(const void* address) {
  const sockaddr* a = static_cast<const sockaddr*>(address);
  char text[INET6_ADDRSTRLEN] = "";
  if (a && a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a && a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

void cutConnection(int socket, const std::string& farewell) {
  // MSG_DONTWAIT keeps a slow peer from blocking the caller; MSG_NOSIGNAL makes a closed one an
  // error instead of a SIGPIPE.
  if (!farewell.empty()) send(socket, farewell.data(), farewell.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  // The descriptor stays open, so its number cannot be reused while the serving thread still holds
  // it.
  shutdown(socket, SHUT_RDWR);
}

long raiseOpenFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return -1;
  if (files.rlim_cur < files.rlim_max) {
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  return files.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(files.rlim_cur);
}

namespace {

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) {
  sigset_t set = stopSet();
  // Blocked before the thread starts, so that the waiter inherits the mask sigwait depends on.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  waiter_ = std::thread([this, set, onStop = std::move(onStop)] {
    int received = 0;
    sigwait(&set, &received);
    // done_ is set before the destructor's own SIGTERM wakes this thread.
    if (!done_) onStop();
  });
}

StopSignals::~StopSignals() {
  done_ = true;
  // SIGTERM is blocked in the waiter, so this only makes its sigwait return.
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
}

}  // namespace platform
