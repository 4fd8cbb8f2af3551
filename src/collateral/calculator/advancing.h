// Servicer advancing on defaulted loans: the servicer pays the holder the
// interest, the servicing and the scheduled principal that defaulted loans in
// the recovery pipeline no longer pay, and is reimbursed out of the liquidation
// proceeds.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;
struct mb_work_fixed;
struct period_credit;

// The ten additional collateral vectors, by their bit in the block's vector
// mask.
enum cmbs_addl_vect : int32_t {
  CMBS_ADDL_ADVANCED_INT = 0,
  CMBS_ADDL_ADVANCED_PRINC = 1,
  CMBS_ADDL_UNADVANCED_INTLOSS = 2,
  CMBS_ADDL_ACCUM_ADVANCE_ONLIQ = 3,
  CMBS_ADDL_ACCUM_INTLOSS_ONLIQ = 4,
  CMBS_ADDL_ACCUM_INTRECOV_ONLIQ = 5,
  CMBS_ADDL_FORB_AMT = 6,
  CMBS_ADDL_FORB_RECOV = 7,
  CMBS_ADDL_FORB_ACCUM = 8,
};

// The additional vector k of the block, or null when the caller did not ask for
// it.
double *cmbs_addl_vect(mb *block, int32_t k);
// Writes v to entry p of the additional vector k (when asked for), scaled by `scale` for a
// block that carries part of the loan.
void cmbs_put_addl(mb *block, const mb_work_fixed &f, int32_t k, int32_t p, double v,
                   double scale);

// The amounts that wait in entry q of the block's vectors for the liquidation of period q.
// The interest-loss split (w_intloss_on) keeps its three in cells that period q overwrites
// with its own figures; without the split they are null.
struct pending_liq {
  double *adv;      // advances to reimburse: "ACCUM_ADVANCE_ONLIQ" when asked for, else the
                    // penalty cells when the loss takes the advances in (w_def_opt3 128)
  double *intloss;  // "ACCUM_INTLOSS_ONLIQ": the lost interest that stays lost
  double *frac;     // split: the liquidation-weighted share of lost interest that stays lost
  double *rec_int;  // split: the lost interest the liquidation recovers
  double *rec_serv; // split: the servicing the liquidation recovers
};
pending_liq cmbs_pending_liq(mb *block, const mb_work_fixed &f);

// The period's advances, after its default and before its liquidations: the
// advanced principal leaves the pending liquidations and the pipeline and is
// paid now; the advanced interest and servicing on the pipeline and the
// period's default are paid now; what is advanced is held for reimbursement at
// each liquidation period.
void cmbs_advance_period(mb *block, mb_work *w, const pending_liq &pend, period_credit &c);

// The interest and servicing lost on the principal pending liquidation in each period q of
// the recovery window (their unadvanced part under advancing), booked at q: in
// "ACCUM_INTLOSS_ONLIQ", or under the interest-loss split in its recoverable and lost shares.
void cmbs_book_pending_intloss(mb *block, mb_work *w, const pending_liq &pend, int32_t p);

// The last period whose pending liquidations the period p can see: p plus the
// recovery lag, within the horizon and the block's vectors.
int32_t cmbs_pending_last(const mb *block, const mb_work *w, int32_t p);
