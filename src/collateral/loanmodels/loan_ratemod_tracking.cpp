// Rate-modification tracking of a loan: the set-up decides whether the run follows the part of
// the coupon that modifications took off, so that optimal interest can be reported against the
// unmodified coupon.
#include "collateral/loanmodels/loan_ratemod_tracking.h"
#include "api/ocmo_cfassum.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// A loan whose coupon can differ from its unmodified one.
bool can_be_modified(const loan_call &c) {
  if (c.w->fx.w_forb_as_nonpbal) return true;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (s && s->serv_unmodified_pip) return true;
  return c.cfa && c.cfa->cfa_ratemod.cfaratemod_nrate > 0 &&
         c.pip->pi_category != CMO_POOL_CAT_SWAP && !(s && s->cmpiserv_pistlp);
}

} // namespace

void cm_loan_cb_track_ratemod(loan_call &c) {
  if (!(c.deal->items.coll_need_flags & CMO_COLL_SYM_UNMODIFIED)) return;
  if (!c.block->mb_voptimalinterest) return;
  if (can_be_modified(c)) c.w->fx.w_optimal = 1;
}
