// The post-parse drivers (see parser/derivation/post_parse_drivers.h). Each driver is its steps
// in order; a step of a part not built yet is `pending` behind the condition under which it has
// work for the deal.
#include "parser/derivation/post_parse_drivers.h"

#include <algorithm>
#include <cstring>

#include "clock/tranche_balances.h"
#include "deal/items/abssum_records.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/amendments.h"
#include "deal/items/blocks.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/class_tree.h"
#include "deal/items/credits.h"
#include "deal/items/hedges.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/int_sets.h"
#include "deal/items/lookups.h"
#include "deal/items/item_records.h"
#include "deal/items/symvar_table.h"
#include "deal/items/pool_side_records.h"
#include "parser/credit/amendment_records.h"
#include "parser/rules/explicit_forms.h"
#include "parser/rules/rules_pay_interest.h"
#include "deal/items/pools.h"
#include "deal/runstate/cashflow_types.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/engine_services.h"
#include "parser/derivation/abs_summary_list.h"
#include "parser/derivation/child_credit_support_check.h"
#include "parser/derivation/exchange_no_writedown.h"
#include "parser/derivation/subset_membership.h"
#include "parser/derivation/asset_exprs.h"
#include "parser/derivation/cdo_data.h"
#include "parser/derivation/import_symvars.h"
#include "parser/derivation/max_pool_terms.h"
#include "parser/derivation/pnote_associations.h"
#include "parser/derivation/tranche_display_order.h"
#include "parser/driver/class_tree_stage.h"
#include "parser/driver/parse_control.h"
#include "parser/lexer/keywords.h"
#include "parser/validation/class_tree_checks.h"
#include "parser/validation/collat_checks.h"
#include "parser/validation/exchange_checks.h"
#include "parser/validation/expense_checks.h"
#include "parser/validation/group_tree.h"
#include "parser/validation/optredeem_checks.h"
#include "parser/validation/orig_balances.h"
#include "parser/derivation/tranche_index_dependencies.h"
#include "parser/validation/xrs_fractions.h"
#include "parser/validation/xrs_init_balances.h"
#include "util/error_record.h"

const char CMO_MSG_NO_TRANCHE[] = "Deal must have at least one tranche ";
const char CMO_MSG_ECE_NOT_ROOT_LIST[] =
    "ECE %s REINVEST_AT AS_COLLECTION group %d is not a ROOT_LIST group";
const char CMO_MSG_ECE_NEEDS_GROUP[] =
    "ECE %s REINVEST_AT AS_COLLECTION need explict GROUP keyword for ROOT_LIST deal";
const char CMO_MSG_NO_SETTLEMENT[] =
    "The deal is in its initial state but is missing deal settlement date. CDI file needs \"! "
    "Settlement date: yyyymmdd\"";
const char CMO_MSG_NO_NEG_ACCOUNT[] =
    "Use NO_NEG_ACCOUNT only with ! BOND VALUE INFORMATION CASH.  Also not with whole loans.";
const char CMO_MSG_NO_NEG_WHOLE_LOANS[] =
    "Don't use NO_NEG_SPREAD or NO_NEG_COLL_I with whole loans";
const char CMO_MSG_CF_REINV_AT_PAYDOWN[] =
    "For deal %.200s DEFINE SETTINGS CF_REINV_TYPE could not be used for deal with SURPLUS "
    "AT_DEAL_PAYDOWN ";
const char CMO_MSG_REDUCE_SHIFT_UNUSED[] =
    "For deal %s Reduce_SHIFT%%_when GROUP %d used, but SHIFT%%(%d) is not referenced";
const char CMO_MSG_N_UNITS_UNUSED[] =
    "COLL(\"N_UNITS\") or LOAN(\"N_UNITS\") used but collat has no assets with N_UNITS";

namespace {

void pending(cmop deal, const char *step) { cm_not_supported(deal, "Post-parse step", step); }

bool any_pool(const cmo *deal, bool (*test)(const pool *)) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (test(p)) return true;
  return false;
}

