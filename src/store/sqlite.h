// Thin RAII wrappers around the SQLite C interface. sqlite3.h stays out of
// this header; callers see connections, statements, transactions and one
// error type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillpad::sqlite {

// A database failure. SQLite's own failures carry its result code and its
// message; the wrapper raises the others (a statement that had to change one
// row changed none, a column of an unexpected storage type, a list column
// that does not hold a JSON array of texts, text that is not UTF-8).
class DbError : public std::runtime_error {
 public:
  enum class Kind { sqlite, no_row, column_type, conversion, invalid_text, invalid_path };

  DbError(Kind kind, int code, const std::string& message)
      : std::runtime_error(message), kind_(kind), code_(code) {}

  static DbError no_row() { return {Kind::no_row, 0, "Query returned no rows"}; }

  Kind kind() const { return kind_; }
  int code() const { return code_; }  // SQLite's extended result code, 0 for the wrapper's own

 private:
  Kind kind_;
  int code_;
};

// Storage classes of a column value, as SQLite reports them.
enum class ColumnType { integer = 1, real = 2, text = 3, blob = 4, null = 5 };

class Statement;
class CachedStatement;

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  // A moved connection drops its kept statements; they are prepared again
  // on their next use.
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens with the given sqlite3_open_v2 flags. Throws DbError; the handle
  // of a failed open is closed before the throw.
  static Connection open(const std::string& path, int flags);

  // Runs a text of one or more statements one after another; result rows
  // are ignored.
  void exec(const char* sql);
  Statement prepare(std::string_view sql);
  // A statement prepared on its first use and kept with the connection, for
  // statements that run on every answer or every row. `sql` must be a
  // string constant: its address is the key. Lent for one use at a time.
  CachedStatement cached(const char* sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t changes() const;
  sqlite3* raw() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  [[noreturn]] void fail() const;  // throws the connection's last error

 private:
  void drop_cache() noexcept;
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, std::unique_ptr<Statement>>> cache_;
};

// A prepared statement. Parameters are numbered from 1 (as in "?1"),
// columns from 0.
class Statement {
 public:
  Statement(Connection& connection, sqlite3_stmt* stmt) : connection_(&connection), stmt_(stmt) {}
  Statement(Statement&& other) noexcept : connection_(other.connection_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  void bind_text(int index, std::string_view value);
  void bind_int(int index, int64_t value);
  void bind_real(int index, double value);
  void bind_null(int index);
  void bind_bool(int index, bool value) { bind_int(index, value ? 1 : 0); }
  void bind_opt_text(int index, const std::optional<std::string>& value);
  void bind_opt_int(int index, const std::optional<int64_t>& value);

  // Advances one row: true while a row is available, false when done.
  bool step();
  // Runs a statement that yields no rows and answers the changed-row count.
  int64_t run();
  void reset();

  ColumnType column_type(int column) const;
  // Raw reads; the row readers check the storage class first.
  std::string_view column_text(int column) const;
  int64_t column_int(int column) const;
  double column_real(int column) const;

 private:
  void check_bind(int rc);
  Connection* connection_;
  sqlite3_stmt* stmt_;
};

// A kept statement lent for one use (Connection::cached). Reset and cleared
// when the use ends, so a read left part-way never keeps the database open.
class CachedStatement {
 public:
  explicit CachedStatement(Statement& statement) : statement_(statement) {}
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  ~CachedStatement() { statement_.reset(); }
  Statement& operator*() const { return statement_; }
  Statement* operator->() const { return &statement_; }

 private:
  Statement& statement_;
};

// BEGIN IMMEDIATE now (every transaction here writes: taking the write lock
// at the start lets the busy wait apply); COMMIT on commit(); ROLLBACK when
// left without one (an error unwinding through it). Inside a transaction
// already open on the connection it is a savepoint instead, released on
// commit() and rolled back to otherwise, so a nested body is still all or
// none while the outer transaction decides what is kept.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& connection_;
  bool nested_ = false;
  bool done_ = false;
};

}  // namespace quillpad::sqlite
