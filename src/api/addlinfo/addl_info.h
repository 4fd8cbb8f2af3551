// The frame of the additional-info request: the request families and their handler slots, the
// dispatch of a request code to its family, the reset of the results and the check that inputs a
// request does not use are zero.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The request families, each answered by one handler.
enum cm_addlinfo_family : int32_t {
  CM_ADDLINFO_DEAL_INFO = 0,
  CM_ADDLINFO_DEAL_SETTINGS,
  CM_ADDLINFO_POOL_SETTER,
  CM_ADDLINFO_POOL_ATTRIBUTES,
  CM_ADDLINFO_POOL_REQUESTS,
  CM_ADDLINFO_LOAN_DATA,
  CM_ADDLINFO_CHILD_FRACTIONS,
  CM_ADDLINFO_TRANCHE_INFO,
  CM_ADDLINFO_TRANCHE_BALANCES,
  CM_ADDLINFO_TRANCHE_COUPONS,
  CM_ADDLINFO_TRANCHE_ATTRIBUTES,
  CM_ADDLINFO_TRANCHE_ALT_IDS,
  CM_ADDLINFO_TRANCHE_LISTS,
  CM_ADDLINFO_TRANCHE_REDEMPTION,
  CM_ADDLINFO_GROUPS,
  CM_ADDLINFO_CREDIT_SUPPORT,
  CM_ADDLINFO_GROUP_SETTINGS,
  CM_ADDLINFO_INDEXES,
  CM_ADDLINFO_HPI,
  CM_ADDLINFO_CREDITS_CLASSES,
  CM_ADDLINFO_NFAMILIES
};

// A family's handler: answers request `type` with number `no` through the handle's record;
// returns 0 on success, 1 on failure (with the message set by the failure helpers of
// api/addlinfo/addl_info_results.h).
using cm_addlinfo_handler = int (*)(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                    int32_t no);

// The handlers of every family; an empty slot answers "OCMOADDLINFO type %d is not supported yet".
struct cm_addlinfo_slots {
  cm_addlinfo_handler family[CM_ADDLINFO_NFAMILIES];
};

// The built-in handler table.
const cm_addlinfo_slots &cm_addlinfo_builtin_slots();

// The family of request code `type`, or -1 for a code no family serves.
int32_t cm_addlinfo_family_of(int32_t type);

// Answers request `type` for the handle's deal `deal` inside its own error shell: 0 on success,
// 1 on failure with the message in retval_msg. Also called on a child deal's handle.
int cm_get_addl_info(OCMO *ocmop, cmop deal, int32_t type, int32_t no);

// Resets the outputs of `info` against the result buffers of the handle's deal: the plain results
// to their unset values, the message and every pointer slot to NULL; a buffer whose slot the
// caller changed is forgotten by the deal that owns it. With `receiving` given, that deal's
// handed-out pointers become this deal's (a request delegated to this deal's handle).
void addlinfo_reset_retvals(OCMO *ocmop, OCMO_ADDL_INFO *info, cmop receiving);

// Mask bits of input_must_be_zero.
enum : int32_t {
  CM_INPVAL_INT = 1,
  CM_INPVAL_PTR = 2,
  CM_INPVAL_STR = 4,
  CM_INPVAL_DATE = 8,
  CM_INPVAL_DBL = 16,
  CM_INPVAL_PIP = 32,
};

// 0 when every input the mask selects is zero, else the index (1-6) of the first one that is not
// (a NaN counts as non-zero, -0.0 as zero).
int input_must_be_zero(const OCMO_ADDL_INFO *info, int32_t mask);

// The name of the input of index 1-6 that input_must_be_zero returns, as the message shows it.
const char *cm_inpval_name(int index);

// The handle's request record, made zero-filled on the C heap on first use (when the handle was
// filled without one); NULL when it cannot be made.
OCMO_ADDL_INFO *cm_addlinfo_record_of(OCMO *ocmop);

// Frees the handle's request record and clears the field; run when the handle is freed.
void cm_free_addl_info_record(OCMO *ocmop);
