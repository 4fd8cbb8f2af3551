// The pool input and the delegation of pool requests to the handle that owns the pool.
#include "api/addlinfo/pool_input.h"

#include "api/addlinfo/addl_info_results.h"
#include "deal/items/pool_side_records.h"

pool *cm_addlinfo_request_pool(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                               int32_t no, int &result) {
  auto *pip = static_cast<pool *>(info->inpval_pip);
  if (!pip) {
    result = cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_NEEDS_PIP, type);
    return nullptr;
  }
  // A pool without a handle, or one of this handle, is this deal's.
  if (pip->pi_ocmop && pip->pi_ocmop != ocmop) {
    result = cm_addlinfo_delegate(ocmop, pip->pi_ocmop, type, no);
    return nullptr;
  }
  return pip;
}

cmpiserv *cm_addlinfo_feature_piserv(cmop deal, pool *pip) {
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (s) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}
