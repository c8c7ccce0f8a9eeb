/*
 * Stores lists of word records under the merge rule: a lookup by normalized_word decides, record
 * by record, whether to insert, skip or merge-update. The three commands each wrap import_rows in
 * one write transaction. The two seed commands also read and set the seed flag in settings within
 * that same transaction, so a record that fails leaves the flag unwritten as well. Each answer is
 * a JSON object of three counts.
 */
#include "wordbook/import_rows.h"

#include <optional>

#include "contract/json_text.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/word_rows.h"

namespace quillpad::wordbook {

namespace {

// The record to store when an import replaces a present word: everything
// from the import but what belongs to the learner's own handling of the word.
store::Word merged_with_stored(const store::Word& imported, const store::Word& stored) {
  // The result starts from the imported record, and the lines below bring back the learner's
  // fields. For example, an imported enabled=false over a stored true ends up true.
  store::Word merged = imported;
  merged.id = stored.id;
  merged.created_at = stored.created_at;
  merged.enabled = stored.enabled;
  merged.study_enabled = stored.study_enabled;
  merged.dictation_enabled = stored.dictation_enabled;
  merged.group_id = stored.group_id;
  merged.mark = stored.mark;
  merged.dictation_state = stored.dictation_state;
  return merged;
}

// Answers false when the key is absent or its value is not text. Only the exact text "true"
// counts, so "TRUE" or "true " lets the seed import run again.
bool seed_flag_is_set(sqlite::Connection& connection) {
  sqlite::Statement select = connection.prepare("SELECT value FROM settings WHERE key = ?1");
  select.bind_text(1, kSeedImportedKey);
  if (!select.step()) return false;
  return select.column_type(0) == sqlite::ColumnType::text && select.column_text(0) == "true";
}

// The seed commands: the merge without replacing, then the flag, in one
// transaction.
Answer import_seed(sqlite::Connection& connection, const std::vector<store::Word>& words,
                   int64_t now, bool unless_flag_set) {
  return store::write_transaction(connection, [&] {
    // With the flag set, every record is counted as skipped, so the counts still add up to
    // words.size().
    if (unless_flag_set && seed_flag_is_set(connection)) {
      // Nothing written.
      return Answer::json(
          import_result_json({0, 0, static_cast<int64_t>(words.size())}));
    }
    // Seeds never overwrite a present word: it is only skipped.
    ImportResult result = import_rows(connection, words, /*replace_state=*/false);
    // The flag is written even for an empty list, with now as its time. Because it comes after the
    // rows, an error thrown by import_rows means it is never reached.
    store::upsert_setting(connection, kSeedImportedKey, "true", now);
    return Answer::json(import_result_json(result));
  });
}

}  // namespace

// For example, {1, 2, 0} gives {"inserted":1,"updated":2,"skipped":0}.
std::string import_result_json(const ImportResult& result) {
  std::string out = "{\"inserted\":";
  json_text::append_int(out, result.inserted);
  out += ",\"updated\":";
  json_text::append_int(out, result.updated);
  out += ",\"skipped\":";
  json_text::append_int(out, result.skipped);
  out += '}';
  return out;
}

ImportResult import_rows(sqlite::Connection& connection, const std::vector<store::Word>& words,
                         bool replace_state) {
  ImportResult result;
  // The lookup is prepared once and reset for each record. Rows inserted earlier in the loop are
  // visible within the same transaction, so a later repeat is found and is then skipped or
  // updated.
  sqlite::Statement lookup =
      connection.prepare("SELECT id FROM words WHERE normalized_word = ?1");
  // The re-read statement is prepared lazily on the first update, so imports that only insert or
  // skip never prepare it.
  std::optional<sqlite::Statement> reread;
  store::Word stored;
  for (const store::Word& word : words) {
    lookup.reset();
    lookup.bind_text(1, word.normalized_word);
    if (!lookup.step()) {
      store::insert_word_row(connection, word);
      ++result.inserted;
      continue;
    }
    if (!replace_state) {
      ++result.skipped;
      continue;
    }
    // The id is copied into its own string before the reset, because the column text belongs to
    // the statement's current row.
    std::string id(store::ColumnReader(lookup).text(0, "id"));
    // The reset ends the lookup's read before the row is re-read and updated.
    lookup.reset();
    if (!reread) {
      reread.emplace(connection.prepare("SELECT " + std::string(store::WORD_COLUMNS) +
                                        " FROM words WHERE id = ?1"));
    }
    reread->reset();
    reread->bind_text(1, id);
    // If the row the lookup just found is gone, the import throws, and the whole transaction gives
    // up its writes.
    if (!reread->step()) throw sqlite::DbError::no_row();
    store::map_word_row(*reread, stored);
    reread->reset();
    store::update_word_row(connection, merged_with_stored(word, stored));
    ++result.updated;
  }
  return result;
}

Answer import_words(sqlite::Connection& connection, const std::vector<store::Word>& words,
                    bool replace_state) {
  return store::write_transaction(connection, [&] {
    ImportResult result = import_rows(connection, words, replace_state);
    return Answer::json(import_result_json(result));
  });
}

Answer seed_import(sqlite::Connection& connection, const std::vector<store::Word>& words,
                   int64_t now) {
  return import_seed(connection, words, now, /*unless_flag_set=*/true);
}

Answer restore_seed(sqlite::Connection& connection, const std::vector<store::Word>& words,
                    int64_t now) {
  return import_seed(connection, words, now, /*unless_flag_set=*/false);
}

}  // namespace quillpad::wordbook
