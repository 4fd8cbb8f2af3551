// Services that the parser and the deal model call but the engine's upper layers provide (the
// loan calculator, for one). The library installs them once when it starts; until then, and in
// programs that use the lower layers alone, a slot is empty and its caller raises a clear
// "... is not supported yet".
#pragma once

#include "deal/record/deal.h"

struct cm_history_services;
struct cmo_index_services;
struct cmpiserv;
struct group;
struct cmpiserv_deferint;
struct cmo_class;
struct pool;
struct payrule;
struct block;
struct cmo_mbspool_conn;
struct cmo_loandata_item;
struct cmo_credit;
struct cm_child_run_services;
struct cmo_dealref;

struct cm_engine_services {
  // The update history's and the index set-up's services of a deal that has none of its own
  // (clock/update_history.h, clock/index_setup.h).
  const cm_history_services *history = nullptr;
  const cmo_index_services *index = nullptr;
  // Pool clustering of a deal's collateral (cm_cluster_collat): deal, cluster mode, whether the
  // weighted-average pools are built first.
  void (*cluster_collat)(cmop deal, int32_t mode, int32_t make_wavg) = nullptr;
  // DEFERINT CURAMT ROLL_FROM_ISSUE: sets the deferred amount a loan has accrued since issue.
  void (*roll_deferint_from_issue)(cmop deal, pool *pip, cmpiserv *serv,
                                   cmpiserv_deferint *di) = nullptr;
  // The class-tree refresh (payment/support/class_tree_refresh.h): deal, class or NULL, mask.
  void (*refresh_class_trees)(cmop deal, cmo_class *c, int32_t mask) = nullptr;
  // The class a rule block's PAY rules pay from, moved up from a dummy class; NULL when the
  // rules do not tell (payment/support/pay_rule_class.h).
  cmo_class *(*default_from_class)(cmop deal, const payrule *block) = nullptr;
  // The run initialisation (payment/period/run_init.h): deal, known-cash-flow switch.
  void (*payinit)(cmop deal, int32_t known) = nullptr;
  // The group-tree refresh's default reset and collect (cm_reset_group, cm_collect_from_subgroup)
  // with the walk's `all` and period.
  void (*group_reset)(cmop deal, group *g, int32_t all, int32_t period) = nullptr;
  void (*group_collect)(cmop deal, group *parent, group *sub, int32_t all, int32_t period) = nullptr;
  // The period's excess subordination over the class trees (payment/classes/excess_subordination.h).
  void (*calc_excess_sub_amt)(cmop deal) = nullptr;
  // The block's coupon known at a date (cm_get_block_known_coupon of the tranche-interest layer).
  double (*block_known_coupon)(cmop deal, block *b, int32_t date) = nullptr;
  // The prepayment models (collateral/prepaymodels): the deal-time set-up of the model a deal
  // selects (cmo_ppmdl_init: deal, model type) and whether the model depends on an index
  // (cmo_ppmdl_index_dep: deal, index number).
  int (*ppmdl_init)(cmop deal, int32_t type) = nullptr;
  int (*ppmdl_index_dep)(cmop deal, int32_t index) = nullptr;
  // The CDO test driver (analytics/cdotests/cdo_test_driver.h): the kinds first to last.
  void (*calc_cdotests)(cmop deal, int32_t first, int32_t last) = nullptr;
  // The projection of a bond-data pool (analytics/bondpools): deal, pool, its principal,
  // interest, total cash, balance and scheduled-principal vectors; the periods filled, 0 when
  // the flows cannot be spread, -1 when the bond cannot be converted or priced.
  int32_t (*pi_bond_calc)(cmop deal, pool *pip, double *principal, double *interest, double *cash,
                          double *balance, double *sched_principal) = nullptr;
  // The agency pool-data connectors behind a pool line's extended agency data (api/agencyloop):
  // the agency pool loop asked for the connection's one pool (connection, location string,
  // agency code, yymm, the callback that takes each found pool record), and the store of a
  // loan-data text as a loan-data forecast of a public handle (pooldata/masterlist).
  int32_t (*ocmo_mbspool_loop)(cmo_mbspool_conn *conn, const char *location, int32_t agency,
                               int32_t yymm,
                               int32_t (*callback)(void *context, void *ignored,
                                                   pool *found)) = nullptr;
  void (*pool_ldp_set_strval)(OCMO *handle, cmo_loandata_item **ref, const char *text) = nullptr;
  // What a credit enhancement can still pay as of the as-of flags (cm_credit_available of
  // payment/enhancement/credit_availability.h), which the waterfall report's set-up asks.
  double (*credit_available)(cmop deal, const cmo_credit *credit, int32_t flags) = nullptr;
  // A collateral group's master servicing (kind 1) or trustee (kind 0) fee rate, or with
  // `amount` the period's amount (cm_coll_masttrust_fee of collateral/groups/coll_fees.h).
  double (*masttrust_fee)(cmop deal, int32_t groupno, int32_t amount, int32_t kind) = nullptr;
  // The monthly rate at which `payment` retires `origbal` in `origterm` level payments into
  // *rate, false when no rate solves (cm_calc_pool_rate of collateral/clustering/pool_rate.h,
  // which reports a bad balance, term or payment itself).
  bool (*solve_pool_rate)(cmop deal, double origbal, int32_t origterm, double payment,
                          double *rate) = nullptr;
  // The day of the month on which a pool's cash reaches the trust, and the days cash arriving
  // on `cash_day` waits, reinvested, for the deal's payment date (with `parent_anchor` the
  // pool's pay date comes from the deal's anchor date) (cm_pool_dd_receives_cash and
  // cm_pool_ndays_reinv_pool1 of collateral/run/bond_value_factors.h).
  int32_t (*pool_cash_day)(const pool *pip) = nullptr;
  int32_t (*pool_reinv_days)(cmop deal, pool *pip, int32_t cash_day,
                             int32_t parent_anchor) = nullptr;
  // The payment layer's services that a child deal's run for its parents pays with and the
  // parent's pools read the child's tranches with (collateral/run/child_runs.h).
  const cm_child_run_services *child_run = nullptr;
  // Runs the child deal far enough for an IMPORT variable of the parent to read the child's
  // EXPORT values of child period `p` (cm_run_cf_for_import_cmop of
  // collateral/run/import_child_runs.h); `locked` is 1 when the caller holds the child's lock.
  void (*run_cf_for_import)(cmop parent, cmop child, int32_t p, int32_t locked) = nullptr;
  // Hands the parent's reference, which holds the replacement now, over from the child deal it
  // held (parser/children/child_relink.h): backing tranches, pools and IMPORT variables.
  void (*relink_dealref)(cmop parent, cmo_dealref *ref, cmop child, cmop replacement) = nullptr;
  // What the override-asset parse callback of a collateral line is told of the asset cash-flow
  // override (collateral/run/override_assets.h): whether the pool's cash flows may be
  // overridden, and the preparation of the deal's cash-flow control record for the pool.
  int32_t (*override_asset_cf_allowed)(cmop deal, const pool *pip) = nullptr;
  void (*prepare_override_asset_cf)(cmop deal, pool *pip) = nullptr;
};

// The process's table; written only while the library starts.
cm_engine_services &cm_engine_services_table();
