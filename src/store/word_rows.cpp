/*
 * Converts between Word and WordGroup records and SQLite rows. Writes bind a Word's fields by
 * position into fixed INSERT and UPDATE texts, turning list fields and the dictation state into
 * JSON text. update_word_row first reads the stored group to decide whether group_id is assigned
 * at all. Reads go through ColumnReader, which checks each column's storage class, and UTF-8 for
 * text, and throws a DbError naming the column. map_word_row fills a reused Word in place, and
 * append_row_as_record writes a row straight to JSON with the same checks.
 */
#include "store/word_rows.h"

#include <stdexcept>

#include "contract/json_text.h"

namespace quillpad::store {

using sqlite::ColumnType;
using sqlite::DbError;

namespace {

// Only feeds the type error text; "unknown" covers a value outside the enum.
const char* type_name(ColumnType type) {
  switch (type) {
    case ColumnType::integer: return "integer";
    case ColumnType::real: return "real";
    case ColumnType::text: return "text";
    case ColumnType::blob: return "blob";
    case ColumnType::null: return "null";
  }
  return "unknown";
}

// Parameters ?1..?32 follow the column list in order: id is ?1, created_at ?25 and dictation_state
// ?32.
constexpr const char* kInsertWord = R"sql(INSERT INTO words (
            id, word, normalized_word, meanings, accepted_answers, phonetic, example_sentence,
            notes, category, tags, difficulty, weight, stability_days, interval_days, ease_factor,
            repetitions, consecutive_correct, attempt_count, correct_count, wrong_count, hint_count,
            last_result, last_reviewed_at, next_review_at, created_at, updated_at, enabled, group_id,
            study_enabled, mark, dictation_enabled, dictation_state
        ) VALUES (
            ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,
            ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32
        ))sql";

// Without created_at, every later column shifts down one: updated_at is ?25, group_id ?27 and
// dictation_state ?31. This matches bind_word_columns called without created_at.
constexpr const char* kUpdateWord = R"sql(UPDATE words SET
            word = ?2,
            normalized_word = ?3,
            meanings = ?4,
            accepted_answers = ?5,
            phonetic = ?6,
            example_sentence = ?7,
            notes = ?8,
            category = ?9,
            tags = ?10,
            difficulty = ?11,
            weight = ?12,
            stability_days = ?13,
            interval_days = ?14,
            ease_factor = ?15,
            repetitions = ?16,
            consecutive_correct = ?17,
            attempt_count = ?18,
            correct_count = ?19,
            wrong_count = ?20,
            hint_count = ?21,
            last_result = ?22,
            last_reviewed_at = ?23,
            next_review_at = ?24,
            updated_at = ?25,
            enabled = ?26,
            group_id = ?27,
            study_enabled = ?28,
            mark = ?29,
            dictation_enabled = ?30,
            dictation_state = ?31
        WHERE id = ?1)sql";

// The same update without group_id. SQLite re-checks the foreign key
// whenever the column is assigned, so a word whose group no longer exists
// (after a restore from an older file) could never be rewritten if the
// unchanged group were assigned again. ?27 stays unused.
constexpr const char* kUpdateWordKeepGroup = R"sql(UPDATE words SET
            word = ?2,
            normalized_word = ?3,
            meanings = ?4,
            accepted_answers = ?5,
            phonetic = ?6,
            example_sentence = ?7,
            notes = ?8,
            category = ?9,
            tags = ?10,
            difficulty = ?11,
            weight = ?12,
            stability_days = ?13,
            interval_days = ?14,
            ease_factor = ?15,
            repetitions = ?16,
            consecutive_correct = ?17,
            attempt_count = ?18,
            correct_count = ?19,
            wrong_count = ?20,
            hint_count = ?21,
            last_result = ?22,
            last_reviewed_at = ?23,
            next_review_at = ?24,
            updated_at = ?25,
            enabled = ?26,
            study_enabled = ?28,
            mark = ?29,
            dictation_enabled = ?30,
            dictation_state = ?31
        WHERE id = ?1)sql";

