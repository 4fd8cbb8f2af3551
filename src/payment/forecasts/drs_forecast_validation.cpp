// The checks of a reset forecast (see payment/forecasts/drs_forecast_validation.h).
#include "payment/forecasts/drs_forecast_validation.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/items/added_entities.h"
#include "deal/items/blocks.h"
#include "deal/items/deal_items.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/triggers.h"
#include "deal/record/index_registry.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"

namespace {

// The asset-type code of CDO in the deal's asset-key list.
constexpr int32_t kAssetCdo = 20;

// Sets the message and refuses.
template <typename... Args> int refuse(std::string &message, const char *fmt, Args... args) {
  // A message longer than 511 characters is cut off by snprintf, so a very long tranche or expense
  // name shortens the text but cannot overrun the buffer. The return value 1 lets a check refuse
  // and leave in a single return statement.
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  message = buf;
  return 1;
}
// Chosen over the template when there are no arguments, so a plain text is copied as it stands,
// without a length limit, and a percent sign in it is not read as a format.
int refuse(std::string &message, const char *text) {
  message = text;
  return 1;
}

// Finds the list entry whose union holds `part`. All members of a union start at its address, so
// one comparison serves every modification type. `part` must point into the caller's own list: a
// copy of a modification matches nothing and gives NULL.
const ocmodrf_mod *owner_of(const ocmodrf *rec, const void *part) {
  for (int32_t i = 0; i < rec->ocmodrf_n_modp; ++i)
    if (rec->ocmodrf_v_modp[i] && &rec->ocmodrf_v_modp[i]->u == part) return rec->ocmodrf_v_modp[i];
  return nullptr;
}

// The modifications of the same type as the one that holds `part`, before it in the list.
std::vector<const ocmodrf_mod *> before(const ocmodrf *rec, const void *part) {
  // For a list of tranche 3, deal, tranche 5, tranche 3, the last entry gets the two tranche
  // entries before it and the deal entry gets nothing. When the owner is not found the result is
  // empty, so the duplicate checks then find nothing.
  std::vector<const ocmodrf_mod *> out;
  const ocmodrf_mod *self = owner_of(rec, part);
  if (!self) return out;
  for (int32_t i = 0; i < rec->ocmodrf_n_modp; ++i) {
    const ocmodrf_mod *m = rec->ocmodrf_v_modp[i];
    // Stopping at the entry itself means that of two duplicates the first is accepted and the
    // second refused, and that an entry is never compared with itself.
    if (m == self) break;
    if (m && m->ocmodrf_mod_type == self->ocmodrf_mod_type) out.push_back(m);
  }
  return out;
}

// A block link carries a pointer or just a block number; the pointer wins, and otherwise the
// deal's block list is searched by number. The result is NULL when no block has that number, and
// the callers have to allow for it.
blkp link_block(cmop deal, const trblk *link) {
  if (link->blk) return link->blk;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_no == link->blk_no) return b;
  return nullptr;
}

// CM_DRF_DBL_NA marks a field the caller left unset, so it has to pass here although a plain sign
// test could refuse it. Zero passes too.
bool set_and_negative(double v) { return v < 0.0 && v != CM_DRF_DBL_NA; }

// An item added after parsing: numbered above the parsed count, with its added-item record.
const cmo_addlx *added_item(cmop deal, const void *entity, int32_t kind) {
  // The added-item record is looked up only while the parsed counts are kept; otherwise the item
  // counts as a parsed one. The kind must match as well, so a record of another kind is not taken
  // for this entity's.
  const cmo_addlx *x = deal->items.cmo_parsed_counts_kept ? cm_find_cmo_addlx(deal, entity) : nullptr;
  return x && x->addlx_kind == kind ? x : nullptr;
}

