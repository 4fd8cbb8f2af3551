// Writing of call-recording lines into the recording file of a handle's deal.
#include "api/recorder/call_recorder.h"

#include <cstdio>

#include "deal/record/deal.h"

const char *const isr_kind_names[7] = {
    "",               // 0
    "SET",            // 1
    "CALL",           // 2
    "END_CALL",       // 3
    "CALLBACK",       // 4
    "CALLBACK_MATCH", // 5
    "END_CALLBACK",   // 6
};

bool isr_recording_active(const OCMO *handle) {
  const cmo *deal = handle->ocmo_cmop;
  return deal && !deal->isr_filename.empty() && deal->isr_state == 0 && handle->isr_level == 0;
}

void isr_record_one_line(OCMO *handle, int kind, const char *keyword, const char *value) {
  if (!isr_recording_active(handle)) return;
  const char *kind_name = kind >= 0 && kind < 7 ? isr_kind_names[kind] : "";
  std::FILE *out = std::fopen(handle->ocmo_cmop->isr_filename.c_str(), "a");
  if (!out) return;
  std::fprintf(out, "%s\t%s\t%s\n", kind_name, keyword ? keyword : "", value ? value : "");
  std::fclose(out);
}
