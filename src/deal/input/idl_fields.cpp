// Reading reference-table fields as text (see deal/input/idl_fields.h).
#include "deal/input/idl_fields.h"

#include <cstdio>

const char CMO_MSG_DATAVAL_BAD_FLDNO[] = "ERROR: DP_GET_DATAVAL: bad fldno - %d";
const char CMO_MSG_DATAVAL_MISMATCH[] = "ERROR: DP_GET_DATAVAL: data type mismatch";

bool cm_idl_field_text(dpp dp, int32_t fldno, std::string &out) {
  out.clear();
  // With nflds 3 the valid numbers are 0 to 2. A table without a value array is reported with the
  // same message, whatever the number.
  if (fldno < 0 || fldno >= dp->nflds || !dp->vals) {
    char msg[64];
    std::snprintf(msg, sizeof msg, CMO_MSG_DATAVAL_BAD_FLDNO, fldno);
    if (dp->msgfcn) dp->msgfcn(dp->msgarg, msg);
    return false;
  }
  dataval &v = dp->vals[fldno];
  if (v.kind == DPV_STRING) {
    if (v.v.s) out = v.v.s;
    // A NULL string gives false without a message, unlike the other failures.
    return v.v.s != nullptr;
  }
  if (v.kind == DPV_CHAR) {
    char *text = nullptr;
    dp_convert_chrval_to_strval(dp, &v, &text);
    // An empty character value still returns true, with out left empty.
    if (text && text[0]) out.assign(1, text[0]);
    return true;
  }
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, CMO_MSG_DATAVAL_MISMATCH);
  return false;
}