// The entries of a balance schedule: starting at the balance, never rising, ending at 0.
int check_sched_entries(const ocmodrf_mod_tranche *m, std::string &message) {
  // The caller has already refused a negative count, which the index n - 1 below relies on. For a
  // balance of 100, the entries 100, 60, 60, 0 pass, while 100, 60, 70, 0 is refused at entry 2
  // because 70 is above 60.
  const int32_t n = m->ocmodrfm_tr_n_balance_sched;
  const double *v = m->ocmodrfm_tr_v_balance_sched;
  if (n != 0 && !v)
    return refuse(message, "ocmodrfm_tr_n_balance_sched != 0 but ocmodrfm_tr_v_balance_sched == NULL");
  if (n == 0 && v)
    return refuse(message, "ocmodrfm_tr_n_balance_sched == 0 but ocmodrfm_tr_v_balance_sched != NULL");
  // From here on the count and the vector are both present, so the first and last entries can be
  // read.
  if (n == 0) return 0;
  // The comparison is exact, without a tolerance, so the caller has to pass the same value in both
  // places.
  if (v[0] != m->ocmodrfm_tr_balance)
    return refuse(message, "ocmodrfm_tr_v_balance_sched[0] must match ocmodrfm_tr_balance");
  for (int32_t i = 1; i < n; ++i)
    if (v[i] > v[i - 1])
      return refuse(message, "ocmodrfm_tr_v_balance_sched[%d] must be <= ocmodrfm_tr_v_balance_sched[%d]",
                    i, i - 1);
  // With a single entry the first is also the last, so such a schedule passes only for a balance
  // of 0.
  if (v[n - 1] != 0.0)
    return refuse(message, "ocmodrfm_tr_v_balance_sched[ocmodrfm_tr_n_balance_sched-1] must be zero");
  return 0;
}

// The balance schedule of a tranche modification: only a tranche added as DRF_SUPER_SEN_X
// takes one, and an added tranche is modified by one reset only.
int check_balance_sched(cmop deal, const tranche *t, const ocmodrf_mod_tranche *m,
                        std::string &message) {
  const int32_t n = m->ocmodrfm_tr_n_balance_sched;
  if (n < 0) return refuse(message, "ocmodrfm_tr_n_balance_sched can't be negative");
  // The number is tested before the lookup, so x stays NULL for a parsed tranche, and that is what
  // bars such a tranche from taking a schedule.
  const cmo_addlx *x = t->t_trno > deal->items.cmo_parsed_ntranches
                           ? added_item(deal, t, CMO_ADDLX_TRANCHE)
                           : nullptr;
  // Either half of the schedule is enough to refuse a parsed tranche, so it gets this message
  // rather than one about a count and vector that disagree.
  if ((n != 0 || m->ocmodrfm_tr_v_balance_sched) && !x)
    return refuse(message, "ocmodrfm_tr_n_balance_sched/ocmodrfm_tr_v_balance_sched only allowed "
                           "for ADDL_TRANCHE_DRF_SUPER_SEN_X");
  if (check_sched_entries(m, message)) return 1;
  // A set addlx_drfp means that the added tranche already belongs to a reset. This holds without a
  // schedule as well, so a second reset that changes just the coupon is refused too.
  if (x && x->addlx_drfp) return refuse(message, "addl TRANCHE can only be modified once");
  return 0;
}

// The floating-coupon index of a modification.
int check_float_index(cmop deal, const ocmodrf_mod_tranche *m, std::string &message) {
  const int32_t ix = m->ocmodrfm_tr_float_indexno;
  // The index may stay unset when a floater keeps its CURRENT coupon, but the FLOAT type has to
  // name one.
  if (ix != CM_DRF_INT_NA) {
    // The index information is filled in before the range test, because the test reads
    // cmo_nindex_info as its upper bound.
    cm_fill_deal_extended_index_info(deal);
    if (ix < 0 || ix > deal->cmo_nindex_info)
      return refuse(message, "invalid ocmodrfm_tr_float_indexno (%d)", ix);
  } else if (m->ocmodrfm_tr_coupon_type == OCMODRFM_TR_COUPON_TYPE_FLOAT) {
    return refuse(message,
                  "OCMODRFM_TR_COUPON_TYPE_FLOAT must have valid ocmodrfm_tr_float_indexno (%d)",
                  ix);
  }
  return 0;
}

