/*
 * Reads, sets or seeks by a field of a known kind, sending a mismatch to the handle's message
 * function, if set, and carrying on.
 */
#include "datapipe/typed_fields.h"

const char *const DP_MSG_GET_MISMATCH = "ERROR: DP_GET_DATAVAL: data type mismatch";
const char *const DP_MSG_SET_MISMATCH = "ERROR: DP_SET_DATAVAL: data type mismatch";

namespace {

constexpr int32_t kSeekExactKey = 4;

void report(dpp dp, const char *message) {
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, message);
}

} // namespace

double dp_double_field(dpp dp, int32_t fldno) {
  const dataval &v = dp->vals[fldno];
  if (v.kind == DPV_DOUBLE) return v.v.d;
  report(dp, DP_MSG_GET_MISMATCH);
  return DP_NA_DBL;
}

void dp_set_double_field(dpp dp, int32_t fldno, double value) {
  dataval &v = dp->vals[fldno];
  if (v.kind == DPV_DOUBLE) v.v.d = value;
  else report(dp, DP_MSG_SET_MISMATCH);
}

bool dp_seek_text_key(dpp dp, int32_t fldno, const char *key) {
  dp_seek_datapipe(dp, 0, 0);
  dataval &v = dp->vals[fldno];
  // Frees a text the field owns while its pointer is still there to free.
  dp_clear_dataval_fld(dp, &v);
  const bool text = v.kind == DPV_STRING;
  if (text) {
    v.v.s = const_cast<char *>(key);
    // Marked as borrowed, so a later clear drops the pointer without freeing the caller's text.
    v.owns_string = 0;
  } else {
    report(dp, DP_MSG_SET_MISMATCH);
  }
  const bool found = dp_seek_datapipe(dp, kSeekExactKey, fldno) == 0;
  // Only a leftover key is detached; any other pointer was put there during the seek and stays.
  if (text && v.v.s == key) v.v.s = nullptr;
  return found;
}
