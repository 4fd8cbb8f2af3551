// ARM coupon vectors of the prepayment models.
#include "collateral/prepaymodels/arm_coupon_vector.h"

#include <algorithm>

#include "collateral/calculator/arm_resets.h"
#include "collateral/calculator/block_defaults.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/collateral/cur_age_at_pars.h"

namespace {

// The temporary calculator block of one computation, freed on every way out. Its vectors are
// sized for the model months whatever the deal's own vectors are sized for; the deal's size is
// put back as soon as they are made.
class temp_block {
public:
  explicit temp_block(cmop deal) : deal_(deal), block_(cmo_alloc_record<mb>(deal)) {
    cmbs__init(block_);
    const vect_len_scope sized(deal, CMO_PPMDL_NMONTHS + 1);
    block_ = cmomb_alloc_realloc(deal, block_, CMO_MB_STANDALONE, 0);
  }
  ~temp_block() { cmo_mb_free_record(deal_, &block_); }
  temp_block(const temp_block &) = delete;
  temp_block &operator=(const temp_block &) = delete;
  mb *get() const { return block_; }

private:
  struct vect_len_scope {
    cmop deal;
    int32_t kept;
    vect_len_scope(cmop d, int32_t at_least) : deal(d), kept(d->vect_len) {
      d->vect_len = std::max(kept, at_least);
    }
    ~vect_len_scope() { deal->vect_len = kept; }
  };
  cmop deal_;
  mb *block_;
};

// The months of the block's projection, at most the model's 360: the calculator's periods run
// from the pool's current age to the end of its remaining term.
int32_t block_months(const mb &block) {
  return std::min<int32_t>(block.hd.mb_orig_term - block.hd.mb_age, CMO_PPMDL_NMONTHS);
}

} // namespace

void ppmdl_arm_coup_vector(OCMO *h, pool *p) {
  ppi_pmdl *r = nullptr;
  ppmdl_loan *loan = ppmdl_checked_loan(h, p, "PPMDL_ARM_COUP_VECTOR", &r);
  if (!loan) return;
  cmop d = h->ocmo_cmop;
  cmop e = p->pi_owner ? p->pi_owner : d;
  const pi_arm *s = cm_get_current_armp(e, p->pi_armp, cm_cur_age_at_pars(e, p), 0);
  if (!loan->arm_coup_vect) loan->arm_coup_vect = std::make_unique<ppmdl_vect>();
  ppmdl_vect &out = *loan->arm_coup_vect;

  const temp_block holder(d);
  mb *block = holder.get();
  cm_pi_to_mbs(d, p, block);
  // Only the coupon path is wanted: no period of this block is projected, so the run's
  // per-period callback has nothing to serve.
  block->hd.mb_user_1per_fcn = nullptr;
  const double serv = block->hd.mb_serv_rate;
  int32_t n = 0;
  if (s && s->piarm_index_code >= 0) {
    const ppmdl_vect &rates = ppmdl_required_rate_vect(h, *r, s->piarm_index_code);
    cm_pi_to_mbs_arm_static(d, p, s, block);
    n = std::max(block_months(*block), 0);
    for (int32_t t = 0; t <= n; ++t)
      block->mb_vindexrate[t] = t < CMO_PPMDL_NMONTHS ? rates[static_cast<size_t>(t)]
                                                      : block->mb_vindexrate[t - 1];
    block->hd.mb_arm_nrates = n;
    block->hd.mb_arm_nhist = static_cast<int16_t>(n);
    block->mb_vcoupon[0] = p->pi_wac;
    if (cmbs__indexarm(block) != 0) n = 0;
  }
  // Without a reset path (no index, no remaining term, a block the calculator refused) the
  // pool's coupon of today stands for every month.
  if (n <= 0) {
    std::fill(out.begin(), out.begin() + CMO_PPMDL_NMONTHS, p->pi_wac + serv);
    return;
  }
  for (int32_t t = 0; t < CMO_PPMDL_NMONTHS; ++t)
    out[static_cast<size_t>(t)] =
        t < n ? block->mb_vcoupon[t] + serv : out[static_cast<size_t>(t - 1)];
}
