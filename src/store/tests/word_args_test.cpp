#include "store/word_args.h"

#include <gtest/gtest.h>

namespace quillpad {
namespace {

// Reads the given keys of one command's arguments with the given reader and
// answers the rejection text, or "ok".
template <class Read>
std::string outcome(std::string_view command, std::string_view arguments, Read read) {
  Args args(command, arguments);
  read(args);
  return args.ok() ? "ok" : args.rejection().text;
}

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
