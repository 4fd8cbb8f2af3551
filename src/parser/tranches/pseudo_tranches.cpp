// The pseudo tranches of IRR records, credit enhancements and expenses, the common maker and the
// once-per-deal driver (see parser/tranches/pseudo_tranches.h). The collateral maker is in
// collat_pseudo_tranches.cpp, the hedge makers in hedge_pseudo_tranches.cpp.
#include "parser/tranches/pseudo_tranches.h"

#include <cctype>
#include <string>

#include "clock/reported_history.h"
#include "clock/tranche_balances.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/credits.h"
#include "deal/items/hedges.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/children/deal_tree_links.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/block_stages.h"
#include "parser/tranches/block_use.h"
#include "parser/tranches/hedge_pseudo_tranches.h"
#include "parser/tranches/tranche_declarations.h"
#include "util/text.h"

const char CMO_MSG_PSEUDO_NAME_CONFLICT[] = "%s name \"%s\" conflict with a %s name";

namespace {

// The highest name length of a short-name field.
constexpr int32_t kNameSize = 20;

// The IRR tranche's block: the embedded block's clock, day count, coupon, frequency and stages
// on a new block at the tail of the deal's list.
blkp make_irr_block(cmop deal, cmo_irr *irr) {
  block &src = irr->irr_blk;
  blkp b = cmo_append_block(deal);
  if (!b) return nullptr;
  b->blk_no = deal->items.cmo_nblocks;
  copy_basic_block_info(deal, b, &src);
  b->blk_daycount_method = src.blk_daycount_method;
  stage &base = b->blk_base_stage;
  base.stage_coupon = src.blk_base_stage.stage_coupon;
  base.stage_daycount = cm_cpymalloc_daycount(deal, src.blk_base_stage.stage_daycount.get());
  base.stage_busday = cm_cpymalloc_businessday(deal, src.blk_base_stage.stage_busday.get());
  b->blk_cur_busday = base.stage_busday.get();
  b->blk_var_freq = src.blk_var_freq;
  b->blk_pay_at_payrule_dates = src.blk_pay_at_payrule_dates;
  b->blk_cur_freq = src.blk_cur_freq;
  cm_copy_stage_list(deal, b, src, STAGE_COPY_FULL);
  b->blk_notional_bal = b->blk_origbal = src.blk_origbal;
  b->blk_curcpn = b->blk_origcpn = src.blk_origcpn;
  b->blk_factor = b->blk_cdi_factor = b->blk_upd_factor = 1.0;
  return b;
}

// Whether the name is the short name of an IRR, expense, credit enhancement or hedge of the deal.
bool names_item_with_pseudo_tranche(const cmo *deal, const std::string &name) {
  for (const cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next)
    if (name == irr->irr_name.text) return true;
  for (int32_t i = 0; i < deal->items.n_credits; ++i)
    if (deal->items.credits[i] && name == deal->items.credits[i]->cr_name.text) return true;
  for (const cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    if (name == e->exp_name.text) return true;
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next)
    if (h->hg_name && name == h->hg_name) return true;
  return false;
}

// Whether the parent deal's reference to this child deal names, among its backing tranches, an
// IRR, expense, credit enhancement or hedge of the deal: the parent then holds a pseudo tranche.
bool parent_asks_for_pseudo_tranches(cmop deal) {
  const cmo_dealref *ref = cm_up_dealref(deal);
  if (!ref) return false;
  for (const std::string &name : ref->dr_tranches)
    if (names_item_with_pseudo_tranche(deal, name)) return true;
  return false;
}

bool pseudo_tranches_wanted(cmop deal) {
  if (deal->make_collat_tranche) return true;
  if (deal->items.records.cdotests_on || parent_asks_for_pseudo_tranches(deal)) {
    deal->make_collat_tranche = 1;
    return true;
  }
  return false;
}

// Groups that get collateral tranches: those that exist, apart from HMBS groups and note groups
// that are not fully associated.
bool group_gets_collat_tranches(cmop deal, int32_t no) {
  const group *g = cm_group_at(deal, no);
  if (!g || g->gp_kind == CMO_GROUP_HMBS) return false;
  return g->gp_npnote_names == 0 || g->gp_pnote_assoc_mode == CMO_PNOTE_FULLY_ASSOCIATED;
}

// Every collateral view for group 0 when all are asked for (NET is not made); the plain view
// for the other groups, whose names cannot tell the views apart.
void make_collat_tranches(cmop deal) {
  static const int32_t kViews[] = {CMO_TK_COLLATERAL, CMO_TK_COLLAT_GROSS, CMO_TK_COLLAT_SERV,
                                   CMO_TK_COLLAT_PO, CMO_TK_COLLAT_IO};
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    if (!group_gets_collat_tranches(deal, no)) continue;
    if (no != 0 || !deal->collat_tranche7) {
      cm_make_collat_tranche(deal, no, CMO_TK_COLLATERAL);
      continue;
    }
    for (int32_t kind : kViews) cm_make_collat_tranche(deal, no, kind);
  }
}

// A top deal asked to parse one tranche by its full name parses it under its short name; the
// request as given is kept.
void name_single_tranche(cmop deal) {
  cmo_pseudo_fields &p = deal->pseudo;
  if (deal->parent || !deal->single_tranche || p.cmo_partial_tranche_list_saved) return;
  const char *request = deal->single_tranche;
  while (std::isspace(static_cast<unsigned char>(*request))) ++request;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!t->t_full_name || strcmp_mod_spaces(request, t->t_full_name) != 0) continue;
    p.cmo_partial_tranche_list_saved = deal->single_tranche;
    deal->single_tranche = cmo_copy_text(deal, cm_longname(&t->t_name));
    return;
  }
}

} // namespace

