// The whole-deal teardown. `cm_free` runs the stages of kStages in order; each stage releases
// one family of the deal's parts. A family whose records are not built yet has its stage
// function all the same, so that the order is fixed here once and the family's teardown is
// added where it belongs.
#include "deal/record/teardown.h"

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

#include "deal/items/tax_info.h"
#include "deal/items/pool_lists.h"
#include "deal/items/abssum_records.h"
#include "deal/items/added_entities.h"
#include "deal/items/bond_values.h"
#include "deal/items/cdu_shadow.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/record/child_links.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/loanval_store.h"
#include "deal/items/stdvar_lists.h"
#include "deal/items/exchange_list.h"
#include "deal/items/expenses.h"
#include "deal/record/environment.h"
#include "deal/record/teardown_hooks.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/group_copies.h"
#include "deal/items/group_record.h"
#include "deal/items/irr_records.h"
#include "deal/items/item_records.h"
#include "deal/items/oc_structures.h"
#include "deal/items/payrules.h"
#include "deal/items/pool_record.h"
#include "deal/items/schedule_records.h"
#include "deal/items/tolerances.h"
#include "deal/items/tranche_id_records.h"
#include "deal/items/transactions.h"
#include "deal/items/triggers.h"
#include "deal/items/zone_indrefs.h"
#include "deal/items/waterfall_records.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "expr/parseval.h"
#include "pooldata/cdl/cdl_file.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/prepay_deal_scripts.h"
#include "util/alt_paths.h"

// Last: the bond calculator header defines a macro named like a business-day enum member.
#include "api/ocmo_bond.h"

void cm_free_update_rules(cmop deal) {
  char **&table = deal->run.update_rules;
  if (!table) return;
  for (char **line = table; *line; ++line) orvexsys_free(*line, 0, cmo_ctx(deal));
  cmo_release(deal, table);
}