// The N_UNITS attribute is used by a formula (the front end's mark) while no pool
// carries N_UNITS (a deal whose collateral section was skipped has no pools to carry it and is
// not checked).
void check_n_units(cmop deal) {
  constexpr uint16_t kUsesNUnits = 1;
  if (!(deal->items.loan_need_flags & kUsesNUnits) || deal->pars_skip_collat) return;
  if (any_pool(deal, [](const pool *p) {
        return p->pi_cmpiservp && p->pi_cmpiservp->cmpiserv_n_units > 0.0;
      }))
    return;
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_N_UNITS_UNUSED);
}

// A loan that the deal's formulas compare LOAN("ID") with stays a loan of its own when
// the pools are clustered; the mark that a seasoned-loan default made its record goes.
void keep_named_loans_apart(cmop deal) {
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.n_vref_loan_ids; ++i)
    for (pool *p = deal->run.pools; p; p = p->pi_next) {
      if (std::strcmp(p->pi_pnum, it.vref_loan_ids[i]) != 0) continue;
      cmpiserv *s = p->pi_cmpiservp ? p->pi_cmpiservp : cm_malloc_piservp(deal, p);
      if (!s) continue;
      s->cmpiserv_flags |= CMO_SERV_NO_CLUSTER;
      s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
    }
}

// Pool clustering with the deal's stored mode, the weighted-average pools built first: the pool
// clustering of the collateral layer, through the engine's services.
void cluster_collat(cmop deal) {
  if (auto cluster = cm_engine_services_table().cluster_collat)
    cluster(deal, deal->grp.cmo_cluster_mode, 1);
  else
    pending(deal, "cm_cluster_collat");
}

// The caller's parse control at stage 2, with the pools it may look at in the deal's
// handle (the pool fill of the reduced handle); the mode it answers is the mode the pools are
// clustered in.
void ask_parse_control_after_collat(cmop deal) {
  if (deal->ocmop) deal->ocmop->ocmo_poolsp = deal->run.pools;
  cm_call_parse_control_fcn(deal, CMO_PARSE_CONTROL_COLLAT);
}

} // namespace

void cm_do_cdo_tests(cmop deal) {
  const cmo_item_records &r = deal->items.records;
  if (!r.cdotests_on) return;
  if (auto calc = cm_engine_services_table().calc_cdotests)
    calc(deal, 0, std::min(CMO_N_BUILTIN_CDOTESTS, r.n_cdotest_names) - 1);
  else
    pending(deal, "CDO tests cm_calc_cdotest");
}

void cm_pars_process_collat_info(cmop deal) {
  cm_init_cdo_tests(deal);
  cm_process_asset_expr_n_hash_info(deal);
  if (deal->settings.use_pnote_main_as_collat == 1) cm_use_pnote_main_as_collat(deal);
  // The loan-data processing of the collateral list: its CDO data in standard form.
  if (cm_deal_wants_cdo_data(deal)) cmo_derive_cdo_data(deal, deal->run.pools, 0, nullptr);
  cm_finalize_groups(deal);
  keep_named_loans_apart(deal);
  if (deal->items.cmo_has_expenses) cm_validate_expenses(deal);
  if (cm_deal_has_xrs_strips(deal)) {
    cm_calc_all_xrs_fracs(deal);
    if (deal->settings.allow_grp_addlcf_forecasting)
      cm_QA_disallow_incomplete_xrs_groups_setup(deal);
  }
  cm_init_collat_definevars_and_subset_groups(deal);
  cm_do_cdo_tests(deal);
  if (cm_has_parse_control_fcn(deal, 1)) ask_parse_control_after_collat(deal);
  if (deal->run.pools) cluster_collat(deal);
  cm_save_init_max_pools_terms(deal, 0);
  cm_validate_collat_list(deal);
  check_n_units(deal);
  if (deal->coll.n_live_megas > 0) pending(deal, "mega pool balances");
}

