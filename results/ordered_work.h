// SPDX-License-Identifier: MIT
#pragma once
// Work spread over worker threads and taken back in the order it was
// given: the calling thread fills each job (reading the input), a worker
// does it (parsing, formatting), and the calling thread finishes the jobs
// one by one in order (writing the output). Jobs are reused, so what they
// hold keeps its room. Used by the parser's reading in parts and by the
// sorted replay of records.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace results {

// What every job carries besides its own data.
struct OrderedJob {
  bool done = false;
  std::exception_ptr error;  // thrown by the work, passed on when finished
};

namespace ordered {

template <typename Job>
void run(const std::function<void(Job&)>& work, Job& job) {
  try {
    work(job);
  } catch (...) {
    job.error = std::current_exception();
  }
}

template <typename Job>
class Workers {
 public:
  Workers(unsigned count, const std::function<void(Job&)>& work) : work_(work) {
    for (unsigned k = 0; k < count; ++k) threads_.emplace_back([this] { serve(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void submit(Job& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job.done = false;
      queue_.push_back(&job);
    }
    wake_.notify_one();
  }

  void wait(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job.done; });
  }

 private:
  void serve() {
    for (;;) {
      Job* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = queue_.front();
        queue_.pop_front();
      }
      run(work_, *job);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
      }
      finished_.notify_all();
    }
  }

  const std::function<void(Job&)>& work_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ordered

// Runs jobs until fill() says there are none left: fill readies a job (a
// new or a finished one) in the calling thread, work does it on one of
// `workers` threads, finish takes it back in the calling thread in the
// order filled. At most workers + 2 jobs are out at once. The threads are
// started with the second job, so that a single job (a small input) is
// done in the calling thread. An exception from work or finish stops the
// workers and is passed on.
template <typename Job>
void runInOrder(unsigned workers, const std::function<bool(Job&)>& fill,
                const std::function<void(Job&)>& work, const std::function<void(Job&)>& finish) {
  const std::size_t inFlightAtMost = std::size_t(workers) + 2;
  std::deque<std::unique_ptr<Job>> inFlight;
  std::vector<std::unique_ptr<Job>> spare;
  std::optional<ordered::Workers<Job>> pool;
  bool filled = true;
  for (;;) {
    while (filled && inFlight.size() < inFlightAtMost) {
      std::unique_ptr<Job> job;
      if (spare.empty()) {
        job = std::make_unique<Job>();
      } else {
        job = std::move(spare.back());
        spare.pop_back();
      }
      job->error = nullptr;
      if (!(filled = fill(*job))) break;
      inFlight.push_back(std::move(job));
      if (!pool) {
        if (inFlight.size() == 1) continue;  // a second job decides
        pool.emplace(workers, work);
        pool->submit(*inFlight.front());
      }
      pool->submit(*inFlight.back());
    }
    if (inFlight.empty()) return;
    Job& oldest = *inFlight.front();
    if (pool)
      pool->wait(oldest);
    else
      ordered::run(work, oldest);
    if (oldest.error) std::rethrow_exception(oldest.error);
    finish(oldest);
    spare.push_back(std::move(inFlight.front()));
    inFlight.pop_front();
  }
}

}  // namespace results