namespace {

// Installed once by the INSTRUCT layer; read by every teardown.
std::atomic<cm_teardown_hook> g_instruct_release{nullptr};
// Installed by the agency pool layer with the first agency-pool state it makes.
std::atomic<cm_teardown_release> g_mbspool_release{nullptr};

constexpr const char *kUnendedErrorCheckingMsg =
    "Internal error: BEGIN_ERROR_CHECKING without END_ERROR_CHECKING ";
constexpr int32_t kStltsfBlocks = CMO_N_STLTSF_POOL_MBPS;

cmop top_of(cmop deal) {
  return cm_thread_threads_active(deal) ? cm_thread_get_matriarch_cmop(deal)
                                        : (deal->matriarch ? deal->matriarch : deal);
}

bool is_top(cmop deal) { return deal->parent == nullptr; }

void free_string_list(cmop deal, char **&list) {
  if (!list) return;
  for (char **p = list; *p; ++p) cmo_release(deal, *p);
  cmo_release(deal, list);
}

// ---- The stages of cm_free ----

// Marks: every deal of the chain unmarked, the top deal itself marked.
void stage_being_freed_marks(cmop deal, int32_t) {
  if (!is_top(deal)) return;
  for (cmop d = top_of(deal); d; d = d->next_in_tree) d->being_freed = 0;
  deal->being_freed = 1;
}

// The pool workers' deal copies, before anything they refer to.
void stage_worker_copies(cmop deal, int32_t) { cm_thread_free_poolscf_list(deal); }

// A child deal's own cluster settings give way to its top deal's.
void stage_child_cluster_settings(cmop deal, int32_t) {
  if (is_top(deal)) return;
  cmop top = top_of(deal);
  if (deal->cluster != top->cluster) cmo_release(deal, deal->cluster);
  deal->cluster = top->cluster;
}

// A child deal's own reduced handle (a child parsed for its parent may still point at the
// parent's, which is not its to remove).
bool own_child_handle(const cmo *child) {
  return child->remove_child_handle && child->ocmop && child->parent &&
         child->ocmop->ocmo_cmop == child;
}

// The reduced handles of the tree's child deals go while their parent links still stand: the
// handle chain is rewired through them.
void remove_tree_handles(cmop top) {
  for (cmop d = top->next_in_tree; d; d = d->next_in_tree)
    if (own_child_handle(d)) d->remove_child_handle(d);
}

// Deal references: the top deal first removes the child deals' reduced handles; every child
// is unlinked, those no other deal references freed (as
// free_orphans allows), then the references and the list of children go.
void stage_deal_references(cmop deal, int32_t free_orphans) {
  if (is_top(deal)) remove_tree_handles(deal);
  cm_free_dealref_list(deal, free_orphans);
}

// Child deals: the top deal drops any parent links and frees every deal of its chain, then its
// recursive bullets; a child drops its links in every parent and leaves the chain.
void stage_child_deals(cmop deal, int32_t) {
  if (!is_top(deal)) {
    cm_remove_transfer_parents_links(deal, nullptr, 1);
    return;
  }
  cm_remove_transfer_parents_links(deal, nullptr, 0);
  while (cmop child = deal->next_in_tree) {
    cm_free_pi_cmop(deal, child, 1);
    if (deal->next_in_tree == child) deal->next_in_tree = child->next_in_tree;
  }
  if (deal->recursive_bullets) cm_free_cmo_recursive_bullet_list(deal);
}

// Loan phases: not built yet.
void stage_loan_phases(cmop, int32_t) {}
// REMIC tax information: each tranche's tax record, the trust list and the tax issue deal.
void stage_tax_trusts(cmop deal, int32_t) { cm_free_deal_taxinfo(deal); }
// Alternative identifiers and rating-agency vectors: not built yet.
void stage_altids(cmop, int32_t) {}

// Saved states and files: the reader's record context with its parse-file slots, buffers,
// macros and macro stack, released while the environment that lent its read-ahead buffers is
// still there. The INSTRUCT echo file and the alternate-path table that the reader uses belong
// to the lasting part (a child deal reads with its top deal's): cmo_ifini releases them.
void stage_saved_states_and_files(cmop deal, int32_t) { cm_free_rdrec_state(deal); }

// Results stores and asset expressions.
void stage_results_stores(cmop deal, int32_t) {
  Orvexsys_free_hash_table(&deal->asset_exprs, &deal->ctx);
}

// Working vectors and buffers.
void stage_working_vectors(cmop deal, int32_t) {
  cmo_release(deal, deal->onevect1);
  cmo_release(deal, deal->onevect2);
  deal->n_onevects = 0;
  cmo_release(deal, deal->work_word);
  cmo_release(deal, deal->cdi_dir);
  cmo_release(deal, deal->cdu_dir);
  cmo_release(deal, deal->idx_directory);
  cmo_release(deal, deal->single_tranche);
  cmo_release(deal, deal->pseudo.cmo_partial_tranche_list_saved);
  cmo_release(deal, deal->pseudo.cmo_vexchanges);
  cmo_release(deal, deal->merge_text);
  cmo_free_errbuffs(deal);
  cmo_free_retval_buffs(deal);
}

// Agency pool-data connection: the deal's agency-pool state with its connections.
void stage_pool_data_connection(cmop deal, int32_t) {
  if (!deal->mbspool) return;
  if (cm_teardown_release hook = g_mbspool_release.load()) hook(deal);
}

// Debugging and reader records: the rule debugger's record and the side records.
void stage_debug_and_reader_records(cmop deal, int32_t) {
  if (cmo_prdebug *dbg = deal->prdebug) {
    while (cmo_prdebug_node *node = dbg->expr_list) {
      dbg->expr_list = node->next;
      free_expr_unlink(node->expr);
      cmo_release(deal, node);
    }
    cmo_release(deal, deal->prdebug);
  }
  cmo_release(deal, deal->rec_buf);
  cmo_release(deal, deal->sysvar_counts);
  cmo_release(deal, deal->stdvar_slots);
  cmo_release(deal, deal->cdotest_flags);
  cmo_release(deal, deal->cdotest_triggers);
}

// Waterfall report and ledgers: the action records, the implicit and credit action
// tables, the window and the ledgers.
void stage_waterfall_report(cmop deal, int32_t) { cm_free_waterfall_report(deal); }

// Blocks: every block of the list, its next link read first; the zone list of index
// references; the shared empty cap/floor schedule of the deal's block fields; the payment-rule
// holders with their blocks and the per-segment work vectors.
void stage_blocks_and_rules(cmop deal, int32_t) {
  blkp b = deal->items.cmo_blkp_list;
  while (b) {
    blkp next = b->blk_next;
    cmo_free_blkp(deal, &b);
    b = next;
  }
  deal->items.cmo_blkp_list = nullptr;
  deal->items.cmo_nblocks = 0;
  cmo_release(deal, deal->items.cmo_blkp_vect);
  deal->items.cmo_nblkp_vect = 0;
  cm_free_temp_zone_indrefp(deal);
  cmo_release(deal, deal->blocks.cmo_capflr_none);
  // The rule blocks hold the PAYRULE scripts: they go first, taking their sections with them.
  cm_free_payrule_scripts(deal);
  cm_free_deal_payrules(deal);
  // The added items' own rule sections; the items themselves go with the lists that hold them.
  cm_free_cmo_addlx_list(deal);
  cmo_items &it = deal->items;
  it.cmo_n_addl_groups = it.cmo_n_addl_tranches = it.cmo_n_addl_expenses = 0;
  it.cmo_parsed_counts_kept = 0;
}

// Tranches: every tranche of the list, its next link read first; the loan-data name table.
void stage_tranches(cmop deal, int32_t) {
  trp t = deal->items.cmo_trp_list;
  while (t) {
    trp next = t->t_next;
    cmo_free_tranche(deal, &t);
    t = next;
  }
  deal->items.cmo_trp_list = nullptr;
  deal->items.cmo_first_trp = nullptr;
  deal->items.cmo_ntranches = 0;
  cmo_release(deal, deal->items.cmo_vtranches);
  deal->items.cmo_nvtranches = 0;
  cmo_block_fields &f = deal->blocks;
  cmo_release(deal, f.cmo_vtranches_display_order);
  f.ntranches_display_order = f.cmo_display_order_capacity = 0;
  free_expr_unlink(f.cmo_default_paid_down_when);
  f.cmo_default_paid_down_when = nullptr;
  cmo_release(deal, f.cmo_used_agencies);
  f.cmo_n_used_agencies = 0;
  Orvexsys_free_hash_table(&deal->loandata_names, &deal->ctx);
  cmo_free_loandata_table(deal);
}

// Schedules: the records with their names and values. Scripts: the PREPAY scripts with
// their text and debug file. The pending INSTRUCT records, through the INSTRUCT layer's
// hook. Class trees: not built yet.
void stage_schedules(cmop deal, int32_t) { cm_free_schedules(deal); }
void stage_scripts(cmop deal, int32_t) { cm_free_prepay_scripts(deal); }
void stage_instruct_pending(cmop deal, int32_t) {
  if (cm_teardown_hook hook = g_instruct_release.load()) hook(deal);
}
void stage_class_tree(cmop, int32_t) {}

// Deal sections: the pools, the collateral groups, symbol names, define-variables, classes and
// the exchange records.
void stage_deal_sections(cmop deal, int32_t) {
  // The payment-by-payment pool engines hold calculator blocks of the deal's pools.
  if (deal->collrun) deal->collrun->pmt2pmt_engines.reset();
  cm_free_collat_transact_sets(deal); // before the pools: its entries refer to them
  cm_free_collat_pools(deal);
  cmo_groups_free(deal);
  Orvexsys_free_hash_table(&deal->symvar_names, &deal->ctx);
  cmo_definevars_free(deal);
  cm_free_classes(deal, &deal->items.cmo_classp_list);
  cm_free_exchange_list(deal);
  cmo_abs_summary_info_free(deal);
  cm_free_item_records(deal);
  cm_free_irrs(deal);
  cm_free_triggers(deal);
}

void stage_update_rules(cmop deal, int32_t) { cm_free_update_rules(deal); }

// More sections: the expenses. Expressions and tolerances: the tolerance records.
// Lookup vectors: those of the classes and schedules. Assumption overrides, not built
// yet.
void stage_more_sections(cmop deal, int32_t) {
  cm_free_expenses(deal, &deal->items.cmo_expenses);
  deal->items.cmo_max_expno = 0;
}
void stage_expressions(cmop deal, int32_t) { cm_free_tolerances(deal); }
void stage_lookup_vectors(cmop deal, int32_t) {
  cm_free_class_vectors(deal);
  cm_free_credit_model(deal);
}
void stage_assumption_overrides(cmop, int32_t) {}
// Forecasts and amendments: the account holdbacks, the reset forecasts and their query
// record, the ledger-transfer forecast and the CCP holdback, each freed by the release it was
// stored with.
void stage_forecasts_and_amendments(cmop deal, int32_t) {
  deal->cmo_holdback_slots.reset();
  deal->cmo_holdbacks_on = 0;
  deal->cmo_drf_list.reset();
  deal->cmo_cmodrfqp.reset();
  deal->cmo_ledger_xfer.reset();
  deal->cmo_ccphb.reset();
}

void free_altu_copy(cmop deal) {
  cmo_altu_settings *&altu = deal->cmo_lasting::altu;
  if (altu) cmo_release(deal, altu->altu_ppmdl_dirpath);
  cmo_free_record(deal, altu);
  deal->altu = nullptr;
}

// A child's copy of a top-deal part is its own when it is neither its parent's nor its top deal's.
template <typename T> bool own_copy(cmop deal, T *cmo_lasting::*part) {
  T *mine = deal->*part;
  return mine && mine != deal->parent->*part && mine != top_of(deal)->*part;
}

// A parsed child deal is set up from settings of its own (threads off, its own tranche
// selection), so it holds its own settings copies and directory pair: it frees those.
void free_child_setup_copies(cmop deal) {
  if (own_copy(deal, &cmo_lasting::altu)) free_altu_copy(deal);
  if (own_copy(deal, &cmo_lasting::cmo_altercollatp)) cmo_release(deal, deal->cmo_altercollatp);
  if (own_copy(deal, &cmo_lasting::dirpair)) cmo_release(deal, deal->dirpair);
}

// The alternate-option copy; for the top deal also the settings copies it made at set-up and
// the recording file name (a child shares its top deal's unless its set-up made its own).
void stage_files_and_handle(cmop deal, int32_t) {
  cmo_release(deal, deal->alteropt);
  if (!is_top(deal)) {
    free_child_setup_copies(deal);
    return;
  }
  cmo_release(deal, deal->cmo_altercollatp);
  free_altu_copy(deal);
  deal->isr_filename.clear();
}

// Remaining parts: the collateral-sum vector, the index table with its sub-series and the
// deal-name alias. The Treasury curve belongs to the environment's rate-curve list.
void stage_remaining_parts(cmop deal, int32_t) {
  if (deal->collat_sum) cmo_release(deal, deal->collat_sum->v);
  cmo_release(deal, deal->collat_sum);
  cm_free_cmo_vindex_info(deal);
  deal->treas_curve = nullptr;
  cmo_release(deal, deal->run.alias_dealname);
}

// Currency data: the deal's lists of exchange rates from its files, and the run copies of
// the cash-flow assumptions.
void stage_update_and_currency(cmop deal, int32_t) {
  cm_free_forex_deal_lists(deal);
  for (int32_t *&v : deal->run.cmo_vcurrencies) cmo_release(deal, v);
  for (int32_t &n : deal->run.cmo_ncurrencies) n = 0;
  cm_cfassum_free(deal, &deal->run.top_cfassump);
  cm_free_assumption_copies(deal);
}
// The LOANVAL stores, with every row of every period.
void stage_loan_values(cmop deal, int32_t) { cm_free_loanval_anchors(deal); }
// 33: further parts: not built.
void stage_further_parts(cmop, int32_t) {}
// Results buffers: of them, the loan-data file with its pool-number table.
void stage_results_buffers(cmop deal, int32_t) { cm_cdl_close(deal); }

// The record's own thread objects.
void stage_thread_objects(cmop deal, int32_t) { cm_free_cmop_with_thread(deal); }

// The deal's share of the environment, released with the last share. An environment that
// outlives the deal no longer names it as the host of its built-in expression (the deal that
// shares it next points the host at itself), so nothing is left pointing at the freed record.
void stage_environment(cmop deal, int32_t) {
  const bool locked = cm_thread_threads_active(deal);
  std::mutex *mutex =
      locked ? deal->thctrl->resource_mutexes[CMOTH_MUTEX_ENV_USE_COUNT] : nullptr;
  if (locked) cm_thread_mutex_lock(deal, mutex);
  if (cmoenv *env = deal->envp) {
    if (--env->use_count <= 0) {
      cm_free_env_currencies(deal, env);
      cmo_free_cmoenvp(deal, env);
    } else if (env->expr && parseval_ufcn_sysp(env->expr) == deal) {
      orvexsys no_hooks{nullptr, nullptr, nullptr};
      parseval_set_sysp(env->expr, nullptr, &no_hooks);
    }
    deal->envp = nullptr;
  }
  if (locked) cm_thread_mutex_unlock(deal, mutex);
}

// The deal-specific part reset.
void stage_clear_deal_specific(cmop deal, int32_t) { cmo_clear_deal_specific(deal); }

// One step of cm_free: what it releases, and the function that does it.
struct cm_free_step {
  const char *what;
  void (*run)(cmop deal, int32_t free_orphans);
};

// The stages of cm_free in their order (stage 1, a NULL deal, is the test in cm_free). Child
// deals go before the deal's own parts because they refer to them; the environment goes last.
constexpr cm_free_step kStages[] = {
    {"being-freed marks", stage_being_freed_marks},                // 2
    {"pool worker copies", stage_worker_copies},                   // 3
    {"cluster settings of a child", stage_child_cluster_settings}, // 4
    {"deal references", stage_deal_references},                    // 5
    {"parent links and child deals", stage_child_deals},           // 6
    {"loan phases", stage_loan_phases},                            // 7
    {"REMIC tax trusts", stage_tax_trusts},                        // 8
    {"alternative identifiers", stage_altids},                     // 9
    {"saved states and files", stage_saved_states_and_files},      // 10
    {"results stores", stage_results_stores},                      // 11
    {"working vectors", stage_working_vectors},                    // 12
    {"pool-data connection", stage_pool_data_connection},          // 13
    {"debugging and reader records", stage_debug_and_reader_records}, // 14
    {"waterfall report and ledgers", stage_waterfall_report},      // 15
    {"blocks and rules", stage_blocks_and_rules},                  // 16
    {"tranches", stage_tranches},                                  // 17
    {"schedules", stage_schedules},                                // 18
    {"scripts", stage_scripts},                                    // 19
    {"INSTRUCT pending record", stage_instruct_pending},           // 20
    {"class tree and name lists", stage_class_tree},               // 21
    {"deal sections", stage_deal_sections},                        // 22
    {"UPDATE_RULES lines", stage_update_rules},                    // 23
    {"more sections", stage_more_sections},                        // 24
    {"expressions and tolerances", stage_expressions},             // 25
    {"lookup vectors", stage_lookup_vectors},                      // 26
    {"assumption overrides", stage_assumption_overrides},          // 27
    {"forecasts and amendments", stage_forecasts_and_amendments},  // 28
    {"files and the handle", stage_files_and_handle},              // 29
    {"remaining parts", stage_remaining_parts},                    // 30
    {"update and currency data", stage_update_and_currency},       // 31
    {"loan values", stage_loan_values},                            // 32
    {"further parts", stage_further_parts},                        // 33
    {"results buffers", stage_results_buffers},                    // 34
    {"thread objects", stage_thread_objects},                      // 35
    {"environment", stage_environment},                            // 36
    {"deal-specific part", stage_clear_deal_specific},             // 37
};

} // namespace

