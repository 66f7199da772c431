// SPDX-License-Identifier: MIT
#pragma once
// Connections of a store, one per thread at a time: a call leases one for
// its duration and puts it back, and a new one is opened when all are in
// use. Connection(location) opens; healthy() says whether it may be kept.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace archive {

template <typename Connection>
class ConnectionPool {
 public:
  explicit ConnectionPool(std::string location) : location_(std::move(location)) {}

  class Lease {
   public:
    explicit Lease(ConnectionPool& pool) : pool_(pool) {
      {
        std::lock_guard<std::mutex> lock(pool.mutex_);
        if (!pool.idle_.empty()) {
          connection_ = std::move(pool.idle_.back());
          pool.idle_.pop_back();
        }
      }
      if (!connection_) connection_ = std::make_unique<Connection>(pool.location_);
    }
    ~Lease() {
      if (!connection_->healthy()) return;  // e.g. one the database server dropped
      std::lock_guard<std::mutex> lock(pool_.mutex_);
      pool_.idle_.push_back(std::move(connection_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() { return connection_.get(); }
    Connection& operator*() { return *connection_; }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> connection_;
  };

 private:
  std::string location_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace archive
