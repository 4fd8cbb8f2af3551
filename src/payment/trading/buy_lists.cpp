// Buying the entries of a trade list (see buy_lists.h).
#include "payment/trading/buy_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "api/ocmo_deal.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/forex.h"
#include "payment/trading/bought_pools.h"
#include "payment/trading/collat_change.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trading_actions.h"
#include "payment/trading/trading_state.h"

const char CMO_MSG_RBC_NOT_NORMAL[] = "%s: rbc_pip in RBC_INFO must be OCMOPI_CONTRIB_NORMAL";
const char CMO_MSG_RBC_SWAP_REF[] =
    "%s: rbc_pip in RBC_INFO must not be a SWAP that references another asset through REF_PNUM";
const char CMO_MSG_RBC_REREMIC[] = "%s: re-remic as rbc_pip in RBC_INFO ( not supported feature) ";
const char CMO_MSG_RBC_SAME_INTERFACE[] = "%s is not supporting RBC_PIP_SAME mode ";
const char CMO_MSG_RBC_SAME_TWICE[] =
    "Must not reinvest in RBC_PIP_SAME mode more than once in an RBC_INFO list.";
const char CMO_MSG_RBC_BUY_TYPE[] = "%s returns RBC_INFO with incorrect rbc_pip_type %d ";
const char CMO_MSG_RBC_NEW_NOT_MADE[] =
    "%s in RBC_PIP_NEW mode should return pip created by ocmo_make_struct() ";
const char CMO_MSG_RBC_NEW_IN_DEAL[] =
    "%s in RBC_PIP_NEW mode returned loan %s, which is already in the deal or is the loan it "
    "replaces ";
const char CMO_MSG_RBC_NEW_NOT_GROUND[] = "OCMO_BUY_COLLAT: loan %s group %d is not a ground group  ";
const char CMO_MSG_RBC_NEW_GROUP[] =
    "%s in RBC_PIP_NEW mode set loan %s as group %d (should be group %d ) ";
const char CMO_MSG_RBC_NEW_SWAP_RATE[] =
    "%s in RBC_PIP_NEW mode loan %s with CURRENCY swap rate should be replaced with loan(s) with "
    "CURRENCY swap rate(s)";
const char CMO_MSG_RBC_NEW_SWAP_ASSET[] =
    "%s in RBC_PIP_NEW mode swap asset %s could not replace or be replaced by regular asset ";
const char CMO_MSG_RBC_NEW_MATURITY[] =
    "%s in RBC_PIP_NEW mode loan's %s maturity in %d months exceeds default maximum %d. To fix "
    "this you may set ocmo_buy_collat_max_remterm to a higher value %d";
const char CMO_MSG_RBC_NEW_NOT_TBA[] =
    "%s requires loan \"%s\" (set by ocmo_make_struct) to be marked as TBA";
const char CMO_MSG_RBC_SAME_DEFERRED[] = "Error for RBC_PIP_SAME mode: %s ";

namespace {

constexpr double kSplitFloor = 0.0005;

// Frees the records of a list not yet consumed, also when an entry fails.
struct list_owner {
  cmop deal;
  rbc_info *rest;
  ~list_owner() {
    while (rest) free_next();
  }
  rbc_info *free_next() {
    void *r = rest;
    rest = rest->rbc_next;
    ocmo_free_struct(deal->ocmop, OCMO_STRUCT_RBC_INFO, &r);
    return rest;
  }
};

struct entry_share {
  double weight = 0.0, fx = 1.0;
};

int32_t entry_group(const rbc_info *e) {
  return e->rbc_pip ? rbc_pool(e)->pi_groupno : e->rbc_groupno;
}

// The group update of an entry: balance `par` bought for `cash`, set-aside spent and cash held.
void tell_groups(cmop deal, pool *pip, int32_t groupno, double cash, double par,
                 double setaside, double hold) {
  cmo_collat_change chg;
  chg.chg_cash = cash;
  chg.chg_bal = par;
  chg.chg_setaside = -setaside;
  chg.chg_hold = hold;
  cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, groupno, pip, chg);
}

// The pool names a child deal (a re-REMIC), its placeholder included.
bool has_child_reference(const pool *pip) { return pip->pi_cmop || pip->pi_cmop_override; }

// The entry's pool joins the deal at the entry's par, bought for `cash`.
void join_at_par(cmop deal, const rbc_info *e, double cash, double setaside) {
  pool *pip = rbc_pool(e);
  pip->pi_curbal = e->rbc_amt;
  cmo_trade_pip(deal, pip, CMO_TRADE_DATED_NOW, cash);
  tell_groups(deal, pip, pip->pi_groupno, cash, cm_trade_participation(pip, e->rbc_amt), setaside,
              0.0);
}

