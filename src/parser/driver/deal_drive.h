// The per-deal parse driver: it runs the stages of a deal's parse in their fixed order (set-up,
// the deal file, the latest update file, child deals, validation, the three post-parse drivers,
// the update-file history, the top deal's clean-up, vector sizing), each through its handler
// slot, and closes the deal's files at the end.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "parser/driver/drive_slots.h"

// Message texts.
extern const char CMO_MSG_CDI_NOT_OPENED[];  // "For deal %.200s CDI file %s cannot be opened"
extern const char CMO_MSG_INSTRUCT_NO_TRBLK[];  // body callback without tranche callback
extern const char CMO_MSG_INSTRUCT_NO_SCHED[];  // body callback without schedule callback
extern const char CMO_MSG_INSTRUCT_NO_COLLAT_NEW[]; // ... without pool callback in DEAL_NEW mode
extern const char CMO_MSG_INSTRUCT_TRBLKU_NO_COLLAT[]; // tranche updates without pool callback

// Raises the fatal "not supported yet" error for an unfilled slot (what: "Record", "Stage", ...;
// name: the record's keyword or the stage); while a file is read it carries the record window.
// Returns 0 when the error was taken by a trap.
int cm_drive_not_supported(cmop deal, const char *what, const char *name);

// Runs the stage's slot; an empty slot is the "not supported yet" error.
void cm_drive_stage(cmop deal, int32_t stage);

// Parses the deal: 0 when parsed, 1 when the parse stopped early. The deal file is the deal's
// formulated file name (cm_formulate_deal_name when none was formulated yet). With the caller's
// INSTRUCT body callback no deal file is opened: the body writer writes the deal text into a
// memory body, the tranche and schedule callbacks must be there too, and the text is read as
// the deal file. Errors leave through cm_errdie.
int32_t cm_deal_drive(cmop deal);

// The parse of the opened deal file: its first line, then every record through the dispatcher.
void cm_pars_cdi(cmop deal);

// Releases the deal's parse buffers (record buffers, file text, read-ahead buffer) and closes its
// deal file; the input kind becomes CMO_PARSED.
void cm_deal_close(cmop deal);