void cm_free(cmop deal, int32_t free_orphans) {
  if (!deal) return;
  for (const cm_free_step &step : kStages) step.run(deal, free_orphans);
}

void cm_free_pi_cmop(cmop, cmop child, int32_t free_orphans) {
  if (!child || child->being_freed) return;
  child->being_freed = 1;
  if (own_child_handle(child)) child->remove_child_handle(child);
  cm_free(child, free_orphans);
  child->~cmo();
  orvexsys_free(child, 0, nullptr);
}

void cm_free_unused_ch__cmops(cmop deal) {
  cmop top = top_of(deal);
  if (!top) return;
  cmop d = top;
  while (d) {
    cmop next = d->next_in_tree;
    if (d != top && d->sub_level == 0) {
      cm_free_pi_cmop(deal, d, 1);
      d = deal->next_in_tree;
      continue;
    }
    d = next;
  }
}

void cm_free_cmo_recursive_bullet_list(cmop deal) {
  cmop d = deal->recursive_bullets;
  deal->recursive_bullets = nullptr;
  while (d) {
    cmop next = d->next_in_tree;
    d->next_in_tree = nullptr;
    cm_free_pi_cmop(deal, d, 1);
    d = next;
  }
}

void cm_free_cmo_stltsf_v_pool_mbps(cmop deal) {
  if (!deal->stltsf_pool_mbps) return;
  if (top_of(deal) != deal) {
    deal->stltsf_pool_mbps = nullptr;
    return;
  }
  for (int32_t i = 0; i < kStltsfBlocks; ++i) cmo_mb_free_record(deal, &deal->stltsf_pool_mbps[i]);
  cmo_release(deal, deal->stltsf_pool_mbps);
}