// Binds the columns after id in table order, starting at `index`;
// created_at is bound only when `with_created_at`.
void bind_word_columns(sqlite::Statement& s, const Word& w, bool with_created_at) {
  // Starts at 2 because each caller binds id as ?1 itself. The running index lets a skipped
  // created_at shift every later field down one, so dictation_state lands at 32 on insert and at
  // 31 on update.
  int i = 2;
  s.bind_text(i++, w.word);
  s.bind_text(i++, w.normalized_word);
  // List fields are stored as JSON text, and read_list parses them back when rows are read.
  s.bind_text(i++, string_list_to_json(w.meanings));
  s.bind_text(i++, string_list_to_json(w.accepted_answers));
  s.bind_opt_text(i++, w.phonetic);
  s.bind_opt_text(i++, w.example_sentence);
  s.bind_opt_text(i++, w.notes);
  s.bind_text(i++, w.category);
  s.bind_text(i++, string_list_to_json(w.tags));
  s.bind_int(i++, w.difficulty);
  s.bind_real(i++, w.weight);
  s.bind_real(i++, w.stability_days);
  s.bind_real(i++, w.interval_days);
  s.bind_real(i++, w.ease_factor);
  s.bind_int(i++, w.repetitions);
  s.bind_int(i++, w.consecutive_correct);
  s.bind_int(i++, w.attempt_count);
  s.bind_int(i++, w.correct_count);
  s.bind_int(i++, w.wrong_count);
  s.bind_int(i++, w.hint_count);
  s.bind_opt_text(i++, w.last_result);
  s.bind_opt_int(i++, w.last_reviewed_at);
  s.bind_int(i++, w.next_review_at);
  if (with_created_at) s.bind_int(i++, w.created_at);
  s.bind_int(i++, w.updated_at);
  s.bind_bool(i++, w.enabled);
  s.bind_opt_text(i++, w.group_id);
  s.bind_bool(i++, w.study_enabled);
  s.bind_text(i++, w.mark);
  s.bind_bool(i++, w.dictation_enabled);
  s.bind_text(i++, word_state_to_json(w.dictation_state));
}

// A missing word throws no-row here, before any update is prepared. The text view is copied into a
// string before returning, because it points into the statement that is destroyed on return.
std::optional<std::string> stored_group_id(sqlite::Connection& connection, const std::string& id) {
  sqlite::Statement select = connection.prepare("SELECT group_id FROM words WHERE id = ?1");
  select.bind_text(1, id);
  if (!select.step()) throw DbError::no_row();
  auto group = ColumnReader(select).opt_text(0, "group_id");
  return group ? std::optional<std::string>(*group) : std::nullopt;
}

// Takes the text without the UTF-8 check, leaving that to the list parser. A failure throws a
// conversion error such as "conversion error in column 3 (meanings): not a JSON array of texts".
void read_list(const ColumnReader& reader, int column, const char* name,
               std::vector<std::string>& out) {
  if (!parse_string_list_column(reader.unchecked_text(column, name), out)) {
    throw DbError(DbError::Kind::conversion, 0,
                  "conversion error in column " + std::to_string(column) + " (" + name +
                      "): not a JSON array of texts");
  }
}

// Copies into the target's existing storage, so a Word reused across rows keeps its buffers. The
// optional overload creates a string only when it holds none and resets on NULL.
void assign(std::string& target, std::string_view value) { target.assign(value); }
void assign(std::optional<std::string>& target, std::optional<std::string_view> value) {
  if (value) {
    if (!target) target.emplace();
    target->assign(*value);
  } else {
    target.reset();
  }
}

}  // namespace

void insert_word_row(sqlite::Connection& connection, const Word& word) {
  // Kept prepared: an import runs it for every new word.
  auto statement = connection.cached(kInsertWord);
  // id is ?1, and bind_word_columns with created_at fills ?2..?32.
  statement->bind_text(1, word.id);
  bind_word_columns(*statement, word, /*with_created_at=*/true);
  statement->run();
}

void update_word_row(sqlite::Connection& connection, const Word& word) {
  // Equal groups, both none included, pick the text that leaves group_id unassigned, so the
  // foreign key is only re-checked when the group actually changes.
  bool keep_group = stored_group_id(connection, word.id) == word.group_id;
  sqlite::Statement statement = connection.prepare(keep_group ? kUpdateWordKeepGroup : kUpdateWord);
  statement.bind_text(1, word.id);
  bind_word_columns(statement, word, /*with_created_at=*/false);
  // The update itself must also touch a row; zero changed rows throws no-row.
  if (statement.run() == 0) throw DbError::no_row();
}

[[noreturn]] void ColumnReader::type_error(int column, const char* name, const char* wanted) const {
  // Produces, for example, "invalid column type at index 3 (meanings): expected text, found blob".
  throw DbError(DbError::Kind::column_type, 0,
                "invalid column type at index " + std::to_string(column) + " (" + name +
                    "): expected " + wanted + ", found " + type_name(row_.column_type(column)));
}

std::string_view ColumnReader::unchecked_text(int column, const char* name) const {
  // Only the storage class is checked, so NULL or a blob here is a type error.
  if (row_.column_type(column) != ColumnType::text) type_error(column, name, "text");
  return row_.column_text(column);
}

std::string_view ColumnReader::text(int column, const char* name) const {
  std::string_view value = unchecked_text(column, name);
  // Adds the UTF-8 check on top of the storage class check, and throws invalid_text naming the
  // column.
  if (!json_text::is_valid_utf8(value)) {
    throw DbError(DbError::Kind::invalid_text, 0,
                  "invalid UTF-8 text in column " + std::to_string(column) + " (" + name + ")");
  }
  return value;
}

std::optional<std::string_view> ColumnReader::opt_text(int column, const char* name) const {
  // NULL answers none; any other class goes through text's checks, so an integer stored here is
  // still a type error.
  if (row_.column_type(column) == ColumnType::null) return std::nullopt;
  return text(column, name);
}

int64_t ColumnReader::integer(int column, const char* name) const {
  if (row_.column_type(column) != ColumnType::integer) type_error(column, name, "integer");
  return row_.column_int(column);
}

