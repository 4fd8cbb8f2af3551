// The recorded settings table: the paths of the settings record and handle fields that a
// recording carries, in the order it carries them, with their value kinds and the recorded call
// whose section they belong to. Record mode writes a call's section through the recorder's
// writers; set mode stores one recorded value into the player's records.
#pragma once

#include "api/ocmo.h"
#include "api/recorder/call_recorder.h"

struct isr_play_ctx;

// Modes of isr_match_set.
enum : int { ISR_MODE_RECORD = 0, ISR_MODE_SET = 2 };

// Record mode (mode 0): writes the entries of the call's section by the destination code (2 SET
// records, 4 CALLBACK_MATCH records, 6 entries of the match list). Set mode (mode 2): stores the
// value text (changed in place) into every entry whose path equals `path` regardless of letter
// case. Returns 0.
int isr_match_set(int mode, int dest, isr_play_ctx *ctx, int call, OCMOMISC *settings,
                  OCMO *handle, char *value, const char *path, isr_cmd_list *list);

// Releases the texts and vectors that set mode stored for the player, and empties the fields
// that still hold them: the handle's (through its deal's context) when a handle is
// given, else the settings record's.
void isr_release_played(isr_play_ctx *ctx, OCMO *handle);
