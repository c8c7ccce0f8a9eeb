#include "store/sqlite.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "test_support.h"

namespace quillpad::sqlite {
namespace {

constexpr const char* kSelectFrom = "SELECT n FROM t WHERE n >= ?1 ORDER BY n";

Connection open_with_rows(const std::string& path) {
  Connection c = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  c.exec("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  return c;
}

TEST(CachedStatement, EachUseStartsResetAndAPartWayReadKeepsNothingOpen) {
  store::testing::TempDir dir;
  Connection c = open_with_rows(dir.file("a.sqlite3"));
  {
    auto first = c.cached(kSelectFrom);
    first->bind_int(1, 2);
    ASSERT_TRUE(first->step());
    EXPECT_EQ(first->column_int(0), 2);  // left on its first row
  }
  // VACUUM refuses to run while any statement is still reading.
  EXPECT_NO_THROW(c.exec("VACUUM"));
  auto again = c.cached(kSelectFrom);
  // Bindings were cleared: NULL matches no row.
  EXPECT_FALSE(again->step());
}

TEST(CachedStatement, AMovedConnectionPreparesItsStatementsAgain) {
  store::testing::TempDir dir;
  Connection c = open_with_rows(dir.file("a.sqlite3"));
  c.exec("CREATE UNIQUE INDEX t_n ON t(n)");
  constexpr const char* kInsert = "INSERT INTO t VALUES (?1)";
  {
    auto lent = c.cached(kInsert);
    lent->bind_int(1, 4);
    lent->run();
  }
  Connection moved = std::move(c);
  auto lent = moved.cached(kInsert);
  lent->bind_int(1, 4);
  // The error is read from the connection the statement now belongs to.
  try {
    lent->run();
    ADD_FAILURE() << "a second 4 was inserted";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "UNIQUE constraint failed: t.n");
  }
}

}  // namespace
}  // namespace quillpad::sqlite
