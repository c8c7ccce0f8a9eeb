/*
 * Maps each SQLite C call onto the wrappers, and every failing call becomes a DbError carrying the
 * connection's extended code and message through Connection::fail. Statements keep a pointer to
 * their Connection so they can raise its error. Connection keeps its own statements keyed by SQL
 * address and lends them through CachedStatement, which resets them when the loan ends.
 * Transaction chooses BEGIN IMMEDIATE or a savepoint from the connection's autocommit state.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace quillpad::sqlite {

Connection::Connection(Connection&& other) noexcept {
  // Kept statements point at the old Connection object, not at this one, so they are dropped
  // rather than moved and get prepared again on their next use here.
  other.drop_cache();
  db_ = std::exchange(other.db_, nullptr);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // This object's own statements go first, because they point at the handle that is about to be
    // closed and replaced.
    drop_cache();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    other.drop_cache();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  drop_cache();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Connection::drop_cache() noexcept { cache_.clear(); }

CachedStatement Connection::cached(const char* sql) {
  for (auto& [key, statement] : cache_) {
    // Compares pointers, not text: two equal SQL strings at different addresses get two separate
    // kept statements.
    if (key == sql) return CachedStatement(*statement);
  }
  cache_.emplace_back(sql, std::make_unique<Statement>(prepare(sql)));
  return CachedStatement(*cache_.back().second);
}

Connection Connection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle, whose message is preferred; without a handle,
    // the text for the bare result code is used.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw DbError(DbError::Kind::sqlite, code, message);
  }
  return Connection(db);
}

void Connection::fail() const {
  throw DbError(DbError::Kind::sqlite, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

void Connection::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) fail();
  return Statement(*this, stmt);
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) connection_->fail();
}

void Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
  check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8));
}

void Statement::bind_int(int index, int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind_real(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value));
}

void Statement::bind_null(int index) { check_bind(sqlite3_bind_null(stmt_, index)); }

void Statement::bind_opt_text(int index, const std::optional<std::string>& value) {
  if (value) {
    bind_text(index, *value);
  } else {
    bind_null(index);
  }
}

void Statement::bind_opt_int(int index, const std::optional<int64_t>& value) {
  if (value) {
    bind_int(index, *value);
  } else {
    bind_null(index);
  }
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_->fail();
}

int64_t Statement::run() {
  while (step()) {
  }
  return connection_->changes();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Bindings are cleared as well, so the next user of a kept statement starts with every parameter
  // NULL.
  sqlite3_clear_bindings(stmt_);
}

ColumnType Statement::column_type(int column) const {
  return static_cast<ColumnType>(sqlite3_column_type(stmt_, column));
}

std::string_view Statement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  // A NULL column gives a null pointer and so an empty view, the same as empty text; the view
  // stays valid only until the next step or reset.
  return text == nullptr ? std::string_view() : std::string_view(text, static_cast<size_t>(size));
}

int64_t Statement::column_int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::column_real(int column) const { return sqlite3_column_double(stmt_, column); }

Transaction::Transaction(Connection& connection)
    : connection_(connection), nested_(sqlite3_get_autocommit(connection.raw()) == 0) {
  connection_.exec(nested_ ? "SAVEPOINT nested_write" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (done_) return;
  // Rolling back to a savepoint leaves it in place, so RELEASE follows to remove it; the raw call
  // is used because a destructor that throws would end the program.
  const char* undo = nested_ ? "ROLLBACK TO nested_write; RELEASE nested_write" : "ROLLBACK";
  sqlite3_exec(connection_.raw(), undo, nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  connection_.exec(nested_ ? "RELEASE nested_write" : "COMMIT");
  // Set only after the statement succeeds, so if COMMIT throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace quillpad::sqlite
