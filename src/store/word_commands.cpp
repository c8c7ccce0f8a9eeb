/*
 * Runs the word and group commands against SQLite. Reads go through guard_db, and each write body
 * runs inside write_transaction, so an exception thrown partway, such as the no-row error,
 * surfaces as that call's error. Bulk commands build IN lists with sql_placeholders and bind the
 * ids after their fixed parameters. delete_words splits its list into chunks of kDeleteChunkSize,
 * while the switch and group updates send one statement. Answers are JSON text (a word list, a
 * group list, a count) or null.
 */
#include "store/word_commands.h"

#include <algorithm>

#include "contract/json_text.h"
#include "store/database.h"
#include "store/list_answer.h"
#include "store/word_rows.h"

namespace quillpad::store {

namespace {

// Maps the enum to a fixed column name, so only these three names can ever be pasted into the
// UPDATE text. The trailing return covers a value outside the enum.
const char* column_name(WordSwitch column) {
  switch (column) {
    case WordSwitch::enabled: return "enabled";
    case WordSwitch::study_enabled: return "study_enabled";
    case WordSwitch::dictation_enabled: return "dictation_enabled";
  }
  return "enabled";
}

// Room reserved per word in the list_words answer: a word with a few
// meanings and a sentence writes about a kilobyte.
constexpr size_t kAnswerBytesPerWord = 1280;

// The row count lets list_answer reserve room before streaming; when no row is stepped it answers
// 0.
int64_t count_words(sqlite::Connection& connection) {
  sqlite::Statement statement = connection.prepare("SELECT count(*) FROM words");
  return statement.step() ? statement.column_int(0) : 0;
}

// The four marks accepted by set_word_mark; anything else, including an empty text, is refused
// before the database is touched.
bool is_known_mark(const std::string& mark) {
  return mark == "none" || mark == "later" || mark == "starred" || mark == "mastered";
}

}  // namespace

// Builds the IN list text: n = 3 gives "?, ?, ?", 7 characters within the 9 reserved. n = 0 gives
// an empty string, so each caller here returns early on an empty list instead.
std::string sql_placeholders(size_t n) {
  std::string out;
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += '?';
  }
  return out;
}

void update_words_bool_column(sqlite::Connection& connection, const std::vector<std::string>& ids,
                              WordSwitch column, bool value) {
  // Returns before any statement is prepared, so an empty list writes nothing and needs no
  // placeholders.
  if (ids.empty()) return;
  // The list is not split: it is bounded by SQLite's parameter limit.
  std::string sql = std::string("UPDATE words SET ") + column_name(column) +
                    " = ? WHERE id IN (" + sql_placeholders(ids.size()) + ")";
  sqlite::Statement statement = connection.prepare(sql);
  // Parameter 1 is the value and the ids follow from 2. With ids {a, b}, the binds are 1 = value,
  // 2 = a, 3 = b.
  statement.bind_bool(1, value);
  for (size_t i = 0; i < ids.size(); ++i) statement.bind_text(static_cast<int>(i) + 2, ids[i]);
  statement.run();
}

// Two failure paths differ. An unknown mark answers false without throwing, while a known mark on
// a missing id throws the no-row error.
bool update_word_mark(sqlite::Connection& connection, const std::string& id,
                      const std::string& mark, int64_t now) {
  if (!is_known_mark(mark)) return false;
  // Parameters are numbered, so the bind order below follows ?1..?3, not their order in the SQL
  // text.
  sqlite::Statement statement =
      connection.prepare("UPDATE words SET mark = ?2, updated_at = ?3 WHERE id = ?1");
  statement.bind_text(1, id);
  statement.bind_text(2, mark);
  statement.bind_int(3, now);
  if (statement.run() == 0) throw sqlite::DbError::no_row();
  return true;
}

// Counts first so the answer can reserve count × 1280 bytes. It then streams rows in creation
// order, with id breaking ties, so words with equal timestamps keep a stable order.
Answer list_words(sqlite::Connection& connection) {
  return guard_db([&] {
    int64_t words = count_words(connection);
    sqlite::Statement statement = connection.prepare(
        "SELECT " + std::string(WORD_COLUMNS) + " FROM words ORDER BY created_at ASC, id ASC");
    Word word;  // reused across rows so its buffers are reused too
    return list_answer(statement, words, kAnswerBytesPerWord,
                       [&](const sqlite::Statement& row, std::string& out) {
                         map_word_row(row, word);
                         append_word(out, word);
                       });
  });
}

// The row write and its errors go through insert_word_row; the transaction wrapper turns a thrown
// DbError into the answer.
Answer insert_word(sqlite::Connection& connection, const Word& word) {
  return write_transaction(connection, [&] {
    insert_word_row(connection, word);
    return Answer::null();
  });
}

// update_word_row throws no-row for a missing id, which surfaces here as an error answer.
Answer update_word(sqlite::Connection& connection, const Word& word) {
  return write_transaction(connection, [&] {
    update_word_row(connection, word);
    return Answer::null();
  });
}

// A missing id is not an error here: the changed-row count is ignored and null is answered, unlike
// update_group and delete_group.
Answer delete_word(sqlite::Connection& connection, const std::string& id) {
  return write_transaction(connection, [&] {
    sqlite::Statement statement = connection.prepare("DELETE FROM words WHERE id = ?1");
    statement.bind_text(1, id);
    statement.run();
    return Answer::null();
  });
}

