// The call player: reads a recording of interface calls into commands, checks how its calls
// and callbacks nest, and performs its SET and CALL commands against a settings record and a
// deal of its own, answering the engine's index requests from the recorded callback blocks.
// The public entry is ocmo_isr_play (api/ocmo_isr_play.h).
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/recorder/play_context.h"

// Modes of a level walk.
enum : int { ISR_WALK_PLAY = 0, ISR_WALK_SEARCH = 1 };

// What a search walk returns when it found the callback block (the context's range is then the
// block's).
constexpr int ISR_CALLBACK_FOUND = 1000;

// Walks the commands of the context's range that stand at its level: play mode performs SET
// and CALL ... END_CALL commands, search mode looks for the CALLBACK whose match list covers the
// current one. 0 at the end of the range, 1 or 2 after a reported error or a stop, or
// ISR_CALLBACK_FOUND.
int isr_play_one_level(int mode, isr_play_ctx *ctx, OCMOMISC *settings, OCMO **handlep);

// Performs the CALL at the context's start index, whose END_CALL ends its range.
int isr_process_fcn_call(isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO **handlep);

// Performs one SET: a "#" keyword defines a vector variable, any other goes to the settings
// matcher in set mode. Returns 0.
int isr_process_fcn_set(isr_play_ctx *ctx, OCMOMISC *settings, OCMO *handle, const char *keyword,
                        const char *value);

// Finds, from the running call's CALL on, the callback block that answers the current match
// list and plays it; 0 when it played, else 1 or 2 (the missing block reported).
int isr_process_callback(isr_play_ctx *ctx, OCMOMISC *settings, OCMO **handlep);

// 1 when the CALLBACK command's match list covers the current match list: every current entry
// has a recorded one with the same keyword up to its first "(" and the same value; else 0.
int isr_lookup_callback_list(isr_play_ctx *ctx, const isr_cmd &callback);

// Releases the texts and vectors that set mode put into the handle, before the deal goes.
void isr_free_ocmo_addl_vects(isr_play_ctx *ctx, OCMO *handle);

// Before the player's deal is freed: its added vectors are released and the deal no longer
// carries the play context.
void isr_let_go_of_deal(isr_play_ctx *ctx, OCMO *handle);

// Releases the commands with the match lists under them.
void isr_free_cmdp(isr_play_ctx *ctx, std::vector<isr_cmd> &list);
// Releases every vector variable and empties the list.
void isr_free_definevar_list(isr_play_ctx *ctx);

// Releases the settings record with what set mode and ocmo_deal left in it, and empties the
// location.
void isr_free_ocmomiscp(isr_play_ctx *ctx, OCMOMISC **settingsp);

// The player's index callback: answers the engine's request for an index from the recorded
// callback block that matches it, else with a flat forecast of 5.0.
void ocmo_callback_index_fcn(OCMO *handle, int32_t index);

// The allocation context's error function of the player: an allocation failure ends the play
// with status 2.
void isr_orvexsys_errdie(void *ctx, const char *message);