std::optional<int64_t> ColumnReader::opt_integer(int column, const char* name) const {
  // NULL answers none; any other non-integer class throws the type error from integer.
  if (row_.column_type(column) == ColumnType::null) return std::nullopt;
  return integer(column, name);
}

double ColumnReader::real(int column, const char* name) const {
  ColumnType type = row_.column_type(column);
  // Integer storage is accepted as well and read as a double, so a stored 2 reads as 2.0; text,
  // blob and NULL throw.
  if (type != ColumnType::real && type != ColumnType::integer) type_error(column, name, "real");
  return row_.column_real(column);
}

void map_word_row(const sqlite::Statement& row, Word& w) {
  // Columns are read by fixed position, matching WORD_COLUMNS, and the first failing column throws
  // and leaves the Word partly overwritten.
  ColumnReader r(row);
  // next_review_at first: the dictation state's repair needs it.
  w.next_review_at = r.integer(23, "next_review_at");
  assign(w.id, r.text(0, "id"));
  assign(w.word, r.text(1, "word"));
  assign(w.normalized_word, r.text(2, "normalized_word"));
  read_list(r, 3, "meanings", w.meanings);
  read_list(r, 4, "accepted_answers", w.accepted_answers);
  assign(w.phonetic, r.opt_text(5, "phonetic"));
  assign(w.example_sentence, r.opt_text(6, "example_sentence"));
  assign(w.notes, r.opt_text(7, "notes"));
  // A NULL category becomes the empty string, and a NULL mark becomes "none", so these required
  // fields always hold text.
  assign(w.category, r.opt_text(8, "category").value_or(""));
  read_list(r, 9, "tags", w.tags);
  w.difficulty = r.integer(10, "difficulty");
  w.weight = r.real(11, "weight");
  w.stability_days = r.real(12, "stability_days");
  w.interval_days = r.real(13, "interval_days");
  w.ease_factor = r.real(14, "ease_factor");
  w.repetitions = r.integer(15, "repetitions");
  w.consecutive_correct = r.integer(16, "consecutive_correct");
  w.attempt_count = r.integer(17, "attempt_count");
  w.correct_count = r.integer(18, "correct_count");
  w.wrong_count = r.integer(19, "wrong_count");
  w.hint_count = r.integer(20, "hint_count");
  assign(w.last_result, r.opt_text(21, "last_result"));
  w.last_reviewed_at = r.opt_integer(22, "last_reviewed_at");
  w.created_at = r.integer(24, "created_at");
  w.updated_at = r.integer(25, "updated_at");
  // Any non-zero integer counts as true, so a stored 2 still reads as enabled.
  w.enabled = r.integer(26, "enabled") != 0;
  assign(w.group_id, r.opt_text(27, "group_id"));
  w.study_enabled = r.integer(28, "study_enabled") != 0;
  assign(w.mark, r.opt_text(29, "mark").value_or("none"));
  w.dictation_enabled = r.integer(30, "dictation_enabled") != 0;
  // A stored state that is not text (a blob) counts as a defect like any
  // other: the fresh state.
  std::optional<std::string_view> state;
  // A NULL column also leaves the state empty here; parse_word_state_column then builds it from
  // nothing but next_review_at.
  if (row.column_type(31) == ColumnType::text) state = row.column_text(31);
  w.dictation_state = parse_word_state_column(state, w.next_review_at);
}

void append_row_as_record(std::string& out, const sqlite::Statement& row,
                          std::span<const FieldForm> form, std::span<const char* const> columns) {
  // Checked before anything is appended, so a mismatch leaves out unchanged.
  if (columns.size() != form.size()) throw std::logic_error("one column name per field");
  ColumnReader r(row);
  // Field i is read from column i. Each form prefix supplies everything written before a value,
  // and only the closing brace is added after the loop.
  for (size_t i = 0; i < form.size(); ++i) {
    const int column = static_cast<int>(i);
    out += form[i].prefix;
    switch (form[i].kind) {
      // Text fields get the same UTF-8 check as the mappers, and booleans are read as integers,
      // non-zero meaning true.
      case ValueKind::text: json_text::append_string(out, r.text(column, columns[i])); break;
      case ValueKind::integer: json_text::append_int(out, r.integer(column, columns[i])); break;
      case ValueKind::real: json_text::append_real(out, r.real(column, columns[i])); break;
      case ValueKind::boolean:
        json_text::append_bool(out, r.integer(column, columns[i]) != 0);
        break;
    }
  }
  out += '}';
}

void map_word_group_row(const sqlite::Statement& row, WordGroup& g) {
  // Positions follow the group query: id, name, enabled, created_at, updated_at; enabled is true
  // for any non-zero integer.
  ColumnReader r(row);
  assign(g.id, r.text(0, "id"));
  assign(g.name, r.text(1, "name"));
  g.enabled = r.integer(2, "enabled") != 0;
  g.created_at = r.integer(3, "created_at");
  g.updated_at = r.integer(4, "updated_at");
}

}  // namespace quillpad::store
