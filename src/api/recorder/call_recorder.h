// The call recorder: while a deal handle's settings named a recording file, the recorded entry
// points, the error routine and the file openers write their records through these writers.
//
// The open recording of a deal (its datapipe and call format buffer) is kept by this module,
// keyed by the deal, so the deal record carries only the file name and the call-number stack
// (`isr_steps`, whose size is the call level). Every record is written and flushed under one
// lock, as file-open records can come from the deal's worker threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/ocmo.h"
#include "api/recorder/recording_format.h"

// Destination codes of the numeric and text writers: a SET record, a CALLBACK_MATCH record or an
// entry of a match list; the odd codes take a vector reference as keyword.
enum : int {
  ISR_DEST_SET = 2,
  ISR_DEST_SET_VECT = 3,
  ISR_DEST_MATCH = 4,
  ISR_DEST_MATCH_VECT = 5,
  ISR_DEST_LIST = 6,
  ISR_DEST_LIST_VECT = 7,
};

// One command of a recording as the player holds it, and the entries of a match list.
struct isr_cmd {
  isr_cmd() = default;
  isr_cmd(int kind, std::string key, std::string text)
      : step(kind), keyword(std::move(key)), value(std::move(text)) {}
  int step = 0; // step kind
  std::string keyword;
  std::string value;
  int32_t level = 0; // the call level it stands at
  int32_t line = 0;  // its line in the recording file
  std::vector<isr_cmd> match; // a CALLBACK's CALLBACK_MATCH records
};
using isr_cmd_list = std::vector<isr_cmd>;

// The call numbers of ocmo_isr_steps_namelist that the recorder writes.
enum : int {
  ISR_CALL_DEAL = 1,
  ISR_CALL_CASHFLOWS = 2,
  ISR_CALL_STATS = 3,
  ISR_CALL_SET_INDEX_FORECAST = 4,
  ISR_CALL_SET_PMT_TO_PMT_MODE = 5,
  ISR_CALL_CLUSTER_POOLS = 6,
  ISR_CALL_DECLUSTER_POOLS = 7,
  ISR_CALL_TRANCHENUM = 8,
  ISR_CALL_FORWARD_SETTLE_DATE = 9,
  ISR_CALL_USE_BV_COLL = 10,
  ISR_CALL_APPLY_COLLAT_TRANSACT_SET = 11,
  ISR_CALL_FREE = 12,
  ISR_CALL_INDEX_CALLBACK = 13,
};

// The position of a call name in ocmo_isr_steps_namelist ("dummy" is 0); -1 for no call name.
int isr_call_number(const char *name);

// True when the handle's calls are recorded: the handle is present, its deal names a recording
// file, no player drives the deal (its state word is 0) and the handle is not a child deal's
// reduced handle (its level word is 0).
bool isr_recording_active(const OCMO *handle);

// Opens the recording file of the handle's deal and writes the three head records; 0 on
// success, 1 when the file cannot be opened. The settings record is not used.
int isr_start_recording(OCMOMISC *settings, OCMO *handle);

// Builds in the deal's call format buffer the format of the call's parameter list, and returns it.
const char *isr_fmt_fcn_call(OCMO *handle, int call);

// Writes one record: FUNCTION is two blanks per open level and the step kind's word. END_CALL
// and END_CALLBACK lower the level first; CALL and CALLBACK push the keyword's call number and
// raise it after. Opens the file when it is not open yet.
void isr_record_one_line(OCMO *handle, int kind, const char *keyword, const char *value);

// The numeric writer: n values of the value kind, joined, as a SET or CALLBACK_MATCH record or a
// match-list entry by the destination code; an odd code makes the keyword the vector reference
// "#<call name>_arg_<argno>(<address>)".
void isr_record_vect(OCMO *handle, int dest, const char *keyword, int call, int argno, int kind,
                     const double *dvals, const int32_t *ivals, const long *lvals, int n,
                     isr_cmd_list *list);

// The text writer: the text with every newline as "~" ("NULL" when absent), routed as above.
void isr_record_str(OCMO *handle, int dest, const char *keyword, const char *value,
                    isr_cmd_list *list);

// Writes the settings of the call's section through the settings matcher.
void isr_record_step_settings(OCMO *handle, int call, int dest, isr_cmd_list *list);

// Writes the CALL record of a call: its parameters printed with the call's format, in the order
// the call takes them.
void isr_record_call(OCMO *handle, int call, ...);

// The records around a call of the caller's index callback: before it, the CALLBACK record, the
// index number and the index name as CALLBACK_MATCH records; after it, the settings it leaves
// as SET records, END_CALLBACK and an empty record.
void isr_record_callback_start(OCMO *handle, int32_t index);
void isr_record_callback_end(OCMO *handle);

// Writes END_CALL of the call and the empty record that follows it.
void isr_record_end_call(OCMO *handle, int call);

// Closes the recording file; reports "Unable to finish recording to ISR file ..." when none is
// open. The second argument is ignored.
void isr_finish_recording(OCMO *handle, void *unused);

// Closes the deal's recording, if one is open, without writing anything: for a handle released
// without ocmo_free (a failed open).
void isr_drop_recording(const OCMO *handle);
