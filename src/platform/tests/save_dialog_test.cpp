/*
 * Tests the path rules of the save dialog. with_default_extension adds the extension only when the
 * file name has none, whatever its case or kind. settle_typed_path asks for another replace
 * confirmation only when adding the extension lands on an existing file. AnsweringSaveDialog
 * answers with a fixed typed path or a cancel.
 */
#include "platform/save_dialog.h"

#include <gtest/gtest.h>

#include <set>

namespace quillpad::platform {
namespace {

namespace fs = std::filesystem;

TEST(SaveDialog, ANameWithoutExtensionGetsTheDefaultOne) {
  const struct {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"/home/a/words", "/home/a/words.json"},
      {"/home/a/words.json", "/home/a/words.json"},
      {"/home/a/words.JSON", "/home/a/words.JSON"},
      {"/home/a/words.txt", "/home/a/words.txt"},  // another extension is the learner's choice
      {"/home/a.b/words", "/home/a.b/words.json"},  // a dot in a folder is no extension
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_extension(c.typed, "json"), fs::path(c.saved)) << c.typed;
  }
}

TEST(SaveDialog, OnlyAnExistingFileUnderTheAddedExtensionNeedsAnotherConfirmation) {
  std::set<fs::path> existing = {"/d/words.json", "/d/notes.json"};
  // Existence comes from a set, so no file system is touched.
  auto exists = [&](const fs::path& p) { return existing.contains(p); };

  // Typing /d/words becomes /d/words.json, which exists, and the dialog only confirmed the name
  // without the extension, so a second confirmation is needed.
  TypedChoice added = settle_typed_path("/d/words", "json", exists);
  EXPECT_EQ(added.path, fs::path("/d/words.json"));
  EXPECT_TRUE(added.confirm_replace);

  // The dialog already confirmed a name typed in full.
  TypedChoice typed = settle_typed_path("/d/notes.json", "json", exists);
  EXPECT_EQ(typed.path, fs::path("/d/notes.json"));
  EXPECT_FALSE(typed.confirm_replace);

  TypedChoice fresh = settle_typed_path("/d/new", "json", exists);
  EXPECT_EQ(fresh.path, fs::path("/d/new.json"));
  EXPECT_FALSE(fresh.confirm_replace);
}

TEST(SaveDialog, TheAnsweringDialogTypesItsNameOrCancels) {
  SaveRequest request{"JSON", "json", "quillpad-2026-03-07.json"};
  EXPECT_EQ(AnsweringSaveDialog("/d/words").choose(request), fs::path("/d/words.json"));
  EXPECT_EQ(AnsweringSaveDialog(std::nullopt).choose(request), std::nullopt);
}

}  // namespace
}  // namespace quillpad::platform
