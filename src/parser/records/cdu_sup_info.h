// The CDU_SUP_INFO record: supplementary update records kept by month, which the update file of
// that month parses as its own records when their control number is above the file's.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CDU_SUP_INFO_YYMM[]; // "For deal %.200s incorrect YYMM %d in CDU_SUP_INFO "

// "CDU_SUP_INFO yymm ctrlno text": makes the store (`hdr.v_cdu_sup_infos`, 10000 month lists)
// when missing and appends to month yymm (0 to 9999, else the fatal message above) an entry with
// the control number and the rest of the record after it, as written (leading blank kept).
// Returns 0.
int cm_pars_cdu_sup_info(cmop deal, int32_t rectype);
// Frees the store with its month lists and their texts.
void cm_free_v_cdu_sup_infos(cmop deal);