// Hands the modification to the check of its type, passing the address of the union member itself
// rather than a copy, because owner_of recognises a modification by that address. The trigger and
// expense checks take no query flag, as nothing in them depends on the reset month.
int check_mod(cmop deal, const ocmodrf *rec, const ocmodrf_mod *m, std::string &message,
              int query) {
  switch (m->ocmodrf_mod_type) {
  case OCMODRF_MOD_TYPE_DEAL:
    return cm_validate_user_ocmodrfp_deal(deal, rec, &m->u.ocmodrf_mod_deal, message, query);
  case OCMODRF_MOD_TYPE_TRANCHE:
    return cm_validate_user_ocmodrfp_tranche(deal, rec, &m->u.ocmodrf_mod_tranche, message, query);
  case OCMODRF_MOD_TYPE_COLLAT:
    return cm_validate_user_ocmodrfp_collat(deal, rec, &m->u.ocmodrf_mod_collat, message, query);
  case OCMODRF_MOD_TYPE_TRIGGER:
    return cm_validate_user_ocmodrfp_trigger(deal, rec, &m->u.ocmodrf_mod_trigger, message);
  case OCMODRF_MOD_TYPE_OPTREDEEM:
    return cm_validate_user_ocmodrfp_optredeem(deal, rec, &m->u.ocmodrf_mod_optredeem, message,
                                               query);
  case OCMODRF_MOD_TYPE_EXPENSE:
    return cm_validate_user_ocmodrfp_expense(deal, rec, &m->u.ocmodrf_mod_expense, message);
  // An unknown type is refused here, so a record with a bad type code never gets past validation.
  default: return refuse(message, "invalid ocmodrf_mod_type (%d)", m->ocmodrf_mod_type);
  }
}

} // namespace

// CURRENT without a known block counts as fixed, which makes the tranche check look at the fixed
// rate instead of the index.
bool cm_drsf_coupon_floats(const ocmodrf_mod_tranche *m, const block *b) {
  if (m->ocmodrfm_tr_coupon_type == OCMODRFM_TR_COUPON_TYPE_FLOAT) return true;
  return m->ocmodrfm_tr_coupon_type == OCMODRFM_TR_COUPON_TYPE_CURRENT && b && b->blk_float != 0;
}

