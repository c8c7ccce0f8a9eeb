// Handlers of the word, group and settings commands: argument reading and
// the database lock around the store's command bodies.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

Answer list_words(CommandCall& call);
Answer insert_word(CommandCall& call);
Answer update_word(CommandCall& call);
Answer delete_word(CommandCall& call);
Answer delete_words(CommandCall& call);
Answer set_words_enabled(CommandCall& call);
Answer set_words_study_enabled(CommandCall& call);
Answer set_words_dictation_enabled(CommandCall& call);
Answer set_study_selection(CommandCall& call);
Answer set_words_group(CommandCall& call);
Answer set_word_mark(CommandCall& call);
Answer list_groups(CommandCall& call);
Answer insert_group(CommandCall& call);
Answer update_group(CommandCall& call);
Answer delete_group(CommandCall& call);
Answer get_settings(CommandCall& call);
Answer set_setting(CommandCall& call);

}  // namespace quillpad::handlers
