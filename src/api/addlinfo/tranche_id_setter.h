// Request OCMOADDLINFO_SET_TR_INFO: a caller sets one identifier of a tranche (inpval_int
// SET_TR_CUSIP, SET_TR_ISIN, SET_TR_BBGID, SET_TR_BBGTK or SET_TR_CSI, the text in inpval_str).
// The CUSIP, ISIN and CSI change in the tranche at once; every identifier but the CSI is also
// kept as a pending text for the alternate-identifier request to apply.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// Answers the request for tranche `no`: 0, or 1 with the message in retval_msg; a failed check
// changes nothing of the tranche.
int cm_addlinfo_set_tr_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no);
