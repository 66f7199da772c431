// SPDX-License-Identifier: MIT
#include "archive/rate_limit.h"

namespace archive {

int RateLimit::take(const std::string& address, Clock::time_point now) {
  if (perMinute_ <= 0) return 0;
  const auto minute = std::chrono::minutes(1);
  std::lock_guard<std::mutex> lock(mutex_);
  // Addresses quiet for a minute are forgotten, so that many clients
  // passing by do not pile up.
  if (recent_.size() >= sweepAt_) {
    for (auto it = recent_.begin(); it != recent_.end();)
      it = now - it->second.back() >= minute ? recent_.erase(it) : std::next(it);
    sweepAt_ = std::max<std::size_t>(1024, 2 * recent_.size());
  }
  std::deque<Clock::time_point>& times = recent_[address];
  while (!times.empty() && now - times.front() >= minute) times.pop_front();
  if (times.size() < std::size_t(perMinute_)) {
    times.push_back(now);
    return 0;
  }
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(times.front() + minute - now);
  return std::max(1, int((wait.count() + 999) / 1000));
}

}  // namespace archive