static_assert(std::is_trivially_copyable_v<cmo_lasting>,
              "a child deal's record starts as a copy of its parent's lasting part");

// The reset destroys the record and builds it anew in place with the saved lasting part, so that
// every field of the deal-specific part, whatever its type, starts again from its initial value.
void cmo_clear_deal_specific(cmop deal) {
  const cmo_lasting lasting = *deal;
  deal->~cmo();
  cmop fresh = new (deal) cmo();
  static_cast<cmo_lasting &>(*fresh) = lasting;
}

// After cm_free: the memory blocks, the settings copies of the lasting part, the bond-data
// record, the INSTRUCT echo file, the alternate paths, the error record and the thread control
// block (which cm_free still used), then the record. The group-0 block, the prepayment curves and the assumption copy
// join these steps when their families are built.
void cmo_ifini(cmop *slot) {
  if (!slot || !*slot) return;
  cmop deal = *slot;
  cm_free(deal, 1);
  cmo_mb_free_record(deal, &deal->pool_mbp);
  cmo_mb_free_record(deal, &deal->shifted_pool_mbp);
  cm_free_cmo_stltsf_v_pool_mbps(deal);
  cmo_mb_free_record(deal, &deal->util_mbp);
  cmo_release(deal, deal->idx_filename);
  cmo_release(deal, deal->dirpair);
  // The bond calculator record owns no vectors: they are the bond-data work record's.
  cmo_release(deal, deal->cmo_bd);
  if (deal->bdp) {
    cmobd_free(deal, &deal->bdp);
    cmo_release(deal, deal->bdp);
  }
  cmo_release(deal, deal->cluster);
  chkfclose(&deal->instruct_out_fp);
  free_string_list(deal, deal->alt_path_list);
  Orvexsys_alt_path_free(&deal->alt_paths, &deal->ctx);
  if (deal->errp && deal->errp->errchk_nesting != 0)
    cm_errdie(deal, 0, nullptr, kUnendedErrorCheckingMsg, "", "");
  if (deal->errp) orvexsys_free(deal->errp, 0, nullptr); // made without a context, as the record
  deal->errp = nullptr;
  cm_thread_free_cmoth_ctrlp(deal);
  deal->~cmo();
  orvexsys_free(deal, 0, nullptr);
  *slot = nullptr;
}

