// The side records of a pool line that its descriptive items fill: the servicing record
// (`cmpiserv`, of the loan and of its later ARM stages), the loan-attribute record (`loanattr`)
// and the prepayment-restriction record (`ymp`), each made on first use through the deal's
// allocation context, and their release.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool record that stands for the loan: a phase of a PHASE loan gives the loan's own record.
pool *cm_loan_pip(pool *pip);

// Hangs a new servicing record with its defaults (12 payments a year, the deal's three default
// words, survival factor 1.0) on the pool record and marks the deal as having servicing records;
// returns the new record. A pool that has a record keeps it and gets NULL. A NULL pool gives a
// record that nobody holds yet.
cmpiserv *cm_malloc_piservp(cmop deal, pool *pip);

// Gives the ARM stage record its own servicing record (12 payments a year, survival factor 1.0)
// when it has none, and marks the deal as having servicing records.
void cm_malloc_arm_piservp(cmop deal, pi_arm *arm);

// The pool's servicing record, made when missing, with the mark of a SEASONED WALA cleared:
// the way every keyword that writes the record takes it. NULL only when it cannot be made.
cmpiserv *cm_get_piserv(cmop deal, pool *pip);

// The servicing record in force at the loan month: the loan's own, replaced in chain order by
// the record of each stage of the loan's stage list (the internal block's own, else the pi_arm
// chain after its first record) whose start month is not after the month. NULL when the last
// such stage has no record of its own: the callers then take the loan's own record.
cmpiserv *cmo_current_pi_stage_cmpiservp(cmop deal, const pool *pip, int32_t month);
// The loan's day counts and business days change by stage (DAYCOUNT given for a later stage).
inline bool cm_pi_conventions_by_stage(const pool *pip) {
  return pip->pi_cmpiservp && (pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_STAGE_CONVENTIONS);
}

// Frees the servicing record in `slot` with everything it owns (formulas, conventions, rates,
// texts, the pre-modification record) and clears the slot.
void cm_free_cmpiserv(cmop deal, cmpiserv *&slot);

// The loan's loan-attribute record (that of the loan's own pool record for a phase), made on
// first use with its maximum draw unset (-1e-20).
loanattr *cm_pars_make_loanattrp(cmop deal, pool *pip);

// The loan's prepayment-restriction record (that of the loan's own pool record for a phase),
// made on first use with its penalties on the shared zero vector.
ymp *cm_pars_make_ymp(cmop deal, pool *pip);

// Frees the record in `slot` with its vectors and formulas and clears the slot.
void cm_free_ymp(cmop deal, ymp *&slot);

// The loan's record of its terms before modification (UNMODIFIED), hung on its servicing
// record: made with the unset terms, ages, coupon, balance, factor and fee when `create` is set
// (the servicing record first when missing); without create NULL when there is none.
pool *cm_get_unmodified_pip(cmop deal, pool *pip, int create);

// Releases the pool's servicing record (with the pre-modification record), loan-attribute
// record with its texts and prepayment-restriction record.
void cm_free_pool_side_records(cmop deal, pool *pip);
