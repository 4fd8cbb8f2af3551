// Reading a recording into the player's commands: the records of step kinds SET to
// END_CALLBACK, with their levels and lines, CALLBACK_MATCH records kept under their CALLBACK,
// and the checks of how the calls nest.
#pragma once

#include <cstdint>

#include "api/recorder/play_context.h"

// Opens the file and reads it whole into the context's commands. 0 when it can be played; else
// the status of the last error reported (1 or 2): the file cannot be opened or lacks a field,
// too many levels, a misplaced CALLBACK_MATCH, unbalanced calls.
int isr_read_recording(isr_play_ctx *ctx, const char *fn);

// Appends a command (step kind, keyword, value, the context's level, line) to the list.
isr_cmd &isr_add_cmdp(isr_play_ctx *ctx, std::vector<isr_cmd> &list, int step,
                      const char *keyword, const char *value, int32_t line);
