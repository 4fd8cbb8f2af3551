// The payout of a deal's credit enhancements (see credit_payout.h).
#include "payment/enhancement/credit_payout.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/errdie.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "deal/items/waterfall_records.h"
#include "parser/front/expr_eval.h"
#include "parser/front/number_or_expr.h"
#include "parser/tranches/block_keywords.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/waterfall_report.h"

// Makes the credits pay for a loss, shortfall, rounding or maturity balance, each seeing what the
// ones before it left. In cm_pay_credits, cm_credit_covered decides whether a credit applies,
// wanted limits the request by the caps, pay_by_kind limits it by a reserve fund's money and moves
// the balance, and book records the payout. The caps are measured against the balance and the
// payout to date, so both may change only after the request is worked out. With update at 0 the
// same steps give the figures but book nothing.
const char CMO_MSG_COVERED_TYPE[] = "CM_CREDIT_COVERED: bad covers_type";
const char CMO_MSG_PAYOUT_TYPE[] = "CMO_CREDIT_PAYOUT:  bad covers_type";

namespace {

constexpr double kNothing = 5e-5;
constexpr double kRoundingSlack = 0.005;
constexpr double kPayoutWhenTrue = 1e-5;

bool in_list(const int32_t *list, int32_t n, int32_t no) {
  return std::find(list, list + n, no) != list + n;
}

// The FOR list of the cover, when it has one, admits the block.
bool for_list_admits(const cmo_credit &c, int32_t no, int32_t covers, int32_t subtype) {
  // An empty list sets no limit. The range test comes first because it guards the array index;
  // rounding has no list and reaches the final true.
  if (covers == CMO_COVER_SHORTFALLS && subtype >= 0 && subtype < CMO_N_SHORTFALL_KINDS &&
      c.cr_n_shortfall_for[subtype] > 0)
    return in_list(c.cr_shortfall_for[subtype], c.cr_n_shortfall_for[subtype], no);
  if (covers == CMO_COVER_LOSSES && subtype >= 0 && subtype < CMO_N_CRED_LOSS_KINDS &&
      c.cr_n_loss_for[subtype] > 0)
    return in_list(c.cr_loss_for[subtype], c.cr_n_loss_for[subtype], no);
  if (covers == CMO_COVER_MATURITY_BAL && c.cr_n_maturity_bal_for > 0)
    return in_list(c.cr_maturity_bal_for, c.cr_n_maturity_bal_for, no);
  return true;
}

// Whether the credit covers the case at all; a covers value outside 0 to 3 is the fatal error.
bool covers_case(cmop deal, const cmo_credit &c, int32_t covers, int32_t subtype) {
  // The subtype is range-checked before it serves as an index, and later steps rely on that;
  // MATURITY_BAL ignores it.
  switch (covers) {
  case CMO_COVER_LOSSES: return subtype >= 0 && subtype < CMO_N_CRED_LOSS_KINDS && c.cr_covers_losses[subtype];
  case CMO_COVER_SHORTFALLS:
    return subtype >= 0 && subtype < CMO_N_SHORTFALL_KINDS && c.cr_covers_shortfalls[subtype];
  case CMO_COVER_ROUNDING: return subtype >= 0 && subtype < CMO_N_PAYWHAT && c.cr_covers_rounding[subtype];
  case CMO_COVER_MATURITY_BAL: return c.cr_covers_maturity != 0;
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_COVERED_TYPE, "", ""); return false;
  }
}

// The entity is the surplus block, or a tranche holding it.
bool is_surplus(cmop deal, int32_t type, int32_t no) {
  const int32_t surplus = deal->blocks.cmo_surplus_blkno;
  // Zero or less means there is no surplus block to compare with.
  if (surplus <= 0) return false;
  if (type == CMO_ENTITY_BLOCK) return no == surplus;
  if (type != CMO_ENTITY_TRANCHE) return false;
  const trp t = cmo_trancheno_p(deal, no);
  for (const trblk *n = t ? t->t_blocks : nullptr; n; n = n->next)
    if (n->blk_no == surplus) return true;
  return false;
}

const char *subtype_name(int32_t covers, int32_t subtype) {
  // Serves the trace only; a subtype outside its list gives an empty name instead of a read past
  // the end.
  if (subtype < 0) return "";
  switch (covers) {
  case CMO_COVER_LOSSES: return subtype < CMO_N_CRED_LOSS_KINDS ? loss_name_list[subtype] : "";
  case CMO_COVER_SHORTFALLS: return subtype < CMO_N_SHORTFALL_KINDS ? shortfall_name_list[subtype] : "";
  case CMO_COVER_ROUNDING: return subtype < CMO_N_PAYWHAT ? paywhat_list[subtype] : "";
  default: return "";
  }
}

