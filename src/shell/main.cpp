/*
 * Process entry point: all start-up happens in run(), which never returns.
 */
#include "shell/run.h"

int main() { quillpad::run(); }