// The RBC_PIP_SAME entry's pool joins the deal.
void buy_same_pool(cmop deal, const rbc_info *e, int &used, double cash, double setaside) {
  pool *pip = rbc_pool(e);
  used = 1;
  // The new pool's terms were read for its own balance: its amounts follow the par bought.
  if (pip->pi_curbal > 0.0) {
    const double factor = e->rbc_amt / pip->pi_curbal;
    cm_conv_pip_amort_frac_sched(deal, pip, factor, 1);
    cm_scale_pip_amort_io_amt(deal, pip, factor);
  }
  join_at_par(deal, e, cash, setaside);
}

// RBC_PIP_SAME: the entry's checks, then its pool joins the deal.
void buy_same(cmop deal, const rbc_info *e, const char *prefix, int32_t mode, int &used,
              double cash, double setaside) {
  const std::string &deferred = deal->run.cmo_deferred_msg;
  if (has_child_reference(rbc_pool(e))) {
    cm_errdief(deal, 0, CMO_MSG_RBC_REREMIC, prefix);
  } else if (mode != CMO_BUY_LIST_CALLBACK) {
    cm_errdief(deal, 0, CMO_MSG_RBC_SAME_INTERFACE, prefix);
  } else if (used) {
    cm_errdief(deal, 0, "%s", CMO_MSG_RBC_SAME_TWICE);
  } else if (!deferred.empty()) {
    // The template's parse error waited for the callback: buying the template itself needs it.
    const std::string reason = deferred;
    cm_errdief(deal, 0, CMO_MSG_RBC_SAME_DEFERRED, reason.c_str());
  } else {
    return buy_same_pool(deal, e, used, cash, setaside);
  }
}

// The pool carries a currency swap rate (its contribution multiplier).
bool has_swap_rate(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->cmpiserv_swap_currency > 0;
}

bool is_swap(const pool *pip) { return pip->pi_category == CMO_POOL_CAT_SWAP; }

// The checks of a pool the caller made, against the funding group `groupno` and, in callback
// mode, the reinvestment pool it replaces. False when one failed and the error came back.
bool new_pool_fits(cmop deal, const pool *pip, const char *prefix, int32_t mode,
                   const pool *reinv, int32_t groupno) {
  if (has_child_reference(pip)) return cm_errdief(deal, 0, CMO_MSG_RBC_REREMIC, prefix), false;
  if (!cm_trading_made_by_interface(deal, pip))
    return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_NOT_MADE, prefix), false;
  // A pool of the deal (or the one being replaced) joining it again would be freed while listed
  // or link the pool list into a cycle.
  if (pip == reinv || cm_pool_list_position(deal, pip) != 0)
    return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_IN_DEAL, prefix, pip->pi_pnum), false;
  if (mode != CMO_BUY_LIST_CALLBACK) {
    const group *g = cm_resolve_groupno(deal, pip->pi_groupno);
    if (!g || !cm_group_is_ground(g))
      return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_NOT_GROUND, pip->pi_pnum, pip->pi_groupno), false;
  } else {
    if (pip->pi_groupno != groupno)
      return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_GROUP, prefix, pip->pi_pnum, pip->pi_groupno,
                        groupno),
             false;
    if (reinv && has_swap_rate(reinv) && !has_swap_rate(pip))
      return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_SWAP_RATE, prefix, reinv->pi_pnum), false;
  }
  if (reinv && is_swap(reinv) != is_swap(pip))
    return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_SWAP_ASSET, prefix, reinv->pi_pnum), false;
  const int32_t months = pip->pi_remterm - cm_trading_state(deal).cmo_buy_per;
  const int32_t longest = deal->run.cmo_buy_max_remterm;
  if (months > longest)
    return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_MATURITY, prefix, pip->pi_pnum, months, longest,
                      months),
           false;
  if (!pip->pi_loanattrp || pip->pi_loanattrp->la_tba == 0)
    return cm_errdief(deal, 0, CMO_MSG_RBC_NEW_NOT_TBA, prefix, pip->pi_pnum), false;
  return true;
}

// The identifier of a pool the caller made: in callback mode the reinvestment pool's, in
// interface mode the pool's own with the purchase month. The pool gets its loan-attribute record.
void name_new_pool(cmop deal, pool *pip, int32_t mode, const pool *reinv) {
  if (mode == CMO_BUY_LIST_CALLBACK && reinv)
    std::memcpy(pip->pi_pnum, reinv->pi_pnum, sizeof pip->pi_pnum);
  else
    cm_trade_name_for_month(deal, pip, pip->pi_pnum);
  cm_pars_make_loanattrp(deal, pip);
}

// RBC_PIP_NEW: a pool the caller made, at the entry's par, joins the deal.
void buy_new(cmop deal, rbc_info *e, const char *prefix, int32_t mode, pool *reinv,
             int32_t groupno, double cash, double setaside) {
  pool *pip = rbc_pool(e);
  if (!new_pool_fits(deal, pip, prefix, mode, reinv, groupno)) return;
  name_new_pool(deal, pip, mode, reinv);
  // The caller's terms are for its own balance and its schedule holds fractions of the par.
  if (pip->pi_curbal > 0.0) cm_scale_pip_amort_io_amt(deal, pip, e->rbc_amt / pip->pi_curbal);
  cm_conv_pip_amort_frac_sched(deal, pip, e->rbc_amt, 1);
  join_at_par(deal, e, cash, setaside);
}

