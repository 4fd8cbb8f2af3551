// The deal-wide switches of DEFINE SETTINGS records that no other part of the deal record holds
// (`deal->settings`). Settings whose readers keep a field of their own (the XRS switches in
// `pseudo`, the credit-support methodology in `credit_model`, the waterfall report switch in
// `items.rules.wtr`, ...) are written there by the settings parser; the codes below are the ones
// the run-time readers test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "expr/parseval.h"
#include "util/deal_daycount.h"

// The inflation of a student-loan servicing fee (INFLATE_BP_SERVFEE, INFLATE_PER_UNIT_SERVFEE):
// the annual rate or its formula, the step and the base.
struct cmo_servfee_inflation {
  uint8_t given = 0;   // a record set it
  double rate = 0.0;   // annual inflation rate when no formula is kept
  exprp expr = nullptr; // the rate's formula, owned; NULL for a number
  uint8_t step = 0;    // 0 EVEN (monthly), 1 YEAREND (at year ends)
  uint8_t base = 0;    // 0 DEALORIG (from the deal's origin), 1 FORECASTPER (first forecast period)
};

// NO_FORECAST_FROM_INFO_ONLY_CDU before any record gave it: the deal's depth decides.
constexpr int8_t CMO_SETTING_NOT_GIVEN = -1;

// Optimised-parsing bits of DEFINE SETTINGS: child deals parse under the typical parse control
// (USE_OPTIMIZED_PARSING_RULES and _IN_CHILD), this deal parses with the optimised rules
// (_THIS_DEAL).
constexpr uint8_t CMO_OPTIMIZED_PARSE_CHILDREN = 1;
constexpr uint8_t CMO_OPTIMIZED_PARSE_THIS_DEAL = 2;

struct cmo_settings_fields {
  cmo_settings_fields() = default;
  ~cmo_settings_fields(); // releases the owned formulas
  cmo_settings_fields(const cmo_settings_fields &) = delete;
  cmo_settings_fields &operator=(const cmo_settings_fields &) = delete;

  uint8_t accept_user_cf_reinv_rate = 0;    // 1 YES, 2 NO, 0 not stated
  uint8_t allow_bankruptcy_forecasting = 0;
  uint8_t allow_grp_addlcf_forecasting = 0; // ALLOW_GRP_ADDLCF_FORECASTING RPL
  std::unique_ptr<daycount> cf_reinv_daycount; // day count of interest on collected cash
  uint8_t cluster_independent = 0;
  uint8_t deal_handles_negam = 0;
  uint8_t deal_has_prepay_penalties = 0;
  uint8_t deal_has_proplevel_dep = 0;
  uint8_t deal_require_pmt2pmt_mode = 0;
  uint8_t exclude_nonperf_from_support_basis = 0;
  uint8_t group_directed_child_implied_writedown = 0;
  uint8_t include_notional_in_support_basis = 0;
  uint8_t include_prepay_penalty = 0;
  cmo_servfee_inflation inflate_bp_servfee;
  cmo_servfee_inflation inflate_per_unit_servfee;
  uint8_t losssev_gross_recov_intloss_after_princ = 0;
  uint8_t mpi_depth = 0;   // the low byte of MPI_DEPTH
  uint8_t mpi_options = 0; // MPI option bits; NO_MPI clears bit value 2
  int8_t no_forecast_from_info_only_cdu = CMO_SETTING_NOT_GIVEN; // 1, 0 (FALSE), or not given
  uint8_t no_override_asset = 0; // 1 NO_OVERRIDE_ASSET, 2 NO_OVERRIDE_REGULAR_ASSET
  uint8_t rm_cover_payments_by_rules = 0;
  std::string shelf_for_loanattr; // SHELF_FOR_LOANATTR; empty none
  uint8_t stl_interim_status_not_eligible_for_benefits = 0;
  uint8_t stl_interim_status_no_extend_maturity = 0;
  uint8_t stl_school_dropout_keep_maturity = 0;
  exprp tranche_paid_down_when_default = nullptr; // owned; NULL none
  uint8_t treat_excess_loss_as_negative_recovery = 0;
  uint8_t treat_minmax_points_as_ym = 0;
  uint8_t negloss_as_rpl = 0; // 1 TREAT_NEGLOSS_AS_RPL, 2 TREAT_NEGLIQ_AS_RPL
  // TRUNCATE_FIRST_PAYMENT ISP, SAP and CONSFEE: the student-loan truncation dates (99999999
  // without FROM; 0 none).
  int32_t truncate_isp_date = 0;
  int32_t truncate_sap_date = 0;
  int32_t truncate_consfee_date = 0;
  // Student-loan switches the loan models read and no record sets yet: non-repay statuses never
  // count as paying; no period-1 catch-up of subsidy and allowance accruals; period 1 renews
  // the balance a payment recast amortises; and, with the cut-off set, the period from which
  // the per-status group vectors stop taking balances.
  uint8_t stl_nonrepay_never_pays = 0;
  uint8_t stl_no_first_per_catchup = 0;
  uint8_t stl_first_per_reset = 0;
  uint8_t stl_status_vect_cutoff = 0;
  int32_t stl_status_vect_cutoff_per = 0;
  // Optimised-parsing bits (CMO_OPTIMIZED_PARSE_*).
  uint8_t optimized_parsing = 0;
  uint8_t use_pnote_main_as_collat = 0; // 1 YES, 2 NO, 0 not stated
  uint8_t use_unmodified_coupon_for_optint = 0;
  uint8_t zzztmp_avg_coll_used_in_blockstage_when = 0;
};
