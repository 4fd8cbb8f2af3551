// The run-time state of a student loan, kept inside its student-loan record: the loan's work
// record `wstl` (status, period shift, repay period, the subsidy (ISP), special-allowance (SAP)
// and consolidation-fee pipelines, benefit reductions, the fees and amounts of the period, the
// status-transfer state and the maturity buckets of the transfer model) and the cohort record
// `wstltsf` of one status-transfer slot, which begins with its own complete `wstl`. The parser
// fills only the status-change list; the student-loan models (collateral/studentloans) keep
// the rest.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One status change: the loan enters `status` at `period` (months from the reference date).
struct stl_status_change {
  stl_status_change *next;
  int32_t status;
  int32_t period;
};

struct mb;

// The longest payment lag of a subsidy, allowance or fee pipeline, in months.
constexpr int32_t CMO_STL_MAX_LAG = 12;
// Transfer slots: the fixed status of each (DEFERRAL, FORBEARANCE, IN_IBR, REPAY).
constexpr int32_t CMO_STL_NTSF = 4;
extern const int32_t cmo_stl_tsf_slot_status[CMO_STL_NTSF];
// The assumption scenarios of slots 0 to 2, in the order of the assumptions' scenario pointers.
enum : int32_t {
  CFASSUM_STL_TSF_STATUS_DEFERRAL = 0,
  CFASSUM_STL_TSF_STATUS_FORBEARANCE = 1,
  CFASSUM_STL_TSF_STATUS_IBR = 2,
};
// Items of the first-period truncation (wstl_trunc_frac, wstl_trunc_per), as in
// stl_truncatecf_list.
enum : int32_t { CMO_STL_TRUNC_ISP = 0, CMO_STL_TRUNC_SAP = 1, CMO_STL_TRUNC_CONSFEE = 2 };

struct wstltsf;

// A payment-lag pipeline: what enters slot n comes out of slot 0 n periods later.
using stl_lag_pipe = std::array<double, CMO_STL_MAX_LAG + 1>;

// The per-run part of a student loan's work record: every set-up renews it
// (cm_stl_clear_run_state), so its defaults are the values a run starts from.
struct wstl_run_part {
  int32_t wstl_status = 0;            // status code in force in the current period
  int32_t wstl_shift = 0;             // months of the loan's life before the run (period shift)
  int32_t wstl_repay_per = 0;         // repay period, shifted
  int32_t wstl_npay_before = 0;       // payments made before the run
  int32_t wstl_io_end_per = 0;        // last interest-only period after repayment starts
  int32_t wstl_intcap_countdown = 0;  // months to the next periodic capitalisation
  double wstl_indexval = 0;           // last index value used for the loan rate
  double wstl_consfee_amt = 0;        // consolidation fee of the period (CONS_FEE_AMT)
  int32_t wstl_consfee_lag_n = 0;     // consolidation-fee lag, months (0..12)
  stl_lag_pipe wstl_consfee_lag{};
  double wstl_isp_pmt = 0;            // subsidy paid in the period (ISP_PMT)
  double wstl_isp_int = 0;            // interest of the period the subsidy covers
  double wstl_isp_new = 0;            // subsidy earned in the period (ISP_NEW)
  double wstl_isp_accrued = 0;        // subsidy earned, not yet paid (ISP_ACCRUED)
  double wstl_isp_accrued_tsf = 0;    // subsidy accrued in the transfer cohorts, summed
  double wstl_capint = 0;             // interest capitalised in the period (CAPITALIZEDINT)
  int32_t wstl_isp_nmon_to_pay = 0;   // months to the next subsidy payment
  int32_t wstl_isp_lag_n = 0;         // subsidy lag, months (0..12)
  stl_lag_pipe wstl_isp_lag{};
  double wstl_isp_pending = 0;        // subsidy still in the lag pipeline
  double wstl_sap_pmt = 0;            // allowance paid in the period (SAP_PMT)
  double wstl_sap_new = 0;            // allowance earned in the period (SAP_NEW)
  double wstl_sap_accrued = 0;        // allowance earned, not yet paid (SAP_ACCRUED)
  stl_lag_pipe wstl_sap_lag{};
  int32_t wstl_sap_lag_n = 0;         // allowance lag, months (0..12)
  int32_t wstl_sap_nmon_to_pay = 0;   // months to the next allowance payment
  int32_t wstl_saved_prep_type = 0;   // the engine's prepayment type saved in period 1
  int32_t wstl_saved_def_type = 0;    // the engine's default type saved in period 1
  int32_t wstl_prep_perm = 3;         // prepayment permission 0..3
  int32_t wstl_prep_off = 0;          // 1 while prepayment is switched off
  int32_t wstl_def_perm = 3;          // default permission 0..3
  int32_t wstl_def_off = 0;           // 1 while defaults are switched off
  double wstl_saved_prep_speed = 0;
  double wstl_balred_accum = 0;       // benefit balance reduction accumulated, not yet applied
  double wstl_balred_balloon = 0;     // balance reduction released at the balloon period
  double wstl_ratered_total = 0;      // benefit rate reduction earned so far, percent
  double wstl_ratered = 0;            // rate reduction applied to the gross rate, percent
  double wstl_bbrr_amt = 0;           // interest lost to the rate reduction (BBRR_SHORTFALL)
  double wstl_saved_def_speed = 0;
  int16_t wstl_saved_prep_terms[2] = {};
  double wstl_perunit_fee = 0;        // per-unit servicing fee of the period
  double wstl_repayfee_amt = 0;       // repayment fee of the period (REPAYMENT_FEE)
  double wstl_deferint = 0;           // interest deferred in the period (DEFERINT)
  double wstl_accrued_end = 0;        // accrued interest at the period's end (ACCUM_DEFERINT)
  double wstl_units = 0;              // units outstanding (N_UNITS)
  double wstl_trunc_frac[3] = {-1, -1, -1}; // first-period truncation fraction; -1 none
  int32_t wstl_trunc_per[3] = {};     // the period each truncation applies to
  int32_t wstl_ibr_start = 0;         // period in which income-based repayment started
  double wstl_ibr_base_pmt = 0;       // scheduled payment saved at IBR start
};