// RBC_HOLD: the entry's amount stays as held cash of its group.
void hold(cmop deal, rbc_info *e, pool *reinv, double amount, double setaside, double *held) {
  cm_trading_state(deal).cmo_hold_flag = 1;
  *held += amount;
  pool *pip = e->rbc_pip ? rbc_pool(e) : reinv;
  tell_groups(deal, pip, pip ? pip->pi_groupno : e->rbc_groupno, 0.0, 0.0, setaside, amount);
  // A pool of the caller's own goes with the entry; the new pool and the deal's pools stay.
  pool *own = rbc_pool(e);
  if (own && own != reinv && cm_pool_list_position(deal, own) == 0) {
    cm_trading_free_pip(deal, own);
    e->rbc_pip = nullptr;
  }
}

void check_pool_kind(cmop deal, const pool *pip, const char *prefix) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_ref_kind != 0) cm_errdief(deal, 0, CMO_MSG_RBC_NOT_NORMAL, prefix);
  if (pip->pi_category == CMO_POOL_CAT_SWAP && s && s->serv_ref_pip)
    cm_errdief(deal, 0, CMO_MSG_RBC_SWAP_REF, prefix);
}

} // namespace

void cm_buy_more_of_pool(cmop deal, pool *pip, double amount, double price, double cash,
                         double setaside) {
  cmo_collat_change chg;
  chg.chg_cash = cash;
  const double delta = cm_buy_sell_recollat_pip(deal, pip, CMO_TRADE_BUY, amount, 0.0, price, chg);
  chg.chg_bal = cm_trade_participation(pip, delta);
  chg.chg_dflt = cm_trade_participation(pip, chg.chg_dflt);
  chg.chg_cash = cash;
  chg.chg_int = 0.0;
  chg.chg_setaside = -setaside;
  cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, pip->pi_groupno, pip, chg);
}

void cm_free_rbc_list(cmop deal, rbc_info *list) {
  list_owner owner{deal, list}; // frees every record as it goes
}

int cmo_buy_collat_rbc_list(cmop deal, rbc_info *list, int32_t mode, pool *reinv,
                            int32_t groupno, double cash, double setaside, double *held) {
  const char *prefix = mode == CMO_BUY_LIST_CALLBACK ? "OCMO_REPLACE_BUY_COLLAT_FCN"
                                                     : "OCMO_BUY_COLLAT";
  *held = 0.0;
  list_owner owner{deal, list};
  std::vector<entry_share> shares;
  double total = 0.0;
  for (const rbc_info *e = list; e; e = e->rbc_next) {
    if (!cmo_check_buy_sell_collat_rbc(deal, e, prefix)) return 0;
    entry_share s;
    s.fx = cm_group_currency_convert_frac_collatper(deal, entry_group(e), groupno,
                                                    deal->clock.collatper);
    s.weight = e->rbc_amt * s.fx;
    total += s.weight;
    shares.push_back(s);
  }
  int used = 0;
  size_t i = 0;
  for (rbc_info *e = list; e; e = owner.free_next(), ++i) {
    const entry_share &s = shares[i];
    double cash_share = cash, setaside_share = setaside;
    if (total >= kSplitFloor) {
      cash_share = cash * s.weight / total;
      setaside_share = setaside * s.weight / total;
    } else {
      cash = setaside = 0.0;
    }
    cash_share /= s.fx;
    setaside_share /= s.fx;
    const int32_t type = e->rbc_pip_type;
    if (type != RBC_RECOLLAT_GROUP && type != RBC_HOLD) check_pool_kind(deal, rbc_pool(e), prefix);
    switch (type) {
    case RBC_PIP_SAME: buy_same(deal, e, prefix, mode, used, cash_share, setaside_share); break;
    case RBC_PIP_NEW: buy_new(deal, e, prefix, mode, reinv, groupno, cash_share, setaside_share); break;
    case RBC_PIP_FROM_COLLAT:
      cm_buy_more_of_pool(deal, rbc_pool(e), e->rbc_amt, 100.0, cash_share, setaside_share);
      break;
    case RBC_RECOLLAT_GROUP:
      cm_recollat_in_group(deal, CMO_TRADE_BUY, cash_share, e->rbc_amt, e->rbc_groupno, 0);
      break;
    case RBC_HOLD: hold(deal, e, reinv, e->rbc_amt, setaside_share, held); break;
    default: cm_errdief(deal, 0, CMO_MSG_RBC_BUY_TYPE, prefix, type); return used;
    }
  }
  return used;
}