void cmo_free_prepcurve(cmop deal, ppc **slot) {
  if (!slot || !*slot) return;
  cmo_release(deal, (*slot)->ppc_name);
  cmo_release(deal, (*slot)->ppc_ramp);
  cmo_release(deal, *slot);
}

namespace {

// A vector of three per-period vectors: each of them, then the holder.
void free_vset3(cmop deal, double **&set) {
  if (!set) return;
  for (int32_t i = 0; i < 3; ++i) cmo_release(deal, set[i]);
  cmo_release(deal, set);
}

void free_group_vectors(cmop deal, group *g) {
  cm_free_group_run(deal, g->run);
  cmo_free_prepcurve(deal, &g->run.gp_ppcp);
  cmo_free_prepcurve(deal, &g->run.gp_draw_ppcp);
  for (double *&v : g->GP_vp_misc) cmo_release(deal, v);
  for (double *&v : g->GP_vloancb) cmo_release(deal, v);
  if (group::cash_coll *&c = g->gp_cash_pip) {
    cmo_release(deal, c->v);
    cmo_free_record(deal, c);
  }
}

// The quoted note names: each name, then the array.
void free_note_names(cmop deal, group *g) {
  for (int32_t i = 0; g->gp_pnote_names && i < g->gp_npnote_names; ++i)
    cmo_release(deal, g->gp_pnote_names[i]);
  cmo_release(deal, g->gp_pnote_names);
  g->gp_npnote_names = 0;
}

} // namespace