// Searches by number instead of indexing, so a number that the list lacks gives NULL even when it
// lies inside the deal's tranche range.
tranche *cm_drsf_find_tranche(cmop deal, int32_t trno) {
  for (tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  return nullptr;
}

int cm_validate_user_ocmodrfp(cmop deal, const cmodrfp *list, const ocmodrf *rec,
                              std::string &message, int query) {
  // Both the deal category and the asset type must fit. This test comes before the query return,
  // so a query on another kind of deal is refused as well.
  if (deal->deal_category != CMO_CATEGORY_WL || cm_deal_asset_type(deal) != kAssetCdo)
    return refuse(message, "RESET FCAST only allowed for CDO/CLO");
  // A query has no complete record to judge, so the date and the modification list are left
  // unread.
  if (query) return 0;
  const int32_t date = rec->ocmodrf_reset_date;
  // The date names a month, written with day 00: 20240300 passes and 20240315 is refused.
  if (date % 100 != 0)
    return refuse(message, "ocmodrf_reset_date (%ld) must have DD = 0", static_cast<long>(date));
  // The month is turned into a period number, and both the first-month test and the search for an
  // existing reset compare periods instead of dates.
  const int32_t per = cm_deal_paydate_to_curper(deal, date);
  if (per < deal->clock.startper)
    return refuse(message, "month for ocmodrf_reset_date (%ld) is before first FCAST month",
                  static_cast<long>(date));
  // Dividing by 100 drops the day for the message, so 20240300 is shown as 202403.
  for (const cmodrfp *e = list; e; e = e->drf_next.get())
    if (e->drf_per == per)
      return refuse(message, "RESET FCAST for month (%ld) already setup",
                    static_cast<long>(date / 100));
  if (rec->ocmodrf_n_modp <= 0) return refuse(message, "ocmodrf_n_modp must be > 0");
  if (!rec->ocmodrf_v_modp) return refuse(message, "ocmodrf_v_modp must be not null");
  // The first refusal ends the loop, so the message describes one modification, the earliest bad
  // one. A null entry is refused before check_mod reads its type.
  for (int32_t i = 0; i < rec->ocmodrf_n_modp; ++i) {
    const ocmodrf_mod *m = rec->ocmodrf_v_modp[i];
    if (!m) return refuse(message, "ocmodrf_v_modp[%d] must be not null", i);
    if (check_mod(deal, rec, m, message, 0)) return 1;
  }
  return 0;
}

int cm_validate_user_ocmodrfp_deal(cmop, const ocmodrf *rec, const ocmodrf_mod_deal *m,
                                   std::string &message, int) {
  // The deal modification names no item, so a second one in the same record is a duplicate
  // whatever it holds.
  if (!before(rec, m).empty()) return refuse(message, "multiple ocmodrf_mod_deal not expected");
  return 0;
}

int cm_validate_user_ocmodrfp_tranche(cmop deal, const ocmodrf *rec, const ocmodrf_mod_tranche *m,
                                      std::string &message, int query) {
  const int32_t trno = m->ocmodrfm_tr_trno;
  // Numbering starts at 0 only when the deal's list holds a tranche 0; otherwise 0 is refused as
  // out of range.
  const int32_t first = cm_drsf_find_tranche(deal, 0) ? 0 : 1;
  if (trno < first || trno > deal->items.cmo_ntranches)
    return refuse(message, "invalid ocmodrfm_tr_trno (%d)", trno);
  for (const ocmodrf_mod *o : before(rec, m))
    if (o->u.ocmodrf_mod_tranche.ocmodrfm_tr_trno == trno)
      return refuse(message, "multiple ocmodrf_mod_tranche with same trno (%d) not expected", trno);
  // The range test does not prove that the tranche exists, since the list may lack a number within
  // it; such a gap gets the same message.
  tranche *t = cm_drsf_find_tranche(deal, trno);
  if (!t) return refuse(message, "invalid ocmodrfm_tr_trno (%d)", trno);
  if (t->t_irrp && m->ocmodrfm_tr_coupon_type == OCMODRFM_TR_COUPON_TYPE_FLOAT)
    return refuse(message, "OCMODRFM_TR_COUPON_TYPE_FLOAT not allowed on IRR tranche");
  const char *name = cm_longname(&t->t_name);
  if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_PSEUDO && t->t_kind != CMO_TK_IRR)
    return refuse(message, "ocmodrf_mod_tranche for pseudo tranche (%s) not supported", name);
  // Exactly one block is required: the coupon, payment-month and notional tests below look at one
  // block, and with several there would be no single block to judge. The test for no blocks also
  // protects the read of t_blocks in link_block.
  if (t->t_blocks && t->t_blocks->next)
    return refuse(message, "ocmodrf_mod_tranche for multi-block tranche not supported (%s)", name);
  if (!t->t_blocks)
    return refuse(message, "ocmodrf_mod_tranche for tranche with no blocks not supported (%s)",
                  name);
  if (set_and_negative(m->ocmodrfm_tr_balance))
    return refuse(message, "invalid ocmodrfm_tr_balance (%.2f)", m->ocmodrfm_tr_balance);
  const int32_t ct = m->ocmodrfm_tr_coupon_type;
  if (ct < OCMODRFM_TR_COUPON_TYPE_CURRENT || ct > OCMODRFM_TR_COUPON_TYPE_FLOAT)
    return refuse(message, "invalid ocmodrfm_tr_coupon_type (%d)", ct);
  blkp b = link_block(deal, t->t_blocks);
  // Only the field that applies is checked: the fixed rate for a fixed coupon, the index for a
  // floating one. A value in the other field is ignored here.
  if (!cm_drsf_coupon_floats(m, b)) {
    if (set_and_negative(m->ocmodrfm_tr_fixed_rate))
      return refuse(message, "invalid ocmodrfm_tr_fixed_rate (%.2f)", m->ocmodrfm_tr_fixed_rate);
  } else if (check_float_index(deal, m, message)) {
    return 1;
  }
  // These tests need the reset month, so a query skips them. IRR tranches and links whose block
  // was not found skip them too.
  if (!query && !t->t_irrp && b) {
    const int32_t per = cm_deal_paydate_to_curper(deal, rec->ocmodrf_reset_date);
    if (!cm_is_block_nominal_pay_per(deal, b, per))
      return refuse(message, "reset tranche on a non-payment month not supported (%ld)",
                    static_cast<long>(rec->ocmodrf_reset_date / 100));
    // Negative balances other than the unset marker were refused above, so this catches a balance
    // that was given, including 0. A notional tranche can still be reset in its coupon.
    if (b->blk_notional && m->ocmodrfm_tr_balance >= 0.0)
      return refuse(message, "ocmodrfm_tr_balance for notional tranche not supported (%s)", name);
  }
  return check_balance_sched(deal, t, m, message);
}

