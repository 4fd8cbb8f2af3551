// What a deal's credit enhancements can still pay (see credit_availability.h).
#include "payment/enhancement/credit_availability.h"

#include <algorithm>

#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/deal_age.h"
#include "util/error_record.h"

// Answers how much a credit enhancement can still pay. An ignored credit gives 0; otherwise the
// room under its total payout cap is narrowed by the fund balance or by the unused part of a
// balance cap, depending on its kind. The as-of flags choose which balance and payout to date
// enter that sum. The credit-support variant adds a test for ended coverage, and the pro rata
// share is a separate factor that does not enter the amount.
const char CMO_MSG_CREDIT_NEGATIVE_CAP[] =
    "Credit \"%s\" balance cap formula evaluates to negative amount - (%.2f)";

namespace {

constexpr double kMinBalance = 0.0005;
constexpr double kCapReportBelow = -1.00;
// An information-only deal revised before this date is old: its caps are not checked.
constexpr int32_t kOldInfoOnlyRevised = 20030408;

int32_t ignore_mode(cmop deal) { return deal->ocmop ? deal->ocmop->ocmo_ignore_credits : 0; }

// Until the deal has the vector, the credit's own figure stands in for it.
double vector_entry(const double *v, const cmo_credit *credit, double fallback) {
  return v ? v[credit->cr_number] : fallback;
}

double current_balance(cmop deal, const cmo_credit *credit) {
  return vector_entry(deal->items.credit.cmo_vcred_balances, credit, credit->cr_starting_balance);
}

double current_payout(cmop deal, const cmo_credit *credit) {
  return vector_entry(deal->items.credit.cmo_vcred_payouts, credit, credit->cr_total_payout_accum);
}

// The balance and the payout to date as of the flags.
double balance_as_of(cmop deal, const cmo_credit *credit, int32_t flags) {
  // The flags are tested in turn and the first match wins, so a value of 3 counts as the issue.
  if (flags & CMO_CREDIT_AS_OF_ISSUE) return credit->cr_starting_balance;
  if (flags & CMO_CREDIT_AS_OF_REPORTED) return credit->cr_cdu_starting_balance;
  if (flags & CMO_CREDIT_AS_OF_LATEST)
    return deal->clock.has_cdu_files ? credit->cr_cdu_starting_balance : credit->cr_starting_balance;
  return current_balance(deal, credit);
}

double payout_as_of(cmop deal, const cmo_credit *credit, int32_t flags) {
  if (flags & CMO_CREDIT_AS_OF_ISSUE) return 0.0;
  if (flags & (CMO_CREDIT_AS_OF_REPORTED | CMO_CREDIT_AS_OF_LATEST))
    return credit->cr_total_payout_accum;
  return current_payout(deal, credit);
}

bool old_info_only(const cmo *deal) {
  return deal->info_only == CMO_INFO_ONLY_YES && !cm_recent_deal(deal, kOldInfoOnlyRevised);
}

// The balance of an ON item of the type (2 block, 4 tranche) in the mode; 0 for another type.
double item_balance(cmop deal, int32_t type, int32_t no, bool orig) {
  if (type == CMO_ON_BLOCK) {
    const blkp b = cmo_blockno_p(deal, no);
    return b ? (orig ? b->blk_origbal : b->blk_curbal) : 0.0;
  }
  const trp t = cmo_trancheno_p(deal, no);
  return t ? (orig ? t->t_origbal : t->t_bal) : 0.0;
}

} // namespace

int32_t cm_credit_ignore_for(cmop deal, const cmo_credit *credit, int32_t purpose) {
  const int32_t m = ignore_mode(deal);
  // Switch 1 ignores credits for surplus only, 2 for every purpose, and 3 for surplus and payouts
  // but not for interest.
  const bool deal_wide = (m == 1 && purpose == CMO_CREDIT_FOR_SURPLUS) || m == 2 ||
                         (m == 3 && purpose < CMO_CREDIT_FOR_INTEREST);
  if (!deal_wide || !credit) return deal_wide ? 1 : 0;
  // A credit marked this way stays in use even when the switch turns the others off.
  return credit->cr_no_build_tranche ? 0 : 1;
}

