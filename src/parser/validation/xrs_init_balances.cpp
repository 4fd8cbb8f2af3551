// The initial-balance check of the XRS tranches (see parser/validation/xrs_init_balances.h).
#include "parser/validation/xrs_init_balances.h"

#include <cstdio>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_weight.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "parser/validation/xrs_block_groups.h"

// Checks, band by band, that tranche blocks and collateral pools agree on the strip balance. The
// deal-wide entry walks the group numbers and calls the one-band check for each band; that check
// fills a fresh band_sums, measures the gap and reports it when it exceeds the deal's tolerance.
// Blocks must be summed before pools, because the block pass sets the single flag that decides
// whether pools also gather the figures for the advice lines. The pool pass can also write
// evaluated rates back to the pools.
const char CMO_MSG_XRS_MULTI_NEEDS_KEYWORD[] =
    "For block %s, multi-xrs group requires XRS keyword on all related blocks";
const char CMO_MSG_XRS_NOT_GROUND[] = "Block %d XRS not tagged to ground group";
const char CMO_MSG_XRS_PO_BAL[] =
    "XRS_PO tranche bal ($%.2f) != the calc'ed XRS_PO bal ($%.2f) from the collat. (diff %.2f > "
    "TOLERANCE XRS_BAL %.2f)";
const char CMO_MSG_XRS_PO_ADVICE[] =
    "To adjust collat, set discount pool bal => $%.2f (now $%.2f @%.4fWAC %.4fnet), premium pool "
    "bal => $%.2f (now $%.2f)";
const char CMO_MSG_XRS_PO_FRACTION[] =
    "If collat were one pool, set its XRS_PO keyword fraction =>\n %.14f\n %.14f";
const char CMO_MSG_XRS_IO_BAL[] =
    "XRS_IO tranche bal ($%.2f) != the calc'ed XRS_IO bal ($%.2f) from the collat. (diff %.2f > "
    "TOLERANCE XRS_BAL %.2f)";
const char CMO_MSG_XRS_IO_ADVICE[] =
    "To adjust collat, set premium pool bal => $%.2f (now $%.2f), discount pool bal => $%.2f (now "
    "$%.2f)";
const char CMO_MSG_XRS_IO_FRACTION[] = "If collat were one pool, set its XRS_IO keyword fraction => %.14f";
const char CMO_MSG_XRS_BAND_BAL[] =
    "XRS(with pass_thru_rate %.3f) tranche bal ($%.2f) for group %s != the calc'ed XRS bal ($%.2f) "
    "from the collat. (diff %.2f > TOLERANCE XRS_BAL %.2f)";
const char CMO_MSG_XRS_BAND_RANGE[] =
    "XRS(with pass_thru_rate %.3f) tranche bal (range $%.2f to $%.2f) for group %s != the calc'ed "
    "XRS bal ($%.2f) from the collat. (diff %.2f > TOLERANCE XRS_BAL %.2f)";

