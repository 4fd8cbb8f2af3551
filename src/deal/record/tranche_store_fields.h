// The tranche cash-flow store's records and the deal fields a run sizes it with.
//
// Every period the posting step describes each tranche in one tranche period record of 108
// numbers (`dskio_rec`, fields numbered by `dskiofld`) and writes it into the store of the
// current scenario. A scenario's store (`scen_dskio`) is a list of formats (`dskiofmt`): each
// covers a range of consecutive tranche numbers and keeps some fields of the record, as runs of
// consecutive fields, for every period of the run. The functions that build and use the store
// live in payment/interest/; the records are here because the deal record holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Fields of a tranche period record, and public tranche-vector codes (`ocmotv_name_list`).
constexpr int32_t CMO_DSKIO_NFLDS = 108;
constexpr int32_t CMO_N_OCMOTV = 148;
// The longest run a store holds, in periods.
constexpr int32_t CMO_MAX_STORE_PERS = 1200;
// `user_max_cf_vectsize` when the caller gave no ceiling.
constexpr int32_t CMO_NO_USER_MAX_CF_VECTSIZE = -9988;

// Where posting writes tranche records (`pay_tranches_where`).
enum : int8_t {
  CMO_PAY_TRANCHES_MEMORY = -1, // the memory store
  CMO_PAY_TRANCHES_SINGLE = -2, // only the tranche `single_trno`, in slot 0
  CMO_PAY_TRANCHES_NOWHERE = -3,
};

// One format of a scenario's store: tranches fmt_first_tr .. fmt_first_tr + fmt_ntr - 1,
// periods 0 .. fmt_lastper, the kept fields as fmt_nruns runs. The storage is ordered by period,
// then tranche, then kept field; it is empty until the format list is complete.
struct dskiofmt {
  std::unique_ptr<dskiofmt> fmt_next;
  int32_t fmt_nruns = 0;
  int32_t fmt_run_first[CMO_DSKIO_NFLDS] = {}; // byte offset of the run's first field (8 x field)
  int32_t fmt_run_len[CMO_DSKIO_NFLDS] = {};   // run length in bytes (8 per field)
  int32_t fmt_run_nflds[CMO_DSKIO_NFLDS] = {}; // run length in fields
  int32_t fmt_width = 0;      // fields kept per tranche slot
  int32_t fmt_first_tr = 0;
  int32_t fmt_ntr = 0;
  int32_t fmt_lastper = 0;
  int32_t fmt_per_stride = 0; // doubles per period row: fmt_width x fmt_ntr
  int32_t fmt_total = 0;      // doubles of storage: (fmt_lastper + 1) x fmt_per_stride
  std::vector<double> fmt_store;
};

// The store of one scenario with the run settings it needs when it is selected again.
struct scen_dskio {
  std::unique_ptr<dskiofmt> scen_fmts;
  // Per-field output vectors: the shared zero vector for field 21, else a vector of the
  // scenario's own (scen_fld_own); NULL for fields no format keeps and for fields 0..3.
  const double *scen_fld_vect[CMO_DSKIO_NFLDS] = {};
  std::vector<double> scen_fld_own[CMO_DSKIO_NFLDS];
  uint8_t scen_fld_kept[CMO_DSKIO_NFLDS] = {};
  // Saved run settings.
  int32_t sv_coll_span_a = 0;
  int32_t sv_coll_span_b = 0;
  int32_t sv_endper = 0;
  int32_t sv_last_stored_per = 0;
  int32_t sv_daycount = -1; // forced day-count code; -1 none, -3 forced off
  int32_t sv_bizday = -1;   // forced business-day code; -1 none
  int32_t sv_ntranches = 0;
  int32_t sv_single_trno = 0;
  int8_t sv_pay_tranches_where = 0;
  std::vector<int32_t> sv_pdwhen_per;   // by tranche number
  std::vector<int32_t> sv_entitled_per; // by tranche number
  int32_t sv_ngroups = 0;
  std::vector<uint8_t> sv_grp_flag;     // by group number
  std::vector<int32_t> scen_tr_marks[6]; // the handle's six per-tranche integer vectors
  int32_t sv_optredeem_per = 0;
  uint8_t sv_optredeem_flags = 0;
  std::vector<double> scen_tr_dbl_a;
  std::vector<double> scen_tr_dbl_b;
  std::vector<double> scen_tr_factor;
  std::vector<double> scen_per_vect;  // empty unless the deal keeps its collateral period vector
  std::vector<double> scen_surplus;   // the surplus paid to the residual, by period
  int32_t sv_terminate_date = 0;
};