void cm_xrs_free(cmop deal, xrs_band **slot) {
  if (!slot || !*slot) return;
  xrs_band *b = *slot;
  free_expr_slot(b->xrs_frac_expr);
  for (double *&v : b->xrs_v) cmo_release(deal, v);
  cmo_release(deal, b->xrs_vextra);
  free_vset3(deal, b->xrs_vtriple);
  cm_free_group(deal, &b->xb_subset);
  cmo_release(deal, *slot);
}

void cm_free_group(cmop deal, group **slot) {
  if (!slot || !*slot) return;
  group *g = *slot;
  free_group_vectors(deal, g);
  cm_free_pip(deal, g->gp_wavg_pip);
  free_note_names(deal, g);
  free_expr_slot(g->gp_formula);
  free_expr_slot(g->gp_exclude_when);
  free_expr_slot(g->gp_balance_target);
  cm_free_group_sections(deal, g->sect);
  cm_free_group_bvinfos(deal, g);
  cmo_release(deal, g->gp_fullname);
  cmo_release(deal, g->gp_credit_ocy_groups);
  cmo_release(deal, g->grp_credit_enhanced);
  if (xrs_band **bands = g->gp_vxrs) {
    for (int32_t i = 0; i < CMO_GP_XRS_SLOTS; ++i) cm_xrs_free(deal, &bands[i]);
    cmo_release(deal, g->gp_vxrs);
  }
  cm_free_oc_struct(deal, &g->g_oc);
  cmo_free_blkp(deal, &g->gp_collat_pseudo_blkp);
  cmo_release(deal, g->gp_vsubgroups);
  cmo_release(deal, g->gp_vsubsetgroups);
  cmo_release(deal, g->gp_vparents);
  cmo_release(deal, g->g_assoc);
  cmo_release(deal, g->gp_index_deps);
  cmo_release(deal, g->gp_vassoc);
  cmo_release(deal, g->collat_pi_reported);
  cmo_release(deal, g->gp_child_dealname);
  cmo_release(deal, g->virtual_reremic_deal);
  for (cmo_loanstat_bucket *&table : g->lstat_tables) cmo_release(deal, table);
  cmo_free_embed_longname(deal, &g->gp_name);
  cmo_free_record(deal, *slot);
}

