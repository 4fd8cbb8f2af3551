#include "payment/writedowns/unrealized_writedowns.h"

#include "clock/deal_clock.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr uint16_t kNoSupport = 2; // t_cs_flags: excluded from writedowns and support

double unrealized_of(const cm_block_writedown &w, int32_t reason, int32_t alt) {
  if (reason == CMO_UWD_REASON_4) return alt ? w.unreal_wd4_alt : w.unreal_wd4;
  return alt ? w.unreal_wd_alt : w.unreal_wd;
}

} // namespace

int cm_tranche_no_support(const tranche *t) { return (t->t_cs_flags & kNoSupport) ? 1 : 0; }

double cm_get_unrealized_writedownaccum(cmop deal, trp t, int32_t reason, int32_t alt,
                                        int32_t force) {
  if (reason == CMO_UWD_REASON_NONE || cm_tranche_no_support(t)) return 0.0;
  double sum = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    const block *b = cm_link_block(deal, n);
    if (!b) continue;
    const cm_block_writedown &w = cm_block_wd(deal, b);
    if (reason == CMO_UWD_REASON_4 && w.b_no_uwd4 && !force) continue;
    sum += n->prin_share * unrealized_of(w, reason, alt);
  }
  return sum;
}

double cmo_get_implied_writedown(cmop deal, trp t, int32_t, int32_t) {
  if (cm_tranche_no_support(t)) return 0.0;
  // Only an executed optional redemption would show one outside payment-rule periods; the
  // period loop runs none yet.
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return 0.0;
  double sum = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n)) sum += n->prin_share * cm_block_wd(deal, b).implied_wd;
  return sum;
}