namespace {

constexpr int32_t kModerate = 10;
// Marks a pool rate that has no value yet; pool_rate compares with it exactly.
constexpr double kUnset = -1e20;
// Serves two tests: whether a block has an original balance, and whether the deal has enough
// collateral to check at all.
constexpr double kBalanceFloor = 0.0005;
constexpr int32_t kFormulaPeriod = -1;

// The single form's band index by selector: PO strip 0, plain strip 1, IO strip 2.
int32_t single_band(int8_t selector) { return selector == -1 ? 0 : selector == 0 ? 1 : 2; }

struct band_sums {
  double t = 0.0; // tranche balance
  double e = 0.0; // extra balance: blocks over several bands
  bool single = false;
  // c is the strip balance the pools give the band. a is the amount of the pools with a positive
  // fraction in it, and w and n are rate sums weighted by that amount, so report_band divides them
  // by a.
  double c = 0.0, a = 0.0, w = 0.0, n = 0.0;
};

// With an original balance of 1,000,000 and a factor of 0.5 this gives 500,000; with no original
// balance, a factor of 250,000 is itself the balance.
double block_balance(const block *b) {
  return b->blk_origbal >= kBalanceFloor ? b->blk_origbal * b->blk_factor : b->blk_factor;
}

// One block's part of the band's tranche side.
void add_block(cmop deal, const group *g, int32_t k, blkp b, band_sums &s) {
  const bool inside = cm_group_is_in_groupX(deal, g->gp_no, b->blk_groupno, 0) != 0;
  if (!inside && !xrs_group_backed_by_group(deal, b->blk_groupno, g->gp_no, k)) return;
  const int8_t sel = b->blk_xrs_strip;
  s.single = inside && (sel == 0 || sel == -1 || sel == -2);
  // The single form can only name bands 0 to 2, so a group with more than three bands needs the
  // keyword on its blocks.
  if (g->gp_nxrs > 3 && s.single) {
    const std::string name = dbgname_from_blockno(deal, b->blk_no);
    cm_graded_errdief(deal, kModerate, CMO_MSG_XRS_MULTI_NEEDS_KEYWORD, name.c_str());
  }
  const double bal = block_balance(b);
  if (s.single) {
    // A block of another group inside g still sets the single flag, but only blocks tagged to g
    // itself add to its balance.
    if (b->blk_groupno == g->gp_no && single_band(sel) == k) s.t += bal;
    return;
  }
  for (int32_t i = 0; i < b->blk_nxrs_bands; ++i) {
    const xrs_band *band = b->blk_xrs_bands[i];
    const group *owner = cm_group_at(deal, band->xrs_groupno);
    if (!owner || !cm_group_is_ground(owner)) {
      cm_graded_errdief(deal, kModerate, CMO_MSG_XRS_NOT_GROUND, b->blk_no);
      continue;
    }
    // xrs_bandno counts from 1 and k from 0. A block on several bands has no known split, so its
    // whole balance goes to e and widens the accepted range instead of raising t.
    if (band->xrs_groupno == g->gp_no && band->xrs_bandno == k + 1)
      (b->blk_nxrs_bands == 1 ? s.t : s.e) += bal;
  }
}

// A coupon or second rate not set yet comes from its formula, and stays on the pool.
double pool_rate(cmop deal, pool *pip, double &field, exprp formula) {
  // field is a reference into the pool, so the formula runs once and later bands reuse the result;
  // without a formula, 0 is stored.
  if (field == kUnset) field = formula ? cm_eval_pool_expr_collatper(deal, pip, nullptr, formula, kFormulaPeriod) : 0.0;
  return field;
}

void add_pool(cmop deal, int32_t k, pool *pip, band_sums &s) {
  // The pool's balance by the balance rule of every pool (a line without original balance
  // gives its balance as the factor); a paid-down pool counts nothing.
  const double amount = cm_pool_balance(pip) * pip->pi_pct / 100.0 * cm_pool_base_weight(deal, pip);
  // A pool without a fraction array gives the band nothing.
  const double frac = pip->pi_xrs_frac ? pip->pi_xrs_frac[k] : 0.0;
  s.c += amount * frac;
  // Pools that don't strip into the band stay out of a, which makes c / a the average fraction of
  // those that do.
  if (!s.single || !(frac > 0.0)) return;
  cmpiserv *serv = pip->pi_cmpiservp;
  const double cpn = pool_rate(deal, pip, pip->pi_wac, serv ? serv->cmpiserv_expr_grossrate : nullptr);
  const double second =
      pool_rate(deal, pip, pip->pi_servfee, serv ? serv->cmpiserv_expr_servfee : nullptr);
  s.a += amount;
  s.w += amount * cpn;
  s.n += amount * (cpn + second);
}

// Distance from c to the range t to t + e. With t = 100 and e = 50, c = 120 gives 0, c = 160 gives
// 10 and c = 90 gives 10.
double difference(const band_sums &s) {
  if (s.c > s.t + s.e) return s.c - (s.t + s.e);
  if (s.t > s.c) return s.t - s.c;
  return 0.0;
}

// Raises a MODERATE report with its two advice lines.
void report(cmop deal, const std::string &text, const std::string &advice, const std::string &more) {
  if (!cm_errchk_applies(deal, kModerate)) return;
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, kModerate, nullptr, text.c_str(), advice.c_str(), more.c_str());
}