double cm_credit_balance_cap(cmop deal, const cmo_credit *credit) {
  if (!credit->cr_has_balance_cap) return CMO_CREDIT_UNLIMITED;
  const double value = cm_eval_num_or_expr(deal, credit->cr_balance_cap, credit->cr_balance_cap_expr);
  if (value >= 0.0) return value;
  // Values from -1.00 up to 0 become 0 without a report.
  if (value < kCapReportBelow && !deal->paid_down_date && !old_info_only(deal))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CREDIT_NEGATIVE_CAP,
                      cm_longname(&credit->cr_name), value);
  return 0.0;
}

double cm_credit_available(cmop deal, const cmo_credit *credit, int32_t flags) {
  if (cm_credit_ignore_for(deal, credit, CMO_CREDIT_FOR_PAYOUT)) return 0.0;
  // The caps are evaluated as they stand now, whatever the flags say; only the payout and the
  // balance follow the flags. A cap of 500 with 200 paid leaves room for 300.
  double room = CMO_CREDIT_UNLIMITED;
  if (credit->cr_has_total_payout_cap)
    room = cm_eval_num_or_expr(deal, credit->cr_total_payout_cap, credit->cr_total_payout_cap_expr) -
           payout_as_of(deal, credit, flags);
  const double balance = balance_as_of(deal, credit, flags);
  double available = room;
  // A reserve fund cannot pay more than it holds: room of 300 and a balance of 120 give 120. A
  // letter of credit works the other way, its balance counting up to the cap: cap 1000 and balance
  // 850 leave 150. Other kinds are limited by the room alone.
  if (credit->cr_kind == CMO_CRED_RESERVE_FUND)
    available = std::min(room, balance);
  else if (credit->cr_kind == CMO_CRED_LETTER_OF_CREDIT && credit->cr_has_balance_cap)
    available = std::min(room, cm_credit_balance_cap(deal, credit) - balance);
  return std::max(available, 0.0);
}

double cm_credit_available_for_credsupp(cmop deal, const cmo_credit *credit, int32_t mode) {
  const int32_t ended = credit->cr_full_coverage_terminated;
  // An end date of 0 means the coverage has not ended.
  if (mode != CMO_CREDIT_AS_OF_ISSUE && ended > 0 &&
      ended <= cm_cdu_date_to_deal_paydate(deal, deal->clock.latest_cdu_date))
    return 0.0;
  return cm_credit_available(deal, credit, mode);
}

double cm_credit_available_pro_rata_share(cmop deal, const cmo_credit *credit, int32_t mode,
                                          int32_t entity_type, int32_t entity_no) {
  if (credit->cr_n_on < 2 || !credit->cr_on_types || !credit->cr_on_numbers) return 1.0;
  const bool orig = mode == CMO_CREDIT_AS_OF_ISSUE;
  const int32_t first_type = credit->cr_on_types[0];
  double factor = 1.0;
  // A block asked about under a credit that covers tranches is restated as its tranche. A block of
  // 30 in a tranche of 100 gives the factor 0.3; if the covered tranches total 400, the result is
  // 0.3 * 100 / 400 = 0.075.
  if (entity_type == CMO_ON_BLOCK && first_type == CMO_ON_TRANCHE) {
    const blkp b = cmo_blockno_p(deal, entity_no);
    if (!b || !b->blk_trp) return 1.0;
    const double tranche_bal = item_balance(deal, CMO_ON_TRANCHE, b->blk_trp->t_trno, orig);
    if (tranche_bal >= kMinBalance) factor = item_balance(deal, CMO_ON_BLOCK, entity_no, orig) / tranche_bal;
    entity_type = CMO_ON_TRANCHE;
    entity_no = b->blk_trp->t_trno;
  }
  if (entity_type != first_type || (entity_type != CMO_ON_BLOCK && entity_type != CMO_ON_TRANCHE))
    return 1.0;
  double sum = 0.0;
  for (int32_t i = 0; i < credit->cr_n_on; ++i) {
    // A mixed list has no common base, so the whole credit counts and the factor is dropped.
    if (credit->cr_on_types[i] != entity_type) return 1.0;
    sum += item_balance(deal, entity_type, credit->cr_on_numbers[i], orig);
  }
  // Guards the division when the covered items are paid down.
  if (sum < kMinBalance) return factor;
  return factor * item_balance(deal, entity_type, entity_no, orig) / sum;
}