double total_payout_cap(cmop deal, const cmo_credit &c) {
  return cm_eval_num_or_expr(deal, c.cr_total_payout_cap, c.cr_total_payout_cap_expr);
}

// What the credit is asked to pay, within its caps.
double wanted(cmop deal, const cmo_credit &c, int32_t type, int32_t no, int32_t covers,
              int32_t subtype, double amount) {
  double want = amount;
  const double balance = cm_credit_balance(deal, &c);
  // For rounding, amount is the payment itself and want becomes the signed change to it, which may
  // be negative.
  if (covers == CMO_COVER_ROUNDING) {
    // A block's current balance caps the top-up; -1 means no cap, because cm_round_pmt applies one
    // only from 0 up.
    const blkp b = type == CMO_ENTITY_BLOCK ? cmo_blockno_p(deal, no) : nullptr;
    want = cm_round_pmt(amount, c.cr_rounding_unit[subtype], balance, b ? b->blk_curbal : -1.0);
  }
  if (c.cr_kind == CMO_CRED_LETTER_OF_CREDIT && c.cr_has_balance_cap) {
    const double cap = cm_credit_balance_cap(deal, &c);
    // With 900 drawn, a cap of 1000 and 300 asked, 100 is left to give; a letter of credit already
    // past its cap gives 0.
    if (cap < balance + want) want = std::max(cap - balance, 0.0);
  }
  // Applies to every kind and works on the figure the balance cap left, so the tighter of the two
  // limits holds.
  if (c.cr_has_total_payout_cap) {
    const double cap = total_payout_cap(deal, c);
    const double paid = cm_credit_payout_to_date(deal, &c);
    if (cap < paid + want) want = std::max(cap - paid, 0.0);
  }
  return want;
}

// What the credit pays of what it is asked, by its kind, and the booking of a reserve fund's or
// a letter of credit's balance.
double pay_by_kind(cmop deal, const cmo_credit &c, double want, int32_t update, int32_t use_current) {
  double &balance = cm_credit_balance(deal, &c);
  // A kind other than the two below pays all it is asked, and no balance moves.
  double pay = want;
  if (c.cr_kind == CMO_CRED_RESERVE_FUND) {
    pay = std::min(pay, use_current ? balance : c.cr_starting_balance);
    // A payment rounded down has a negative pay, say -234, so the fund's balance grows by 234.
    if (update) balance -= pay;
  } else if (c.cr_kind == CMO_CRED_LETTER_OF_CREDIT && update) {
    // This balance counts what has been drawn, so a payout raises it.
    balance += pay;
  }
  return pay;
}

// The waterfall-report action of the credit's ON item for the coverage: slot 0 the shortfall
// coverage, slot 1 the loss, rounding and maturity-balance coverage; NULL without one.
wtrap *report_action(cmop deal, credp c, int32_t slot, int32_t item) {
  return cm_access_credit_impwtr_action(deal, c, slot, item, nullptr);
}

// Books a payout: the credit's withdrawals and its shortfall or loss payouts, the period's
// amount of the ON item's report action, and the credit's shadow block.
void book(cmop deal, credp c, int32_t covers, int32_t item, double pay) {
  // The period slots must be raised before the refresh at the end, since the shadow block shows
  // the net claim computed from the withdrawals.
  c->cr_run_work[CMO_CRW_WITHDRAWALS] += pay;
  if (covers == CMO_COVER_SHORTFALLS) {
    c->cr_run_work[CMO_CRW_SHORTFALL_PAYOUTS] += pay;
    cm_add_wtr_amount(deal, report_action(deal, c, 0, item), pay);
  } else if (covers == CMO_COVER_LOSSES || covers == CMO_COVER_ROUNDING ||
             covers == CMO_COVER_MATURITY_BAL) {
    c->cr_run_work[CMO_CRW_LOSS_PAYOUTS] += pay;
    cm_add_wtr_amount(deal, report_action(deal, c, 1, item), pay);
  } else {
    cm_errdie(deal, 0, nullptr, CMO_MSG_PAYOUT_TYPE, "", "");
  }
  cm_update_cred_blkp(deal, c);
}

} // namespace

// The first item with this type and number decides: if the FOR list turns its block away, the
// answer is -1 and the search does not go on. Other entity types are not held to the FOR list.
int32_t cm_credit_on_entity(cmop, const cmo_credit *credit, int32_t type, int32_t no,
                            int32_t covers, int32_t subtype) {
  if (!credit->cr_on_types || !credit->cr_on_numbers) return -1;
  for (int32_t i = 0; i < credit->cr_n_on; ++i) {
    if (credit->cr_on_types[i] != type || credit->cr_on_numbers[i] != no) continue;
    if (type == CMO_ENTITY_BLOCK && !for_list_admits(*credit, no, covers, subtype)) return -1;
    return i;
  }
  return -1;
}