Answer delete_words(sqlite::Connection& connection, const std::vector<std::string>& ids) {
  // An empty list answers the count 0 without opening a transaction.
  if (ids.empty()) return Answer::json("0");
  return write_transaction(connection, [&] {
    int64_t deleted = 0;
    // Chunks keep each statement's parameter count bounded. For example, 1200 ids run as 500, 500
    // and 200, and each statement's changed-row count is summed, so ids not found simply add
    // nothing to the total.
    for (size_t from = 0; from < ids.size(); from += kDeleteChunkSize) {
      size_t count = std::min(kDeleteChunkSize, ids.size() - from);
      sqlite::Statement statement = connection.prepare(
          "DELETE FROM words WHERE id IN (" + sql_placeholders(count) + ")");
      for (size_t i = 0; i < count; ++i) {
        statement.bind_text(static_cast<int>(i) + 1, ids[from + i]);
      }
      deleted += statement.run();
    }
    std::string out;
    json_text::append_int(out, deleted);
    return Answer::json(std::move(out));
  });
}

// Sets one of the three switch columns for all listed ids in one statement; an empty list commits
// nothing.
Answer set_words_switch(sqlite::Connection& connection, const std::vector<std::string>& ids,
                        WordSwitch column, bool enabled) {
  return write_transaction(connection, [&] {
    update_words_bool_column(connection, ids, column, enabled);
    return Answer::null();
  });
}

// Both updates share one transaction and run in this order. An id in both lists ends disabled,
// because the disabling update runs last.
Answer set_study_selection(sqlite::Connection& connection,
                           const std::vector<std::string>& enable_ids,
                           const std::vector<std::string>& disable_ids) {
  return write_transaction(connection, [&] {
    update_words_bool_column(connection, enable_ids, WordSwitch::study_enabled, true);
    update_words_bool_column(connection, disable_ids, WordSwitch::study_enabled, false);
    return Answer::null();
  });
}

Answer set_words_group(sqlite::Connection& connection, const std::vector<std::string>& ids,
                       const std::optional<std::string>& group_id, int64_t now) {
  // An empty list answers null without opening a transaction.
  if (ids.empty()) return Answer::null();
  return write_transaction(connection, [&] {
    sqlite::Statement statement = connection.prepare(
        "UPDATE words SET group_id = ?, updated_at = ? WHERE id IN (" +
        sql_placeholders(ids.size()) + ")");
    // The group and the timestamp take parameters 1 and 2, so the ids start at parameter 3.
    statement.bind_opt_text(1, group_id);
    statement.bind_int(2, now);
    for (size_t i = 0; i < ids.size(); ++i) statement.bind_text(static_cast<int>(i) + 3, ids[i]);
    statement.run();
    return Answer::null();
  });
}

Answer set_word_mark(sqlite::Connection& connection, const std::string& id,
                     const std::string& mark, int64_t now) {
  return write_transaction(connection, [&] {
    // An unknown mark answers the message rather than throwing; update_word_mark has written
    // nothing by then.
    if (!update_word_mark(connection, id, mark, now)) return Answer::error(kUnknownMarkMessage);
    return Answer::null();
  });
}

// Builds the JSON array by hand, with a comma before every element but the first; an empty table
// answers "[]".
Answer list_groups(sqlite::Connection& connection) {
  return guard_db([&] {
    sqlite::Statement statement = connection.prepare(
        "SELECT id, name, enabled, created_at, updated_at\n"
        "        FROM word_groups ORDER BY created_at ASC, id ASC");
    std::string out = "[";
    // Reused across rows, so its strings keep their buffers between groups.
    WordGroup group;
    bool first = true;
    while (statement.step()) {
      map_word_group_row(statement, group);
      if (!first) out += ',';
      first = false;
      append_word_group(out, group);
    }
    out += ']';
    return Answer::json(std::move(out));
  });
}

// All five columns come from the record as given; a failed insert reaches the answer as a DbError
// through write_transaction.
Answer insert_group(sqlite::Connection& connection, const WordGroup& group) {
  return write_transaction(connection, [&] {
    sqlite::Statement statement = connection.prepare(
        "INSERT INTO word_groups (id, name, enabled, created_at, updated_at)\n"
        "        VALUES (?1, ?2, ?3, ?4, ?5)");
    statement.bind_text(1, group.id);
    statement.bind_text(2, group.name);
    statement.bind_bool(3, group.enabled);
    statement.bind_int(4, group.created_at);
    statement.bind_int(5, group.updated_at);
    statement.run();
    return Answer::null();
  });
}

// created_at is never rewritten. A missing id throws no-row inside the transaction, so it answers
// as an error.
Answer update_group(sqlite::Connection& connection, const WordGroup& group) {
  return write_transaction(connection, [&] {
    sqlite::Statement statement = connection.prepare(
        "UPDATE word_groups SET name = ?2, enabled = ?3, updated_at = ?4 WHERE id = ?1");
    statement.bind_text(1, group.id);
    statement.bind_text(2, group.name);
    statement.bind_bool(3, group.enabled);
    statement.bind_int(4, group.updated_at);
    if (statement.run() == 0) throw sqlite::DbError::no_row();
    return Answer::null();
  });
}

Answer delete_group(sqlite::Connection& connection, const std::string& id) {
  return write_transaction(connection, [&] {
    // Member words are ungrouped before the group row is deleted, so no word is left pointing at a
    // removed group. Both steps share one transaction.
    sqlite::Statement ungroup =
        connection.prepare("UPDATE words SET group_id = NULL WHERE group_id = ?1");
    ungroup.bind_text(1, id);
    ungroup.run();
    sqlite::Statement remove = connection.prepare("DELETE FROM word_groups WHERE id = ?1");
    remove.bind_text(1, id);
    // No group deleted: the transaction rolls back as the error unwinds.
    if (remove.run() == 0) throw sqlite::DbError::no_row();
    return Answer::null();
  });
}

}  // namespace quillpad::store
