// The side records of a pool line that its descriptive items fill: the servicing record
// (`cmpiserv`) and the loan-attribute record (`loanattr`), each made on first use through the
// deal's allocation context, and their release.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool record that stands for the loan: a phase of a PHASE loan gives the loan's own record.
pool *cm_loan_pip(pool *pip);

// Hangs a servicing record with its defaults (monthly, from age 0) on the pool record; nothing
// when it has one.
void cm_malloc_piservp(cmop deal, pool *pip);

// The loan's loan-attribute record (that of the loan's own pool record for a phase), made on
// first use.
loanattr *cm_pars_make_loanattrp(cmop deal, pool *pip);

// The loan's record of its terms before modification (UNMODIFIED), hung on its servicing
// record: made with the unset terms, ages, coupon, balance, factor and fee when `create` is set
// (the servicing record first when missing); without create NULL when there is none.
pool *cm_get_unmodified_pip(cmop deal, pool *pip, int create);

// Releases the pool's servicing stages (with the pre-modification record) and loan-attribute
// record with their texts.
void cm_free_pool_side_records(cmop deal, pool *pip);
