// The period end of a whole-business asset: the loan engine has run the asset's period, and the
// whole-business figures replace its results. Income items (formulas or lease rent) are interest,
// or principal when AS_PRINC; expenses not paid by the deal come off the interest; the CURVAL
// formula is the balance while the asset runs, and at its term the balance is liquidated at the
// LIQVAL fraction.
#pragma once

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

void cm_wb_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp);