trblk *cm_link_pseudo_block(cmop deal, trp t, blkp b, int owns) {
  trblk *link = cmo_alloc_record<trblk>(deal);
  if (!link) return nullptr;
  trblk **tail = &t->t_blocks;
  while (*tail) tail = &(*tail)->next;
  *tail = link;
  link->blk_no = b->blk_no;
  link->blk = b;
  ++t->t_nblocks;
  if (!owns) return link;
  b->blk_trp = t;
  b->blk_tr_pos = t->t_nblocks;
  return link;
}

trp cm_find_tranche_named(cmop deal, const char *name) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (std::string(cm_longname(&t->t_name)) == name) return t;
  return nullptr;
}

trp cm_make_pseudo_tranche(cmop deal) {
  trp t = cm_append_tranche(deal);
  if (!t) return nullptr;
  t->t_declared = 0;
  t->t_delay = deal->blocks.cmo_default_delay;
  t->t_type = cmo_copy_text(deal, "PSEUDO");
  t->t_alt_factor = 1.0;
  t->t_dm_index = -1;
  for (double &c : t->t_collars) c = CMO_NOT_REPORTED;
  t->t_collar_speed_type = 13;
  cm_reset_t_reported(deal, t);
  cm_add_to_tranches_display_order(deal, t, 1);
  return t;
}

trp cm_make_named_pseudo_tranche(cmop deal, const char *name, const char *full_name,
                                 int32_t kind) {
  trp t = cm_make_pseudo_tranche(deal);
  if (!t) return nullptr;
  cm_glue_itemname(deal, &t->t_name, kNameSize, 1, "", name);
  if (full_name) t->t_full_name = cmo_copy_text(deal, full_name);
  t->t_kind = static_cast<int8_t>(kind);
  return t;
}

trp cm_make_item_tranche(cmop deal, const char *kind_word, const char *name,
                         const char *full_name, int32_t kind, double balance) {
  cm_check_pseudo_name_conflict(deal, kind_word, name);
  trp t = cm_make_named_pseudo_tranche(deal, name, full_name, kind);
  if (!t) return nullptr;
  t->t_origbal = t->t_bal = t->t_bal_cdu = balance;
  cm_calc_tranche_py_factor(deal, t);
  return t;
}

void cm_check_pseudo_name_conflict(cmop deal, const char *kind_word, const char *name) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const trp existing = cm_find_tranche_named(deal, name);
  if (!existing) return;
  cmo_error_checking_scope check(deal);
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PSEUDO_NAME_CONFLICT, kind_word, name,
             existing->t_declared ? "tranche" : "pseudo tranche");
}

// The amount of the tranche is the enhancement's STARTING_BALANCE of the deal file; it is also the
// enhancement's entry in the deal's credit balances. The block comes from USE OF ECE, not here.
trp cm_make_credit_tranche(cmop deal, cmo_credit *credit) {
  if (credit->cr_no_build_tranche) return nullptr;
  const double amount = credit->cr_starting_balance;
  trp t = cm_make_item_tranche(deal, "Credit_Enhancement", cm_longname(&credit->cr_name),
                            credit->cr_full_name, CMO_TK_CREDIT + credit->cr_kind, amount);
  if (!t) return nullptr;
  t->t_credp = credit;
  credit->cr_trancheno = t->t_trno;
  t->t_currency = credit->cr_currency;
  if (double *balances = deal->items.credit.cmo_vcred_balances)
    balances[credit->cr_number] = amount;
  cm_alloc_hist_pmts(deal, t);
  return t;
}

trp cm_make_expense_tranche(cmop deal, cmo_expense *e) {
  if (e->exp_no_build_tranche) return nullptr;
  trp t = cm_make_item_tranche(deal, "Expense", cm_longname(&e->exp_name), e->exp_full_name,
                            CMO_TK_EXPENSE, e->exp_unpaid);
  if (!t) return nullptr;
  t->t_expp = e;
  blkp b = e->exp_blkp ? e->exp_blkp : cm_build_expense_blkp(deal, e);
  if (b) cm_link_pseudo_block(deal, t, b);
  return t;
}

trp cm_make_irr_tranche(cmop deal, cmo_irr *irr) {
  trp t = cm_make_item_tranche(deal, "IRR", cm_longname(&irr->irr_name), irr->irr_full_name,
                            CMO_TK_IRR, irr->irr_cur_balance);
  if (!t) return nullptr;
  t->t_irrp = irr;
  t->t_coupon = t->t_coupon2 = irr->irr_blk.blk_origcpn;
  blkp b = make_irr_block(deal, irr);
  if (!b) return t;
  irr->irr_blk.blk_no = b->blk_no;
  if (trblk *link = cm_link_pseudo_block(deal, t, b)) link->prin_share = 0.0;
  return t;
}

void cm_create_collat_credit_pseudo_tranches(cmop deal) {
  cmo_pseudo_fields &p = deal->pseudo;
  if (p.cmo_pseudo_tranches_made) return;
  p.cmo_pseudo_tranches_made = 1;
  if (!pseudo_tranches_wanted(deal)) {
    cm_clear_hedge_tranche_links(deal);
    return;
  }
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) cm_make_irr_tranche(deal, irr);
  for (int32_t i = 0; i < deal->items.n_credits; ++i)
    if (deal->items.credits[i]) cm_make_credit_tranche(deal, deal->items.credits[i]);
  for (cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    cm_make_expense_tranche(deal, e);
  cm_make_hedge_pseudo_tranches(deal);
  make_collat_tranches(deal);
  name_single_tranche(deal);
}

int cm_pars_create_pseudo_tranches(cmop deal, int32_t) {
  cm_create_collat_credit_pseudo_tranches(deal);
  return 0;
}
