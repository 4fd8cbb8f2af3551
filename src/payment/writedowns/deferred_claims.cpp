/*
 * Fills a tranche record's deferred-claim fields by walking every credit's chain of claim buckets
 * and adding up those that name one of the tranche's blocks. The mode picks which bucket amounts
 * are added. The accumulating and period modes add straight into the record, while the
 * previous-claims mode sums aside, because its fields end up holding either a total or the
 * not-given marker.
 */
#include "payment/writedowns/deferred_claims.h"

#include "deal/items/credits.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/tranche_mapping.h"

namespace {

// The bucket's FOR list names a block of the tranche.
bool names_block_of(cmop deal, const cmo_claim_bucket &cb, const tranche *t) {
  // Returning at the first match makes a bucket count once, even when it names several of the
  // tranche's blocks. Empty list entries match nothing.
  for (int32_t i = 0; i < cb.cbt_n_for_blocks; ++i)
    for (const trblk *n = t->t_blocks; n; n = n->next)
      if (cb.cbt_for_blocks[i] && cb.cbt_for_blocks[i] == cm_link_block(deal, n)) return true;
  return false;
}

// A stored accumulated amount, or the rebuilt one when the update file gave none.
double stored_or(double stored, double rebuilt, bool *fell_back) {
  // The marker is compared exactly, so it must reach this point unrounded. The flag is only ever
  // set here, so one rebuilt bucket is enough to have the whole field rewritten.
  if (stored != CMO_CBT_NOT_GIVEN) return stored;
  *fell_back = true;
  return rebuilt;
}

} // namespace

int cm_tranche_has_claim_buckets(cmop deal, const tranche *t) {
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n); b && b->blk_has_claim_bucket) return 1;
  return 0;
}

void cm_update_tr_dskiofld_deferclaim(cmop deal, double *rec, trp t, int32_t mode) {
  double &due = rec[DSKIOFLD_ACCUM_DEFERCLAIM_DUE];
  double &int_due = rec[DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE];
  double &paid = rec[DSKIOFLD_DEFERCLAIM_CURPAID];
  double &int_paid = rec[DSKIOFLD_DEFERCLAIM_INT_CURPAID];
  // Cleared first because the modes add to what is there; a mode the switch doesn't know leaves
  // all four at 0.
  due = int_due = paid = int_paid = 0.0;
  double claims = 0.0, interest = 0.0;
  bool claim_fell_back = false, interest_fell_back = false;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *cr = deal->items.credits[i];
    for (const cmo_claim_bucket *cb = cr ? cr->cr_claim_buckets : nullptr; cb; cb = cb->cbt_next) {
      if (!names_block_of(deal, *cb, t)) continue;
      switch (mode) {
      case CMO_DEFERCLAIM_ACCUM:
        due += cb->cbt_accum_deferclaim;
        int_due += cb->cbt_accum_deferclaim_int;
        break;
      case CMO_DEFERCLAIM_PERIOD:
        due += cb->cbt_deferred + cb->cbt_new_claim;
        int_due += cb->cbt_deferred_int;
        paid += cb->cbt_paid_old;
        int_paid += cb->cbt_paid_int;
        break;
      case CMO_DEFERCLAIM_PREVIOUS:
        // Before the period's payments and interest: what is deferred now plus what was paid,
        // less the interest the period added.
        claims += stored_or(cb->cbt_accum_deferclaim, cb->cbt_deferred + cb->cbt_paid_old,
                            &claim_fell_back);
        // Deferred interest 12 with 4 paid and 3 added by the period rebuilds to 13.
        interest += stored_or(cb->cbt_accum_deferclaim_int,
                              cb->cbt_deferred_int + cb->cbt_paid_int - cb->cbt_period_int,
                              &interest_fell_back);
        break;
      default:
        break;
      }
    }
  }
  if (mode != CMO_DEFERCLAIM_PREVIOUS) return;
  // The total mixes stored and rebuilt buckets: one stored at 100 and one rebuilt from 30 deferred
  // plus 5 paid give 135. With no rebuilt bucket, or no matching bucket at all, the field holds
  // the marker instead of 0.
  due = claim_fell_back ? claims : CMO_CBT_NOT_GIVEN;
  int_due = interest_fell_back ? interest : CMO_CBT_NOT_GIVEN;
}