// The work record of one student loan (or the leading part of a transfer cohort): the per-run
// part and what survives the set-up.
struct wstl : wstl_run_part {
  stl_status_change *status_changes = nullptr; // the parsed schedule; freed with the student-loan
                                               // record, a cohort's copy is not owned
  int32_t wstl_ibr_nfrac = 0;         // entries of the IBR fraction vector (0: IBR_PMT_FRAC)
  std::vector<double> wstl_ibr_vfrac; // IBR payment fraction by month since IBR start
  uint8_t wstl_tsf_state = 0;         // 0 no transfers, 1 scenarios present, 2 started
  std::unique_ptr<stl_status_change> wstl_tsf_chg; // the one entry in force once started
  std::unique_ptr<std::array<std::unique_ptr<wstltsf>, CMO_STL_NTSF>> wstl_v_tsfp;
  int32_t wstl_amort_n = 0;           // number of cached amortisation factors
  std::vector<double> wstl_amort_grow;    // G[n] = (1 + r)^n
  std::vector<double> wstl_amort_annuity; // A[n] = ((1 + r)^n - 1) / r
  double wstl_amort_rate = 0;         // monthly rate r of the cached factors
  double wstl_pmt_factor = 0;         // payment per unit of amortisation payment
  int32_t wstl_bucket_first = 0, wstl_bucket_last = 0;
  std::vector<double> wstl_bucket;    // balance due to be amortised by each period
  int32_t wstl_npay_n = 0;            // entries of the payment-count cohort vector
  std::vector<double> wstl_npay_vfrac; // share of the loan by number of payments made

  wstl() = default;
  wstl(const wstl &) = delete;
  wstl &operator=(const wstl &) = delete;
  ~wstl();
};

// One status-transfer cohort: its own wstl (wstl_status is the slot's status) and the cohort's
// share, balance, payment and flags.
struct wstltsf : wstl {
  int32_t wstltsf_max_remterm = 0;    // longest remaining term the cohort may be extended to
  double wstltsf_frac = 0;            // the cohort's share of the loan in the period
  double wstltsf_bal = 0;
  double wstltsf_pmt = 0;
  int32_t wstltsf_isp_eligible = 0;   // DEFERRAL or IN_IBR cohort of a loan with ISP
  int32_t wstltsf_prep_off = 0, wstltsf_def_off = 0;
  int16_t wstltsf_sg_period = -1;     // saved subset-group evaluation period; -1 none
  std::vector<uint8_t> wstltsf_sg_flags; // saved subset-group flags, one per group plus 2
  mb *wstltsf_mbp = nullptr;          // the slot's memory block (owned by the deal or thread)
};

inline wstl::~wstl() = default;
