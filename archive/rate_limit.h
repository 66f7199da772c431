// SPDX-License-Identifier: MIT
#pragma once
// At most N events a minute per client address, over a sliding minute:
// the archive's limit on uploads.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace archive {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // perMinute 0: no limit.
  explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
  // Counts an event from address at now and returns 0, or, when the
  // address has had its perMinute in the minute before, counts nothing
  // and returns the whole seconds until it may try again (at least 1).
  int take(const std::string& address, Clock::time_point now);

 private:
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
  std::size_t sweepAt_ = 1024;
};

}  // namespace archive
