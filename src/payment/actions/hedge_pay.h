// Hedge payments: what each leg of a hedge owes in the current period (with interest on earlier
// unpaid amounts, the floor at zero, the termination payment of a terminated hedge and the
// netting of negative amounts across the legs), the recording of payments made on a leg, the
// HEDGE pay action of the payment rules and the carrying of unpaid amounts at the period's end.
#pragma once

#include <cstdint>

#include "deal/items/hedges.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Standard-variable type whose value per collateral period tells whether termination payments
// are computed.
constexpr int32_t CMO_STD_CALC_HEDGE_TERM_PMTS = 48;

extern const char CMO_MSG_HEDGE_NEGATIVE_OPTPMT[]; // hedge, leg, amount

// The hedge's TERMINATION_DATE when given, else 0 (a forecast termination date is not built).
int32_t cm_hedge_terminate_date(cmop deal, const hedge *h);

// 1 when the hedge is terminated at `date`: never while a hedge leg's present value runs; after
// an optional redemption's period in an ordinary run; else on or after its termination date.
int32_t cm_hedge_terminated(cmop deal, const hedge *h, int32_t date);

// What the leg owes this period. Mode 0: what it still has to pay; mode 1: its separately
// payable shortfall; mode 2: as mode 0 without the floor at zero and without netting the hedge.
double cm_hedge_amttopay(cmop deal, hedge *h, hleg *leg, int32_t mode);

// The period amounts of the hedge's ordinary legs in the termination leg's direction, each
// marked settled into the termination payment.
double cm_addon_optpmt_for_termleg(cmop deal, hedge *h, const hleg *termleg);

// ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS: negative amounts of a direction reduce its positive
// legs, then the other direction's negative amounts, and a rest raises the other direction's
// positive legs (or its first leg when it has none positive).
void cm_hedge_calc_optpmt_all_legs(cmop deal, hedge *h);

// The termination leg's caller-given payment: with `set` 0 the override or
// CMO_HLEG_NO_OVERRIDE; else stores `value` (CMO_HLEG_NO_OVERRIDE clears) and returns it.
double cm_access_hleg_term_pmt_override(cmop deal, hleg *leg, double value, int32_t set);

// Records a payment of `factor` (at most 1) times what the leg owes (its shortfall with
// `shortfall_only`) and returns the amount recorded.
double cm_hedge_makepmt(cmop deal, hedge *h, hleg *leg, int32_t shortfall_only, double factor);

// The HEDGE pay action: pays the listed legs, or what the hedge owes net of what it receives,
// out of the rule's sources; a net receipt is not paid here.
void hedge_pay(cmop deal, const prp *clause);

// What a FROM HEDGE argument (a hedge, then any of its legs) brings: the sum of the listed legs'
// amounts (both outputs 0), or without listed legs what the hedge's DEAL_RECEIVES legs owe the
// deal (`received`) less what its DEAL_PAYS legs owe (`paid`).
double cmo_from_hedge_amttopay(cmop deal, const prap *arg, double *received, double *paid);

// At the period's end a leg whose amount was computed carries what it did not pay into its
// shortfall; a leg not looked at still has its shortfall earn its interest.
void cm_calc_hedge_shortfall(cmop deal, hedge *h);