// The store fields of the deal record (`deal->store`).
struct cmo_store_fields {
  double dskio_rec[CMO_DSKIO_NFLDS] = {}; // the deal's one current tranche period record
  int8_t pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
  int32_t single_trno = 0;
  // Scenario slots; a slot is empty until its scenario's first set-up.
  std::vector<std::unique_ptr<scen_dskio>> v_scen_dskiop;
  int32_t n_scen_dskiop = 0;
  int32_t ith_scen = 0;   // the scenario whose store is used
  int32_t setup_scen = 0; // the scenario whose settings the deal record reflects
  const char *fn_dskio = nullptr; // the chosen store; only the single-tranche mode runs without
  int32_t init_start_uservect_per = 0; // first period of the user vectors
  int32_t last_stored_per = 0;         // highest period written so far
  // Vector levels by public vector code: 0 not wanted, 1 needed by the engine, 2 stored and
  // returned, 3 selected by the caller.
  int8_t vect_level[CMO_N_OCMOTV] = {};
  int32_t vect_default = 0;    // the caller's default vector mode
  int8_t collat_tranche_mode = 0;

  // Sizing of a run: results.
  int32_t cf_vectsize = 0;     // current length in periods of the deal's cash-flow vectors
  int32_t store_lastper = 0;
  int32_t store_nper = 0;
  int32_t cut_nper = 0;        // projected periods left when the 1200-period cap cuts the horizon
  uint8_t track_new_default = 0;
  // Sizing of a run: inputs set by the collateral terms, the run settings and the caller.
  int32_t hist_npers = 0;
  int32_t coll_nper = 0;
  int32_t max_life_per = 0;
  int32_t max_pool_remterm = 0;
  int32_t coll_lastper = 0;
  int32_t coll_remterm = 0;
  int32_t coll_extend_npers = 0;
  int32_t buy_end_nper = 0;
  int32_t buy_max_term = 0;
  int32_t recov_lag_npers = 0;
  int32_t scen_lag_npers = 0;      // read on the top deal
  int32_t coll_override_nper = 0;
  int32_t max_coll_nper = 0;
  int32_t user_max_cf_vectsize = CMO_NO_USER_MAX_CF_VECTSIZE; // read on the top deal
  int32_t child_per_offset = 0;
  uint8_t with_losses = 0;
  uint8_t child_with_losses = 0;
  uint8_t has_stl = 0;
  uint8_t child_has_stl = 0;
  int32_t in_child_run = 0;
  uint8_t first_period_run = 0;
  uint8_t ppmdl_loan_base = 0;     // read on the top deal
  uint8_t no_horizon_cap = 0;      // read on the top deal
  int32_t deal_freq_mos = 0;
  uint8_t pool_freq_mos = 0;
  uint8_t blk_freq_mode = 0;
  uint8_t has_bond_value = 0;
  uint8_t no_reinit = 0;
  // Inputs of the vector-level rules.
  uint8_t uses_optimal_int = 0;    // read on the top deal
  uint8_t has_py_basis = 0;
  uint8_t py_basis_needs_notional = 0;
  uint8_t blk_accr_days = 0;
  uint8_t loan_accr_days = 0;
  uint8_t wd_tracking = 0;
  uint8_t class_cpcap = 0;
  uint8_t has_cpcap_tranches = 0;
  uint32_t coll_feature_bits = 0;
  uint8_t forb_setting = 0;
  uint8_t forb_amount_flags = 0;
  // Per-tranche vectors the public handle shows, and their sizes.
  std::vector<int32_t> tr_int_vect;
  std::vector<double> tr_dbl_a;
  std::vector<double> tr_dbl_b;
  // The deal's per-tranche factors (1.0 each by default) scale a tranche wherever a reader
  // takes a share of it: a combination's components, a holding priced by the statistics. They
  // count only while the switch is set. A stored scenario keeps a copy of the vector; selecting
  // the scenario puts its copy in use (tr_factor_scen, -1 for the deal's own vector).
  std::vector<double> tr_factor;
  uint8_t tr_factor_on = 0;
  int32_t tr_factor_scen = -1;
  int32_t vect_ntr_a = 0;
  int32_t vect_ntr_b = 0;
  uint8_t has_scen_stages = 0;
  uint8_t coll_per_vect = 0; // the deal keeps its collateral per-period vector
  int32_t coll_span_a = 0;
  int32_t coll_span_b = 0;
  int32_t has_terminate = 0;
};
