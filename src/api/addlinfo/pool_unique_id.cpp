// The pool-id request (see api/addlinfo/pool_unique_id.h). The verification table belongs to the
// environment the deal tree shares; it is built on first use and not rebuilt when pools change.
#include "api/addlinfo/pool_unique_id.h"

#include <cstring>
#include <string>

#include "api/addlinfo/pool_input.h"
#include "api/support/pool_count.h"
#include "api/utility/pool_support.h"
#include "collateral/conversion/pool_identifiers.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kIncorrectInput = "OCMOADDLINFO_PIP_UNIQUE_ID: incorrect input ";
constexpr const char *kTopmostOnly =
    "OCMOADDLINFO_PIP_UNIQUE_ID with OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY may only use "
    "topmost deal ocmo";
constexpr const char *kNeedsId =
    "OCMOADDLINFO_PIP_UNIQUE_ID with OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY required inpval_str "
    "!= NULL";
constexpr int32_t kTableBits = 10;

// Adds the identifier under the next index, with the plain identifier as the index's text.
void add_id(cmop deal, cmoenv *env, const std::string &id, const std::string &plain) {
  orvexsys_add_to_hash_table(env->pip_unique_id_hash, id.c_str(), env->n_pip_unique_ids,
                             &deal->ctx);
  cmo_append_vect(deal, env->pip_unique_ids, env->n_pip_unique_ids,
                  cmo_copy_text(deal, plain.c_str()), 1);
}

int verify(const cm_addlinfo_request &r) {
  if (r.info->inpval_int != OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY)
    return cm_addlinfo_fail_text(r.deal, r.info, kIncorrectInput);
  if (r.deal->parent) return cm_addlinfo_fail_text(r.deal, r.info, kTopmostOnly);
  const char *id = r.info->inpval_str;
  if (!id) return cm_addlinfo_fail_text(r.deal, r.info, kNeedsId);
  cmoenv *env = cm_thread_get_cmoenvp(r.deal);
  if (!env->pip_unique_id_hash) {
    orvexsys_make_hash_table(nullptr, -1, kTableBits, &r.deal->ctx, &env->pip_unique_id_hash);
    env->pip_unique_id_hash->owns_keys = 1; // the identifiers are built texts
    cmoi_count_npools(r.deal, r.ocmop, cmoi_make_hash_table_pip_unique_id_fcn);
  }
  const int32_t i = orvexsys_hash_lookup(id, static_cast<int32_t>(std::strlen(id)),
                                         env->pip_unique_id_hash);
  if (i < 0 || i >= env->n_pip_unique_ids) return 0;
  if (const char *plain = env->pip_unique_ids[i]) cm_addlinfo_text(r.deal, r.info, plain);
  else r.info->retval_ptr = nullptr;
  return 0;
}

} // namespace

// The pool's identifiers are made with the deal it belongs to (a child deal's pools carry the top
// deal's handle); the table's entries are the top deal's, as the table is.
void cmoi_make_hash_table_pip_unique_id_fcn(OCMO *handle, const char *, pool *pip, int32_t,
                                            int32_t, int32_t) {
  const cmop own = cm_pip_deal(pip);
  const cmop deal = own ? own : handle->ocmo_cmop;
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  cmoenv *env = cm_thread_get_cmoenvp(top);
  const std::string plain = cm_gen_unique_pip_id(deal, pip, 0);
  add_id(top, env, plain, plain);
  const std::string with_cusip = cm_gen_unique_pip_id(deal, pip, 1);
  if (with_cusip != plain) add_id(top, env, with_cusip, plain);
}

int cm_addlinfo_pip_unique_id(const cm_addlinfo_request &r) {
  if (!r.info->inpval_pip) return verify(r);
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(r.ocmop, r.deal, r.info, r.type, r.no, result);
  if (!pip) return result;
  const int32_t form = r.info->inpval_int == OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_CUSIP ? 1 : 0;
  cm_addlinfo_text(r.deal, r.info, cm_gen_unique_pip_id(r.deal, pip, form).c_str());
  return 0;
}
