// The deal fields that the small kinds of DEFINE records set (`deal->define`): deal-wide
// switches, the required-feature bytes and the deal's index-rate file. The DEFINE kinds that
// write into fields other subsystems own (obsolete group names, the payment-rule section names,
// the pool-to-collateral shift) keep them where those subsystems read them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Bytes of the FEATURE_REQUIRED record: byte i is 1 when feature i of the known-feature table
// was required.
constexpr int32_t CMO_N_REQUIRED_FEATURE_BYTES = 3;
using cmo_required_features = std::array<uint8_t, CMO_N_REQUIRED_FEATURE_BYTES>;

// The RPL, LPL and FCP method record (RPL_METHOD, LPL_METHOD, FCP_METHOD): how the waterfall
// treats recoveries and losses on re-performing loans; fields in their defined order.
struct cmo_rpl_method {
  int32_t rpl_net_with_lpl = 0;    // RPL NET_WITH_LPL
  int32_t rpl_turbo_amb = 0;       // RPL TURBO_AMB
  int32_t rpl_turbo_non_po = 0;    // RPL TURBO_NON_PO
  int32_t rpl_writeup = 0;         // bit 0 write up loss blocks, bit 1 paid-down blocks too,
                                   // bit 2 without the combined-class limit
  int32_t rpl_treat = 0;           // 0 none, 1 NEG_LOSS, 2 PREPAY, 3 CASH, 4 SCHED, 5 INTEREST
  int32_t rpl_always_reduce_loss_accum = 0;
  int32_t rpl_unused = 0;
  int32_t lpl_net_with_rpl = 0;    // LPL NET_WITH_RPL
  int32_t lpl_turbo_amb = 0;       // LPL TURBO_AMB
  int32_t lpl_treat = 0;           // 0 none, 1 NEG_REC, 2 NEG_PREP, 3 NEG_PREP_AND_ADDL_LOSS
  int32_t fcp_treat_as_misc_interest = 0;
};

// The deal's loan phases and phase transfers (DEFINE PHASE; deal/items/phases.h), released
// through their own teardown.
struct cmo_phase_table;
struct cmo_phase_table_free {
  void operator()(cmo_phase_table *table) const;
};

// A LOANVAL value store (deal/items/loanval_store.h): rows of per-loan values of one kind.
struct cm_loanval_anchor;

struct cmo_define_fields {
  uint8_t collatvar_over_phase = 0;  // COLLATVAR_OVER_PHASE
  uint8_t exchange_defined = 0;      // an EXCHANGE record was met
  std::unique_ptr<cmo_required_features> required_features; // made zero-filled on first use
  std::optional<std::string> idxfile_name; // IDXFILE "name" in the record's letter case
  uint8_t use_internal_idx_info = 0;       // IDXFILE USE_INTERNAL_IDX_INFO
  int32_t internal_idx_since = 0;          // its SINCE date, yyyymmdd; 0 when not given
  uint8_t prospectus_groups_defined = 0;   // PROSPECTUS_GROUPS
  uint8_t tr_indexdeps_all = 0;            // TR_INDEXDEPS_ALL
  // DEAL_DATA_FROM_CHILD: 0 none, 1 a deal-wide child, 2 per-group children, 3 GROUP AUTO (the
  // names are the groups' deal_data_child_name).
  uint8_t deal_data_from_child_mode = 0;
  // FIRST_COLLAT_ACCRUAL FROM_CUTOFF_PLUS_1: the cut-off date plus one day; else 0 (the mode is
  // run.first_collat_accrual).
  int32_t first_collat_accrual_date = 0;
  // Some DEFINE of a variable gives an INIT_VAL: each loan period then starts its PHASEVAL
  // variables from 0.
  uint8_t symvar_init_flag = 0;
  std::unique_ptr<cmo_rpl_method> rpl_method;      // made by the first method record
  std::unique_ptr<cmo_phase_table, cmo_phase_table_free> phases; // made on first use
  // The stores of the COLLAT LOANVAL and the STATIC LOANVAL variables, made by the DEFINE
  // parser for a deal that defines such variables and freed by the deal teardown; and the mark
  // that some loan keeps per-period loan values.
  cm_loanval_anchor *definevar_loanval_anchor = nullptr;
  cm_loanval_anchor *definevar_staticloanval_anchor = nullptr;
  uint8_t has_loan_collat_loanvals = 0;
};