// Arguments must match the format's placeholders in order and type, and strings go in as c_str().
// Text beyond the buffer is cut.
template <class... Args> std::string format(const char *fmt, Args... args) {
  char buf[CMO_MSGBUF_SIZE];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

void report_band(cmop deal, const group *g, int32_t k, const band_sums &s, double d, double tol) {
  const double total = cm_xrs_deal_collat_bal(deal);
  const double f = s.a != 0.0 ? s.c / s.a : 0.0;
  // Collateral needed to back the tranche at the present average fraction: c = 20 and a = 100 give
  // f = 0.2, so t = 30 needs 150.
  const double t_over_f = f != 0.0 ? s.t / f : 0.0;
  if (s.single && k == 0) {
    report(deal, format(CMO_MSG_XRS_PO_BAL, s.t, s.c, d, tol),
           format(CMO_MSG_XRS_PO_ADVICE, t_over_f, s.a, s.a != 0.0 ? s.w / s.a : 0.0,
                  s.a != 0.0 ? s.n / s.a : 0.0, total - t_over_f, total - s.a),
           format(CMO_MSG_XRS_PO_FRACTION, s.t / total, f));
  } else if (s.single && k == 2) {
    report(deal, format(CMO_MSG_XRS_IO_BAL, s.t, s.c, d, tol),
           format(CMO_MSG_XRS_IO_ADVICE, t_over_f, s.a, total - t_over_f, total - s.a),
           format(CMO_MSG_XRS_IO_FRACTION, s.t / total));
  } else if (!s.single) {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
    // k is a valid index here because cm_validate_1xrs_init_bal has checked it against gp_nxrs.
    const double rate = g->gp_vxrs[k]->xrs_rate;
    const std::string text =
        s.e > 0.0 ? format(CMO_MSG_XRS_BAND_RANGE, rate, s.t, s.t + s.e, name.c_str(), s.c, d, tol)
                  : format(CMO_MSG_XRS_BAND_BAL, rate, s.t, name.c_str(), s.c, d, tol);
    report(deal, text, "", "");
  }
}

} // namespace

double cm_xrs_deal_collat_bal(cmop deal) {
  double total = 0.0;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next) total += cm_pool_balance(pip);
  return total;
}

void cm_validate_xrs_init_bal(cmop deal) {
  if (!(deal->grp.cmo_xrs_flags & CMO_XRS_HAS_BANDS) || deal->parent ||
      !cm_errchk_applies(deal, kModerate) || cm_xrs_deal_collat_bal(deal) < kBalanceFloor)
    return;
  // Group numbers may have gaps, and group 0 is included.
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    const group *g = cm_group_at(deal, no);
    if (!g || !cm_group_is_ground(g) || g->gp_kind != CMO_GROUP_ORDINARY) continue;
    for (int32_t k = 0; k < g->gp_nxrs; ++k) cm_validate_1xrs_init_bal(deal, no, k);
  }
}

void cm_validate_1xrs_init_bal(cmop deal, int32_t groupno, int32_t k) {
  const group *g = cm_group_at(deal, groupno);
  // An unknown group or a band index out of range ends the check without a report.
  if (!g || k < 0 || k >= g->gp_nxrs) return;
  band_sums s;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_is_xrs && !b->blk_notional) add_block(deal, g, k, b, s);
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (pip->pi_groupno == groupno) add_pool(deal, k, pip, s);
  const double d = difference(s);
  const double tol = cm_deal_tolerance(deal, CMO_TOL_XRS_BAL);
  // A difference equal to the tolerance still passes.
  if (d > tol) report_band(deal, g, k, s, d, tol);
}
