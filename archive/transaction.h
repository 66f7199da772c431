// SPDX-License-Identifier: MIT
#pragma once
// One transaction on a store's connection: begun when made, rolled back
// when it goes out of scope uncommitted (a throw on the way, an early
// return), so no error path can leave a connection inside a transaction
// that the pool would then hand to the next caller.
//
// The connection needs exec(sql), which throws StoreError, and
// rollback(), which never throws (a rollback that fails leaves nothing
// more to undo).

namespace archive {

template <typename Connection>
class Transaction {
 public:
  Transaction(Connection& connection, const char* begin = "BEGIN") : connection_(connection) {
    connection_.exec(begin);
  }
  ~Transaction() {
    if (!done_) connection_.rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A commit that fails leaves the transaction to the destructor's rollback.
  void commit() {
    connection_.exec("COMMIT");
    done_ = true;
  }

 private:
  Connection& connection_;
  bool done_ = false;
};

}  // namespace archive