int cm_validate_user_ocmodrfp_collat(cmop deal, const ocmodrf *rec, const ocmodrf_mod_collat *m,
                                     std::string &message, int) {
  const group *g0 = cm_group_at(deal, 0);
  // Group 0 stands for the whole deal here: when it has subgroups the deal is multi-group, and one
  // collateral balance cannot be assigned. A deal without a group 0 passes this test.
  if (g0 && g0->gp_nsubgroups > 0)
    return refuse(message, "ocmodrf_mod_collat not supported for multi-group deal");
  if (!before(rec, m).empty()) return refuse(message, "multiple ocmodrf_mod_collat not expected");
  if (set_and_negative(m->ocmodrfm_collat_balance))
    return refuse(message, "invalid ocmodrfm_collat_balance (%.2f)", m->ocmodrfm_collat_balance);
  return 0;
}

int cm_validate_user_ocmodrfp_trigger(cmop deal, const ocmodrf *rec, const ocmodrf_mod_trigger *m,
                                      std::string &message) {
  const int32_t no = m->ocmodrfm_trigger_trigno;
  // The range is tested before the lookup, and a number outside it and one without a trigger lead
  // to the same refusal.
  cmo_trigger *t = no >= 1 && no <= deal->items.n_triggers ? cm_trigno_p(deal, no) : nullptr;
  if (!t) return refuse(message, "invalid ocmodrfm_trigger_trigno (%d)", no);
  // A trigger modification wraps the existing target expression, so a trigger without one has
  // nothing to wrap.
  if (!t->trig_targetval_expr)
    return refuse(message, "trigger (%s) has no targetval expr", t->trig_name ? t->trig_name : "");
  for (const ocmodrf_mod *o : before(rec, m))
    if (o->u.ocmodrf_mod_trigger.ocmodrfm_trigger_trigno == no)
      return refuse(message, "multiple ocmodrf_mod_trigger with same trigno (%d) not expected", no);
  return 0;
}

int cm_validate_user_ocmodrfp_optredeem(cmop deal, const ocmodrf *rec,
                                        const ocmodrf_mod_optredeem *m, std::string &message,
                                        int query) {
  const int32_t no = m->ocmodrfm_optredeem_optr_optrno;
  // As for triggers, the lookup runs only for a number from 1 to the deal's count.
  optrp o = no >= 1 && no <= deal->items.records.n_optredeems ? cm_optrno_to_optrp(deal, no)
                                                              : nullptr;
  if (!o) return refuse(message, "invalid ocmodrfm_optredeem_optr_optrno (%d)", no);
  // The redemption must already have a date; a modification can move it but cannot give one to a
  // redemption that has none.
  if (o->date <= 0) return refuse(message, "optredeem (%s) has no optrw_date", cm_longname(&o->optr_name));
  for (const ocmodrf_mod *x : before(rec, m))
    if (x->u.ocmodrf_mod_optredeem.ocmodrfm_optredeem_optr_optrno == no)
      return refuse(message, "multiple ocmodrf_mod_optredeem with same optrno (%d) not expected",
                    no);
  // An unset date is accepted, and in query mode the date is not looked at, so the caller can ask
  // about a redemption before choosing a date.
  const int32_t date = m->ocmodrfm_optredeem_optrw_date;
  if (!query && date <= 0 && date != CM_DRF_INT_NA)
    return refuse(message, "invalid ocmodrfm_optredeem_optrw_date (%ld)", static_cast<long>(date));
  return 0;
}

