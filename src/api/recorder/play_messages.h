// The messages of the player to its caller's play callback: progress (start, before and after a
// call, end) and the reports of errors.
#pragma once

#include <cstdint>

#include "api/recorder/play_context.h"

// Sends the play message of the kind for the call; the callback's answer (1 asks to stop).
int isr_play_send(isr_play_ctx *ctx, int32_t kind, int32_t call);

// Reports the error whose text stands in the context's message text, for the call, with
// " (error at line %d in ISR file %s)" when a command is concerned (line above 0): 1 when the
// callback answers 1, else 2.
int isr_play_report(isr_play_ctx *ctx, int32_t call, int32_t line);

// Puts the formatted text into the context's message text, cut to its room.
void isr_play_message(isr_play_ctx *ctx, const char *fmt, ...);