namespace {

// Without a SURPLUS declaration the first block of the deal's first tranche, the
// residual, is the surplus block, so that the surplus is paid to the residual; a residual
// without blocks leaves the deal without one (the surplus then only counts as residual cash).
void default_surplus_block(cmop deal) {
  cmo_block_fields &b = deal->blocks;
  if (b.cmo_surplus_blkno != 0) return;
  const trp first = deal->items.cmo_trp_list;
  if (first && first->t_nblocks > 0 && first->t_blocks)
    b.cmo_surplus_blkno = first->t_blocks->blk_no;
}

constexpr uint8_t kNotionalOnDeal = 1; // blk_notional of NOTIONAL (WITH DEAL)

bool any_block(const cmo *deal, bool (*test)(const block *)) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (test(b)) return true;
  return false;
}

// The deal balances as of issue, the floaters clamped, the original balances
// filled in, and for a block notional on the deal the balances issued by now. A block's coupon
// is a number in the deal language (AT takes a number or PASS_THRU): no block has a coupon
// expression to evaluate after parse. A loan-level deal gets no further mark here: the WRITEDOWN,
// WRITEUP and LOSS_INTEREST rules mark only their own rule blocks (pb_writedown_pay), and the
// run reads no deal-wide mark of them.
void balances_after_parse(cmop deal) {
  cmo_calc_bals(deal, CMO_BALS_DEAL_PAIR, CMO_BALS_ISSUE, nullptr, nullptr);
  cm_clamp_floaters(deal, 1);
  if (any_block(deal, [](const block *b) {
        return b->blk_notional != 0 && b->blk_notional_list && b->blk_origbal == 0.0;
      }))
    pending(deal, "cm_fix_0bal_notional_with");
  cmo_calc_bals(deal, CMO_BALS_DEAL_PAIR | CMO_BALS_FILL_ORIGBALS, CMO_BALS_ISSUE, nullptr,
                nullptr);
  if (any_block(deal, [](const block *b) { return b->blk_notional == kNotionalOnDeal; }))
    cmo_calc_bals(deal, CMO_BALS_DEAL_PAIR, CMO_BALS_ISSUED_BY_NOW, nullptr, nullptr);
}

// The REINVEST_AT AS_COLLECTION group of each credit enhancement in a ROOT_LIST deal. A
// missing GROUP becomes group 0 whatever the check level, also after the check came back.
void check_ece_groups(cmop deal) {
  const bool root_list = cm_is_rootlist_root(deal, deal->items.cmo_root_classp);
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    credp c = deal->items.credits[i];
    if (!c || c->cr_reinvest_as_collection == 0) continue;
    const int32_t g = c->cr_reinvest_as_collection - 1;
    const char *name = c->cr_name.text;
    if (g > 0 && !(root_list && cm_is_root_list_group(deal, g))) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ECE_NOT_ROOT_LIST, name, g);
    } else if (c->cr_reinvest_as_collection < 0 && root_list) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_ECE_NEEDS_GROUP, name);
      c->cr_reinvest_as_collection = 1;
    }
  }
}

// A hedge paying both ways whose legs carry neither flag 4 nor flag 8 allocates a
// negative optimal payment to the opposite legs.
void default_hedge_leg_flags(cmop deal) {
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next) {
    bool pays = false, receives = false, marked = false;
    for (hleg *l = h->hg_legs; l; l = l->hl_next) {
      pays |= l->hl_direction == CMO_HLEG_DEAL_PAYS;
      receives |= l->hl_direction == CMO_HLEG_DEAL_RECEIVES;
      marked |= (l->hl_flags & (CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE | CMO_HLEG_IN_PAYRULE)) != 0;
    }
    if (!pays || !receives || marked) continue;
    for (hleg *l = h->hg_legs; l; l = l->hl_next) l->hl_flags |= CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE;
  }
}

} // namespace

