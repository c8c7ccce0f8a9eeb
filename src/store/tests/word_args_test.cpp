/*
 * Checks that word arguments of commands report the record reader's own error text, wrapped in a
 * message naming the argument and the command.
 */
#include "store/word_args.h"

#include <gtest/gtest.h>

#include "contract/tests/args_outcome.h"

namespace quillpad {
namespace {

// A missing key gets its own message inside the same wrapper. An empty words array is accepted,
// while an object where the array belongs, or an inner record of one value, is refused.
TEST(Args, RecordsUseTheirReadersText) {
  auto word = [](Args& a) { read_word_arg(a, "word"); };
  EXPECT_EQ(outcome("insert_word", R"({"word":{"id":"w"}})", word),
            "invalid args `word` for command `insert_word`: missing field `word`");
  EXPECT_EQ(outcome("insert_word", R"({"word":[1,2]})", word),
            "invalid args `word` for command `insert_word`: invalid length 2, expected 32 values");
  EXPECT_EQ(outcome("insert_word", R"({})", word),
            "invalid args `word` for command `insert_word`: command insert_word missing required "
            "key word");
  auto words = [](Args& a) { read_words_arg(a); };
  EXPECT_EQ(outcome("import_words", R"({"words":[]})", words), "ok");
  EXPECT_EQ(outcome("import_words", R"({"words":{"id":"w"}})", words),
            "invalid args `words` for command `import_words`: invalid type: map, expected a "
            "sequence of Word records");
  EXPECT_EQ(outcome("import_words", R"({"words":[[1]]})", words),
            "invalid args `words` for command `import_words`: invalid length 1, expected 32 values");
}

}  // namespace
}  // namespace quillpad