void cmo_groups_free(cmop deal) {
  if (!deal->v_groups) return;
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    cm_free_group(deal, &g);
  }
  orvexsys_extend_vect(deal->v_groups, deal->max_groupno + 1, -1, static_cast<int32_t>(sizeof(group *)),
                       1, &deal->ctx, nullptr);
  deal->v_groups = nullptr;
}

void cmo_free_embed_longname(cmop deal, char *field) {
  if (!field || field[0] != '@') return;
  char *at = nullptr;
  if (field[1] == '\0' && field[2] == '@')
    at = field + 2;
  else if (field[std::strlen(field + 1) + 2] == '@')
    at = field + std::strlen(field + 1) + 2;
  if (!at) return;
  char *longname = nullptr;
  std::memcpy(&longname, at + 1, sizeof longname);
  if (!longname) return;
  cmo_release(deal, longname);
  const char *const no_address = nullptr;
  std::memcpy(at + 1, &no_address, sizeof no_address);
}

// The saved texts are C-heap copies (the parse-error code makes them without the deal's
// context), so they go back to the C heap.
void cmo_free_errbuffs(cmop deal) {
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg1, nullptr);
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg2, nullptr);
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg3, nullptr);
  orvexsys_errmsg_free(&deal->cmo_pars_errrecord, nullptr);
}

void cm_free_definevar_stsump(cmop deal, definevar *dv) {
  if (!dv || !dv->vstsum) return;
  for (int32_t i = 0; i < dv->n_stsum; ++i) {
    while (definevar_stsum_node *node = dv->vstsum[i]) {
      dv->vstsum[i] = node->next;
      cmo_release(deal, node);
    }
  }
  cmo_release(deal, dv->vstsum);
  dv->n_stsum = 0;
}

void cm_free_definevarp(cmop deal, definevar **slot) {
  if (!slot || !*slot) return;
  definevar *dv = *slot;
  cmo_release(deal, dv->vvals);
  cmo_release(deal, dv->vweights);
  cm_free_definevar_stsump(deal, dv);
  cmo_release(deal, dv->ref_blocks);
  cmo_release(deal, dv->std_name);
  cmo_release(deal, dv->std_desc);
  cmo_release(deal, dv->std_long_desc);
  free_expr_unlink(dv->formula);
  for (double ***items : {&dv->vitems1, &dv->vitems2}) {
    if (!*items) continue;
    for (int32_t i = 0; i < dv->nitems; ++i) cmo_release(deal, (*items)[i]);
    cmo_release(deal, *items);
  }
  for (double ***ranked : {&dv->dv_vrank_val, &dv->dv_vrank_key}) {
    if (!*ranked) continue;
    for (int32_t i = 0; i < dv->dv_nrank; ++i) cmo_release(deal, (*ranked)[i]);
    cmo_release(deal, *ranked);
  }
  free_expr_unlink(dv->dv_rank_expr);
  cm_free_definevar_define_parts(deal, dv);
  cm_free_definevar_sticky(deal, dv);
  cmo_release(deal, *slot);
}

void cmo_definevars_free(cmop deal) {
  definevar *dv = deal->definevars;
  deal->definevars = nullptr;
  deal->cmo_standardvars = nullptr; // the same records
  while (dv) {
    definevar *next = dv->next;
    cm_free_definevarp(deal, &dv);
    dv = next;
  }
}

void cmo_free_daycountp(cmop, std::unique_ptr<daycount> *slot) {
  if (slot) slot->reset();
}

void cmo_free_businessdayp(cmop, std::unique_ptr<businessday> *slot) {
  if (slot) slot->reset();
}

namespace {

void drop_expr(exprp &expr) {
  free_expr_unlink(expr);
  expr = nullptr;
}

void clear_pair(exprdbl &pair) {
  free_expr_unlink(pair.expr);
  pair = exprdbl{};
}

// The parts a stage owns; the stage record stays (the base stage lives inside its block).
void free_stage_parts(cmop deal, stage &s) {
  cmo_release(deal, s.stage_name);
  cmo_release(deal, s.stage_index_subname);
  drop_expr(s.stage_formula);
  clear_pair(s.stage_margin);
  clear_pair(s.stage_ceiling);
  clear_pair(s.stage_floor);
  drop_expr(s.stage_when_expr);
  cmo_free_daycountp(deal, &s.stage_daycount);
  cmo_free_businessdayp(deal, &s.stage_busday);
}

} // namespace

