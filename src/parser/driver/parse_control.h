// The caller's parse-control callback: at fixed stages of a deal's parse the caller may change
// the deal mode in which the deal (typically a child deal) is parsed, and one descriptive-
// information setting. The function called for any deal of a tree is the one in the top deal's
// copy of the alternate-use settings; the user pointer is the deal's own.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The callback: (the deal's public handle, stage, record, user pointer, 0, 0); a non-zero answer
// asks the parser to apply the record.
using cm_parse_control_fcn_t = int32_t (*)(OCMO *handle, int32_t stage, int32_t *record,
                                           void *userp, int32_t zero1, int32_t zero2);

// Stages: 1 before the collateral of the latest update file is read, 2 after the deal's
// collateral has been parsed and derived (right before its pools are clustered).
enum : int32_t {
  CMO_PARSE_CONTROL_LATEST_CDU = 1,
  CMO_PARSE_CONTROL_COLLAT = 2,
};

// The three words of the parse-control record.
enum : int32_t {
  CMO_PCR_MODE = 0,        // the deal mode (the caller's answer: the mode it wants)
  CMO_PCR_DESCRIPTIVE = 1, // the deal's copy of alto_ignore_descriptive_info
  CMO_PCR_THIS_DEAL = 2,   // 0; set by the caller to have the deal treated as the top deal
  CMO_PCR_WORDS = 3,
};

// Message text.
extern const char CMO_MSG_PARSE_CONTROL_MODE[];
// "altu_parse_control_fcn cannot set deal mode to OCMODEAL_NEW or OCMODEAL_SEASONED_SCHED"

// 1 when the top deal's settings copy holds a parse-control function and, with own_too, the
// deal's own copy as well.
int cm_has_parse_control_fcn(cmop deal, int own_too);

// Calls the parse-control function for the stage when the top deal's copy holds one and the
// stage is above the last stage called for the deal (each stage at most once, in increasing
// order). Before the call the record is filled (deal mode, descriptive-info copy, 0) and the
// deal's requested-mode byte is cleared; the call runs under the thread lock when threads run,
// with the error record set up for a user callback (an error the caller raises inside with
// ocmo_raise_errdie is raised in the deal afterwards). On a non-zero answer a changed mode
// becomes the deal mode (modes 0 and 5 are refused: fatal), and a changed descriptive-info value
// is kept unless the deal has a PASS_THRU tranche.
void cm_call_parse_control_fcn(cmop deal, int32_t stage);