void cm_pars_process_cdi_info(cmop deal) {
  if (deal->items.cmo_ntranches <= 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NO_TRANCHE);
    return;
  }
  if (deal->items.records.amends && deal->items.records.amends->list) {
    cm_apply_deal_amends(deal);
    cm_check_tba_reinv_end_date(deal);
  }
  default_surplus_block(deal);
  balances_after_parse(deal);
  if (!deal->hdr.tranche_display_names.empty())
    cm_pars_process_define_tranche_display_order(deal);
  if (deal->items.n_credits > 0) check_ece_groups(deal);
  default_hedge_leg_flags(deal);
  if (deal->hdr.rules_pay_interest_flag) cm_set_rules_pay_interest(deal);
}

namespace {

// The no-negative mode of the surplus block.
void check_no_neg_mode(cmop deal) {
  const char mode = deal->blocks.cmo_no_neg_mode;
  if (mode == 'A' && !deal->hdr.cash_basis)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NO_NEG_ACCOUNT);
  else if ((mode == 'I' || mode == 'S') && deal->deal_category == CMO_CATEGORY_WL)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NO_NEG_WHOLE_LOANS);
}

// A deal that names no currency is a US-dollar deal; one that names currencies but has
// no deal currency is refused.
void default_currency(cmop deal) {
  cmo_run_fields &r = deal->run;
  if (r.deal_currency) return;
  if (r.cmo_single_currency != CMO_NO_SINGLE_CURRENCY) {
    cm_deal_currency_errdie(deal);
    return;
  }
  const currency_rec *usd = cmo_get_currency(deal, nullptr, "USD", 1, 1);
  if (!usd) return;
  for (int i = 0; i < 2; ++i)
    cmo_add_int_to_vector(deal, usd->index, &r.cmo_vcurrencies[i], &r.cmo_ncurrencies[i], 4);
}

// The level-12 checks of what the deal declares and never uses.
void check_unused_declarations(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  if (deal->run.has_prepay_script) {
    pending(deal, "PREPAY SCRIPT reference check");
    return;
  }
  if (deal->items.cf_reinv_type_set && deal->blocks.cmo_surplus_at_deal_paydown)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CF_REINV_AT_PAYDOWN,
                      deal->deal_name.c_str());
  for (int32_t g = 1; g <= deal->top_groupno; ++g) {
    const group *gp = cm_group_at(deal, g);
    if (gp && gp->sect.grp_reduce_when_expr && !gp->shift_used)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_REDUCE_SHIFT_UNUSED,
                        deal->deal_name.c_str(), g, g);
  }
}

} // namespace

// The settlement date saved with the deal information has no reader, and blocks have no coupon
// expressions to evaluate (a block's coupon is a number).
void cm_pars_process_deal_info(cmop deal) {
  int32_t &cursor = deal->blocks.cmo_cdu_blocks_read;
  if (cursor != 0) --cursor;
  if (!deal->clock.has_cdu_files && deal->settle_date == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NO_SETTLEMENT);
    return;
  }
  cm_tranches_index_dependency(deal);
  cm_clamp_floaters(deal, 0);
  cm_validate_orig_bals(deal);
  cm_validate_pricing_speed(deal);
  if (cm_deal_has_xrs_strips(deal)) cm_validate_xrs_init_bal(deal);
  cm_refresh_deal_class_trees(deal, CMO_REFRESH_POST_PARSE);
  if (deal->items.cmo_root_classp) cm_validate_combine_class_bal(deal, 1);
  cm_setup_import_symvars(deal, nullptr);
  if (deal->blocks.cmo_has_cs_from_child) cm_validate_credit_support_from_child(deal);
  if (deal->blocks.cmo_has_exchange || deal->pseudo.cmo_exchange_list)
    propagate_no_writedown_flags(deal);
  if (deal->blocks.cmo_has_exchange) cm_validate_exchanges(deal);
  if (deal->items.records.n_optredeems > 0) cm_validate_optredeems(deal);
  check_no_neg_mode(deal);
  default_currency(deal);
  if (deal->cmo_v_absi_refs) {
    cm_build_abs_summary_info_list(deal);
    cm_abssum_lists(deal)->absi_list_built = 1;
  }
  check_unused_declarations(deal);
}