int32_t cm_credit_covered(cmop deal, const cmo_credit *credit, int32_t type, int32_t no,
                          int32_t covers, int32_t subtype) {
  if (!covers_case(deal, *credit, covers, subtype)) return -1;
  const int32_t item = cm_credit_on_entity(deal, credit, type, no, covers, subtype);
  if (item < 0) return -1;
  // Evaluated last, so only for a credit that otherwise applies. The negated comparison makes a
  // NaN result count as not met.
  if (credit->cr_payout_when && !(cm_eval_expr(deal, credit->cr_payout_when) > kPayoutWhenTrue)) return -1;
  return item;
}

// Finds the top-up to the next multiple, then steps down one unit if limit cannot pay it. An
// amount of 1234 with unit 1000 has remainder 234 and top-up 766; a limit of 500 is too small, so
// the result is 766 - 1000 = -234 and the payment becomes 1000. The unit is a divisor and must not
// be 0.
double cm_round_pmt(double amount, double unit, double limit, double cap) {
  const double rem = amount - std::floor(amount / unit) * unit;
  // A remainder of up to half a cent counts as already rounded, so floating-point noise does not
  // cost a whole unit.
  double adj = rem > kRoundingSlack ? unit - rem : 0.0;
  if (adj - limit > kRoundingSlack) adj -= unit;
  // A top-up cut here no longer reaches a multiple of the unit: 766 with a cap of 300 gives 300.
  if (cap >= 0.0 && adj > cap) adj = cap;
  return adj;
}

double cm_pay_credits(cmop deal, int32_t type, int32_t no, int32_t covers, int32_t subtype,
                      double *amount, int32_t update, int32_t use_current) {
  if (cm_credit_ignore_for(deal, nullptr, CMO_CREDIT_FOR_PAYOUT)) return 0.0;
  const int32_t mode = deal->ocmop ? deal->ocmop->ocmo_ignore_credits : 0;
  if (mode == 1 && is_surplus(deal, type, no)) return 0.0;
  // Kept for the trace, because *amount changes as credits pay.
  const double asked = *amount;
  double total = 0.0;
  cm_any_credit(deal, [&](credp c) {
    if (*amount < kNothing) return true;
    // Returning false passes over this credit and goes on to the next; only true ends the walk.
    if (cm_credit_ignore_for(deal, c, CMO_CREDIT_FOR_PAYOUT) || c->cr_covers_rules) return false;
    const int32_t item = cm_credit_covered(deal, c, type, no, covers, subtype);
    if (item < 0) return false;
    // The period's source balance of the coverage's report action, before the payout.
    if (update && covers == CMO_COVER_SHORTFALLS)
      cm_note_wtra_from_bal(deal, report_action(deal, c, 0, item));
    else if (update && (covers == CMO_COVER_LOSSES || covers == CMO_COVER_MATURITY_BAL))
      cm_note_wtra_from_bal(deal, report_action(deal, c, 1, item));
    // The request is computed from the balance and payout to date before pay_by_kind and the next
    // steps change them.
    const double pay = pay_by_kind(deal, *c, wanted(deal, *c, type, no, covers, subtype, *amount),
                                   update, use_current);
    // The size is tested, not the sign, because a negative pay from rounding down must still be
    // booked. Once a credit has rounded 1234 up to 2000, a second one with the same unit finds no
    // remainder, gets 0 and is passed over.
    if (std::fabs(pay) < kNothing) return false;
    if (update) cm_credit_payout_to_date(deal, c) += pay;
    *amount += covers == CMO_COVER_ROUNDING ? pay : -pay;
    total += pay;
    // A trial run ends here, but *amount has already changed, so the next credit sees the same
    // remainder as in a real run; a caller that still needs the old figure must keep it.
    if (!update) return false;
    book(deal, c, covers, item, pay);
    // covers can index its name list here, because cm_credit_covered has turned away values
    // outside 0 to 3.
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal,
                    "\nCRED  $%.2f of %s %s %s to be covered by \n      $%.2f pmt from %s ;\n"
                    "      %s bal now $ %.2f ;  Its payout to date = $ %.2f\n",
                    asked, cm_entity_name(deal, type, no).c_str(), subtype_name(covers, subtype),
                    cred_covers_list[covers], pay, cm_longname(&c->cr_name), cm_longname(&c->cr_name),
                    cm_credit_balance(deal, c), cm_credit_payout_to_date(deal, c));
    return false;
  });
  return total;
}
