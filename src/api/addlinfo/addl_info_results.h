// What the handlers of the additional-info families share: reporting a failure into the deal's
// message buffer, handing out the deal's result buffers, the shared validation messages, and
// delegation of a request to the handle of a child deal.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// A request as a family's handler receives it.
struct cm_addlinfo_request {
  OCMO *ocmop;
  cmop deal;
  OCMO_ADDL_INFO *info;
  int32_t type;
  int32_t no;
};

// Shared validation messages of the families.
extern const char CM_ADDLINFO_MSG_TRNUM[];         // "Invalid trnum passed - %d"
extern const char CM_ADDLINFO_MSG_GROUPNO[];       // "Invalid group num passed - %d"
extern const char CM_ADDLINFO_MSG_NEEDS_PIP[];     // " requires ocmo_addl_infop->inpval_pip != NULL (%d)"
extern const char CM_ADDLINFO_MSG_NEEDS_DATE[];    // " requires ocmo_addl_infop->inpval_date  != 0 (%d)"
extern const char CM_ADDLINFO_MSG_NEEDS_PTR[];     // " requires ocmo_addl_infop->inpval_ptr != NULL (%d)"
extern const char CM_ADDLINFO_MSG_NO_ZERO[];       // "addl_info_no must be 0 - (%d)"
extern const char CM_ADDLINFO_MSG_INPVAL_ZERO[];   // "inpval_%s must be 0"

// Formats the message into the deal's message buffer, sized from the formatted text, points
// retval_msg at it and returns 1 (the handler's failure result).
int cm_addlinfo_fail(cmop deal, OCMO_ADDL_INFO *info, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The same for a message taken as it is.
int cm_addlinfo_fail_text(cmop deal, OCMO_ADDL_INFO *info, const char *message);

// The mark that follows a caller's text cut to 100 characters ("%.100s%s"): "..." when the text
// is longer, else "".
const char *cm_addlinfo_cut_mark(const char *text);

// input_must_be_zero with its failure: 0 when the inputs are zero, else 1 with "inpval_%s must
// be 0".
int cm_addlinfo_inputs_zero(cmop deal, OCMO_ADDL_INFO *info, int32_t mask);

// Hands out the deal's buffer of a list slot, grown to hold `count` elements (the contents kept,
// the growth zero-filled), and points the record's slot at it. The caller writes the elements.
int32_t *cm_addlinfo_vint(cmop deal, OCMO_ADDL_INFO *info, int32_t count);
int32_t *cm_addlinfo_vlong(cmop deal, OCMO_ADDL_INFO *info, int32_t count);
double *cm_addlinfo_vdbl(cmop deal, OCMO_ADDL_INFO *info, int32_t count);
char **cm_addlinfo_vstr(cmop deal, OCMO_ADDL_INFO *info, int32_t count);
void **cm_addlinfo_vptr(cmop deal, OCMO_ADDL_INFO *info, int32_t count);

// Copies the text into the deal's text buffer and hands it out in retval_ptr.
char *cm_addlinfo_text(cmop deal, OCMO_ADDL_INFO *info, const char *text);

// A tranche's identifier list: its count in retval_int and, when not empty, the list's texts in
// retval_vstr and a copy of the first in retval_ptr (none when the first is NULL).
int cm_addlinfo_identifier_list(cmop deal, OCMO_ADDL_INFO *info, char *const *list,
                                int32_t count);

// Hands out in retval_vptr a list of `count` pointers to pair records that the deal keeps (in its
// long buffer, reused by later requests); the caller fills the records. NULL when the buffers
// cannot grow.
OCMO_INT_PAIR **cm_addlinfo_pairs(cmop deal, OCMO_ADDL_INFO *info, int32_t count);

// A request (or a part of one) that needs what the engine does not hold yet: raises "<what>
// <name> is not supported yet" and, when that error comes back, fails with the same message.
int cm_addlinfo_not_supported(cmop deal, OCMO_ADDL_INFO *info, const char *what,
                              const char *name);

// Answers the request through the handle of the child deal that owns the pool: the record is
// copied to the child's, answered there and copied back; the results then live in the child's
// buffers, which the next request on `ocmop` checks for a hand-over. 0 on success, 1 on failure
// (the message is the child's).
int cm_addlinfo_delegate(OCMO *ocmop, OCMO *child, int32_t type, int32_t no);
