// The deal fields of the tranche statistics: what the statistics request analyses (tranche,
// settlement date, measure, conventions forced on it), the discount-margin settings, the two
// switchable per-period output blocks and the statistics parameter record of the tranche's
// stream. The functions that use them live in analytics/; the records are here because the deal
// record holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct OCMO;

// Entries of each statistics output block: one per period from 0.
constexpr int32_t CMO_STATS_AUX_NVALS = 1237;
// `stats_trno` of a caller-supplied stream, and of "the first tranche".
constexpr int32_t CMO_STATS_TRNO_STATSPARAM = -998;
constexpr int32_t CMO_STATS_TRNO_FIRST = -999;

// The statistics methods (`stats_method`): what the value function computes.
enum : int8_t {
  CMO_STATS_PV = 0,          // present value
  CMO_STATS_TIME_PV = 1,     // time-weighted present value (duration)
  CMO_STATS_CONVEX_PV = 2,   // convexity-weighted present value
  CMO_STATS_DISC_MARGIN = 3, // present value over a floating index plus margin
  CMO_STATS_WAL = 4,         // weighted average life
  CMO_STATS_OPTINT_PV = 6,   // present value at the tranche's own coupon
};

// One payment of a history period that was paid in several (the payment detail of the statistics
// block): up to four entries of a code (CMO_PMTINFO_*) and an amount, on the payment's date.
// Records are owned by the deal (`ocmotpmt_store`) and move between its active and free lists.
enum : int32_t {
  CMO_PMTINFO_PRINCIPAL = 0,
  CMO_PMTINFO_INTEREST = 1,
  CMO_PMTINFO_PRIN_AND_INT = 2,
  CMO_PMTINFO_BALANCE_AFTER = 3, // the balance after the payment
};
struct ocmotpmt {
  static constexpr int32_t kMaxEntries = 4;
  ocmotpmt *next = nullptr; // the next payment of the same period, in ascending date order
  int32_t date = 0;         // yyyymmdd
  int32_t count = 0;        // entries used
  int32_t *codes = code_storage;
  double *amounts = amount_storage;
  ocmotpmt *pool_next = nullptr; // link in the deal's active or free list
  ocmotpmt *pool_tail = nullptr; // in a list's head record: the list's last record
  int32_t code_storage[kMaxEntries] = {};
  double amount_storage[kMaxEntries] = {};

  ocmotpmt() = default;
  ocmotpmt(const ocmotpmt &) = delete; // codes and amounts point into the record itself
  ocmotpmt &operator=(const ocmotpmt &) = delete;
};
using ocmotpmtp = ocmotpmt *;

// Projected index values of one index, per period (1-based; entry 0 unused).
struct ocmot_index_values {
  std::unique_ptr<ocmot_index_values> iv_next;
  int32_t iv_index = 0; // an index number; 9990 the tranche's own index; 9989 its index floor
  int32_t iv_n = 0;     // entries in use: one more than the last position written
  std::vector<double> iv_values;
};

// The statistics parameter record: a tranche's stream as the statistics see it. The deal's own
// head has every field; records appended behind it (one per further settlement date) use only
// the fields up to `sp_days_till_nxtpayp`.
struct ocmot_statsparam {
  std::unique_ptr<ocmot_statsparam> sp_next;
  int32_t sp_start_date = 0;
  int32_t sp_settle_date = 0;
  int32_t sp_adj_ndays_prev = 0;
  int32_t sp_adj_ndays_next = 0;
  int32_t sp_nper = 0;
  // The stream's cash flow and principal per period: the head's are borrowed from the
  // statistics block; a record appended behind it points at its own copies below, since the
  // block moves on to the next stream while the record stays in the chain.
  const double *sp_vcashflow = nullptr;
  const double *sp_vprincipal = nullptr;
  std::vector<double> sp_own_vcashflow;
  std::vector<double> sp_own_vprincipal;
  std::vector<int32_t> sp_vdates;
  std::vector<int32_t> sp_vreset_dates;
  int32_t sp_daycount = 0;
  std::vector<int32_t> sp_vdaycount; // only for day-count code 7
  int32_t sp_year_basis = 0;
  double sp_pybasis = 0.0;
  double sp_accruedint = 0.0;
  int32_t sp_pseudotype = 0;
  int32_t sp_dm_indextype = 0;
  int32_t sp_index_lag = 0;
  std::unique_ptr<ocmot_index_values> sp_index_list;
  std::unique_ptr<int32_t> sp_days_till_nxtpayp;
  // Head only.
  int32_t sp_method = 0;
  int32_t sp_freq = 0;
  int32_t sp_use_yldcrv = 0;
  OCMO *sp_ocmop = nullptr;
  // The per-tranche results text written by ocmo_spstr; `sp_work_n` is its capacity. It stays
  // with the deal (the caller reads it in place) until the next write or clean.
  std::vector<char> sp_work1;
  int32_t sp_work_n = 0;
  ocmot_statsparam *sp_override = nullptr; // a record of the chain used in place of the head
};

// The deal record's statistics fields (member `stats`).
struct cmo_stats_fields {
  int32_t stats_trno = CMO_STATS_TRNO_FIRST;
  int8_t stats_method = CMO_STATS_PV;
  int8_t stats_py_mode = 0;
  int8_t in_stats_call = 0; // 1 while ocmo_stats runs
  // 1 while a parent prices the child tranche that backs its pool: the face is taken as a part
  // of the tranche's original balance instead of its price/yield basis amount.
  int32_t face_basis = 0;
  int32_t stats_settle_date = 0;
  int8_t stats_year_basis = 0;
  int8_t stats_force_daycount = -1;      // -1 none
  int8_t stats_force_daycount_flags = 0; // bit 0x40 of its magnitude: stage day counts for the WAL
  int8_t stats_force_bdmethod = -1;      // -1 none; 0 or below: no business-day calendar
  int8_t stats_keep_df = 0;
  int8_t stats_keep_index = 0;
  std::vector<double> stats_vdf;    // discount factor per period; empty until switched on
  std::vector<double> stats_vindex; // index value per period; empty until switched on
  std::vector<int32_t> stats_vpaydates; // pay date of each period of the stream
  // The payment detail of the stream's history periods: per vector entry the head of its list of
  // payments (empty unless the period was paid in two or more), filled while `pmtinfo_present`.
  std::vector<ocmotpmtp> util_pmtinfo;
  uint8_t pmtinfo_present = 0;
  ocmotpmtp ocmotpmt_active = nullptr; // records in use by the last block built
  ocmotpmtp ocmotpmt_free = nullptr;   // records free for the next build
  std::vector<std::unique_ptr<ocmotpmt>> ocmotpmt_store;
  std::unique_ptr<ocmot_statsparam> statsparamp;
  // The student-loan status vectors the handle shows for a collateral tranche (14 slots, made
  // on first use).
  std::vector<const double *> stats_stl_vects;
  // Discount-margin settings.
  int8_t dm_freq = 0;
  int32_t dm_index = 0;
  int8_t dm_use_own_index = 0;
  double dm_index_floor = 0.0;
  int32_t dm_lag_adjust = 0;
};
