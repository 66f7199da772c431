// SPDX-License-Identifier: MIT
// The transaction guard on a connection that records what it is asked to
// run: every way out of a scope but a successful commit rolls back once.

#include "archive/transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/store.h"

namespace archivetest {
namespace {

struct FakeConnection {
  std::vector<std::string> ran;
  bool commitFails = false;
  void exec(const std::string& sql) {
    ran.push_back(sql);
    if (sql == "COMMIT" && commitFails) throw archive::StoreError("commit refused");
  }
  void rollback() noexcept { ran.push_back("ROLLBACK"); }
};

using Ran = std::vector<std::string>;

TEST(ArchiveTransaction, RollsBackUnlessCommitted) {
  FakeConnection committed;
  {
    archive::Transaction<FakeConnection> t(committed, "BEGIN IMMEDIATE");
    t.commit();
  }
  EXPECT_EQ(committed.ran, (Ran{"BEGIN IMMEDIATE", "COMMIT"}));

  FakeConnection thrown;
  try {
    archive::Transaction<FakeConnection> t(thrown);
    throw archive::StoreError("a statement failed");
  } catch (const archive::StoreError&) {
  }
  EXPECT_EQ(thrown.ran, (Ran{"BEGIN", "ROLLBACK"}));

  FakeConnection refused;
  refused.commitFails = true;
  EXPECT_THROW(
      {
        archive::Transaction<FakeConnection> t(refused);
        t.commit();
      },
      archive::StoreError);
  EXPECT_EQ(refused.ran, (Ran{"BEGIN", "COMMIT", "ROLLBACK"}));
}

}  // namespace
}  // namespace archivetest