void cm_free_stage(cmop deal, stagep *slot) {
  if (!slot || !*slot) return;
  free_stage_parts(deal, **slot);
  cmo_free_record(deal, *slot);
}

void cmo_free_stages_list(cmop deal, stagep first) {
  while (first) {
    stagep next = first->stage_next;
    cm_free_stage(deal, &first);
    first = next;
  }
}

void cm_free_pbbr_list(cmop deal, pbbrp *slot) {
  if (!slot) return;
  while (pbbrp entry = *slot) {
    *slot = entry->pbbr_next;
    cmo_free_record(deal, entry);
  }
}

void cmo_free_blkp_elements(cmop deal, blkp b) {
  if (!b) return;
  drop_expr(b->blk_cpncap_expr);
  drop_expr(b->blk_intshort_cap_expr);
  drop_expr(b->blk_notional_begin);
  drop_expr(b->blk_notional_end);
  drop_expr(b->blk_intpay_when_expr);
  drop_expr(b->blk_paid_down_when_expr);
  drop_expr(b->blk_cdu_startbal_expr);
  for (exprp &e : b->blk_sfc_expr) drop_expr(e);
  cmo_release(deal, b->blk_capflr);
  b->blk_n_capflr = 0;
  cmo_release(deal, b->blk_index_deps);
  b->blk_nindex_deps = 0;
  cmo_release(deal, b->coupon_ref_blocks);
  b->n_coupon_ref_blocks = 0;
  cmo_release(deal, b->blk_coupon_formula.cf_subname);
  cmo_release(deal, b->blk_notional_list);
  cmo_release(deal, b->blk_xrs_bands);
  b->blk_nxrs_bands = 0;
  cmo_release(deal, b->blk_credit_enhanced);
  cmo_release(deal, b->blk_reset_dates);
  cmo_free_daycountp(deal, &b->blk_cpncap_daycount);
  cmo_free_businessdayp(deal, &b->blk_accrual_busday);
  b->blk_accrual_busday_cur = nullptr;
  cmo_free_stages_list(deal, b->blk_base_stage.stage_next);
  b->blk_base_stage.stage_next = nullptr;
  free_stage_parts(deal, b->blk_base_stage);
  cmo_free_stages_list(deal, b->blk_hist_stages);
  b->blk_hist_stages = nullptr;
  for (stagep &list : b->b_scen_stages) {
    cmo_free_stages_list(deal, list);
    list = nullptr;
  }
  b->blk_cur_stage = &b->blk_base_stage;
  b->blk_cur_busday = nullptr;
  b->b_pbbr_cdu = b->b_pbbr_cdu_prev = b->b_pbbr_applied = nullptr;
  cm_free_pbbr_list(deal, &b->blk_pbbr_list);
  cmo_free_record(deal, b->blk_intrinsic_balratio);
}

void cmo_free_blkp(cmop deal, blkp *slot) {
  if (!slot || !*slot) return;
  cmo_free_blkp_elements(deal, *slot);
  cmo_free_record(deal, *slot);
}

void cmo_free_tranche(cmop deal, trp *slot) {
  if (!slot || !*slot) return;
  trp t = *slot;
  while (trblk *link = t->t_blocks) {
    t->t_blocks = link->next;
    cmo_release(deal, link);
  }
  while (cmo_combo_comp *comp = t->t_combo_comps) {
    t->t_combo_comps = comp->next;
    cmo_free_record(deal, comp);
  }
  cmo_release(deal, t->t_type);
  cmo_release(deal, t->t_full_name);
  cmo_release(deal, t->t_idx_deps);
  cmo_release(deal, t->t_credit_enhanced);
  free_expr_unlink(t->t_py_formula);
  t->t_py_formula = nullptr;
  // A linked default formula belongs to the deal.
  if (t->t_paid_down_when != deal->blocks.cmo_default_paid_down_when)
    free_expr_unlink(t->t_paid_down_when);
  t->t_paid_down_when = nullptr;
  cm_free_toleracep(deal, &t->t_writedown_0loss_tol);
  cmo_free_embed_longname(deal, &t->t_name);
  cm_free_pbbr_list(deal, &t->t_pbbr_list);
  cm_free_tranche_id_records(deal, t);
  cm_free_cdu_shadows(deal, t);
  cmo_free_record(deal, *slot);
}

void cm_set_instruct_release_hook(cm_teardown_hook hook) { g_instruct_release = hook; }

void cm_set_mbspool_release_hook(cm_teardown_release hook) { g_mbspool_release = hook; }
