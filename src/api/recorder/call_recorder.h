// The call recorder: one line per recorded step of a handle's calls, written while the handle's
// recording is active. So far only what the error routine writes is recorded.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Record kinds of isr_record_one_line.
enum : int {
  ISR_KIND_NONE = 0,
  ISR_KIND_SET = 1,
  ISR_KIND_CALL = 2,
  ISR_KIND_END_CALL = 3,
  ISR_KIND_CALLBACK = 4,
  ISR_KIND_CALLBACK_MATCH = 5,
  ISR_KIND_END_CALLBACK = 6,
};

// The names of the record kinds, indexed by kind.
extern const char *const isr_kind_names[7];

// True while the handle's calls are recorded: its deal names a recording file and the state words
// of the deal and of the handle are both 0.
bool isr_recording_active(const OCMO *handle);

// Appends one record "KIND keyword value" (tab-separated, kind by name) to the handle's recording
// file; does nothing while recording is not active.
void isr_record_one_line(OCMO *handle, int kind, const char *keyword, const char *value);