namespace {

// False when either name is missing, so an expense's own formula never equals one of its MISCVALs.
bool same_text(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// The payments of an expense modification: only an expense added after parsing (DRF_SUB) takes
// them.
int check_payments(const cmo_expense *e, const ocmodrf_mod_expense *m, std::string &message) {
  // The vector decides: without it the count must be 0, and with it the count must be at least 1.
  // Payments exclude both a MISCVAL and an expression, since a modification carries one kind of
  // change.
  if (!m->ocmodrfm_expense_v_payments) {
    if (m->ocmodrfm_expense_n_payments != 0)
      return refuse(message,
                    "ocmodrfm_expense_n_payments not zero but ocmodrfm_expense_v_payments is null");
    return 0;
  }
  if (m->ocmodrfm_expense_n_payments < 1)
    return refuse(message, "ocmodrfm_expense_n_payments must > 0 with ocmodrfm_expense_v_payments");
  if (m->ocmodrfm_expense_miscval_name)
    return refuse(message, "ocmodrfm_expense_v_payments not allowed for MISCVAL");
  if (m->ocmodrfm_expense_expr)
    return refuse(message, "ocmodrfm_expense_v_payments / ocmodrfm_expense_expr can be both set");
  if (!e->exp_created_after_parsing)
    return refuse(message, "ocmodrfm_expense_v_payments only supported on expense created after "
                           "parsing");
  return 0;
}

} // namespace

int cm_validate_user_ocmodrfp_expense(cmop deal, const ocmodrf *rec, const ocmodrf_mod_expense *m,
                                      std::string &message) {
  const int32_t no = m->ocmodrfm_expense_expno;
  // There is no upper bound to test here; a number that is too high is left to the lookup, which
  // is expected to give NULL for it.
  expp e = no >= 1 ? cm_expno_expp(deal, no, 0) : nullptr;
  if (!e) return refuse(message, "invalid ocmodrfm_expense_expno (%d)", no);
  const char *mv_name = m->ocmodrfm_expense_miscval_name;
  cmo_exp_miscval *mv = nullptr;
  // A name that matches no MISCVAL of the expense is refused, so below a NULL mv means that the
  // expense itself is modified.
  if (mv_name) {
    mv = cm_expmiscvalp(deal, e, mv_name, 0);
    if (!mv) return refuse(message, "invalid ocmodrfm_expense_miscval_name (%s)", mv_name);
  }
  const char *ename = cm_longname(&e->exp_name);
  // A new expression needs a formula already in place, in the MISCVAL when one is named and in the
  // expense otherwise, because the wrapper text is parsed in place of that formula.
  if (m->ocmodrfm_expense_expr) {
    if (!mv && !e->exp_formula) return refuse(message, "expense (%s) has no formula", ename);
    if (mv && !mv->emv_formula)
      return refuse(message, "expense (%s) MISCVAL (%s) has no formula", ename, mv_name);
  }
  if (check_payments(e, m, message)) return 1;
  // Duplicates are judged by expense number and MISCVAL name together. Expense 4 may appear once
  // for its own formula and once for each differently named MISCVAL, but twice without a name or
  // twice with the same name is refused.
  for (const ocmodrf_mod *o : before(rec, m)) {
    const ocmodrf_mod_expense &x = o->u.ocmodrf_mod_expense;
    if (x.ocmodrfm_expense_expno != no) continue;
    const char *x_name = x.ocmodrfm_expense_miscval_name;
    if (!x_name && !mv_name)
      return refuse(message, "multiple ocmodrf_mod_expense with same expno (%d) not expected", no);
    if (same_text(x_name, mv_name))
      return refuse(message,
                    "multiple ocmodrf_mod_expense with same expno (%d) (miscval_name: %s) not "
                    "expected",
                    no, mv_name);
  }
  const cmo_addlx *x = added_item(deal, e, CMO_ADDLX_EXPENSE);
  // As with an added tranche, a set addlx_drfp means that an earlier reset has already modified
  // this added expense.
  if (x && x->addlx_drfp) return refuse(message, "addl EXPENSE can only be modified once");
  return 0;
}
