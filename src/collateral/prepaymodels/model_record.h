// The records of a deal's prepayment model: the model information that hangs on the top deal's
// public handle (`ocmo_ppmdl_infop`), the prepay-model record it holds (`ppi_pmdlp`) and the
// per-pool model loan records (`ppmdlloanp`). Only the top deal of a deal tree owns them; child
// deals reach them through their top deal.
//
// The model loan records are kept on the prepay-model record, one per pool, keyed by the pool
// record: the pool's internal record has no utility word for them. Every insert step drops the
// records of pools it no longer visits, so that a pool made after a replacement of the
// collateral list never inherits the record of a freed one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_ppmdl.h"
#include "api/ocmo_speeds.h"

struct pool;

// Months of the projection every model works on, and the length of a rate or ARM coupon
// vector (five spare elements are never written).
constexpr int32_t CMO_PPMDL_NMONTHS = 360;
constexpr int32_t CMO_PPMDL_VECT_LEN = 365;

// Model type 70: keep the record and declare again the adjustable-rate indexes of the pools.
constexpr int32_t CMO_PPMDL_REDECLARE_ARM_INDEXES = 70;

// A model's rate or coupon path: elements 0 to 359 are months 1 to 360.
using ppmdl_vect = std::array<double, CMO_PPMDL_VECT_LEN>;

// The model's view of one pool, carried from run to run.
struct ppmdl_loan {
  int32_t loan_type = 0;  // the model's loan type (demonstration model: 0 fixed, 1 or 2 ARM)
  int32_t loan_class = 0; // the model's loan class
  char loan_type_name[20] = {};    // model type 58 only
  char adco50_model_name[20] = {}; // model type 58 only
  int32_t prepay_start_month = 0;  // 1 to 12
  int32_t prepay_start_year = 0;   // four digits
  int32_t term_class = 0;          // 30 for every model but ADCO
  double cc_spread = 0.0;          // the current-coupon spread the base case writes
  std::unique_ptr<ppmdl_vect> arm_coup_vect; // gross coupon by month of an ARM pool, or NULL
};

// A library opened by the dynamic loader; closed when the record lets it go.
struct ppmdl_library {
  void *handle = nullptr;
  ppmdl_library() = default;
  ppmdl_library(const ppmdl_library &) = delete;
  ppmdl_library &operator=(const ppmdl_library &) = delete;
  ~ppmdl_library() { close(); }
  void close();
};

// A saved copy of one of the caller's vectors: count + 1 values, element 0 not a period.
struct ppmdl_saved_vect {
  bool set = false;
  int32_t count = 0;
  std::vector<double> values;
  void take(int32_t n, const double *v);
  void clear() { *this = ppmdl_saved_vect{}; }
};

// The prepay-model record `ppi_pmdlp`.
struct ppi_pmdl {
  int32_t model_type = 0;
  const char *dirpath = nullptr; // the deal's copy of altu_ppmdl_dirpath (not owned)
  ppmdl_saved_vect multiplier;   // the caller's speed vector of the last top-level run
  ppmdl_saved_vect saved_defaults, saved_severity, saved_delinq;
  bool copies_taken = false;     // the last insert took the copies above; the restore clears it
  int32_t versions_checked = 0;  // 1 once the first base case has tested the library's versions
  int32_t month_count = CMO_PPMDL_NMONTHS;
  std::vector<double> speed_vect = std::vector<double>(CMO_PPMDL_NMONTHS + 1, 0.0);
  ocmo_prepay_fcn_t prepay_fcn = nullptr; // installed by the base-case step
  int32_t index_table_len = 0;            // the deal's highest index number at creation + 15
  std::vector<int32_t> declared;          // 1: the model declared the index
  std::vector<std::unique_ptr<ppmdl_vect>> rate_vects; // per index number, or NULL
  ppmdl_library main_lib, abs_lib;
  // The outside entry points by name, in the slot order of their library's table.
  std::vector<void *> entry_points;
  std::unordered_map<const pool *, std::unique_ptr<ppmdl_loan>> loans;
};

// The model information `ocmo_ppmdl_infop`.
struct ppmdl_info {
  void *ppmdl_param = nullptr; // the credit models' parameter list; never made here
  std::unique_ptr<ppi_pmdl> ppi_pmdlp;
};

// The model information of a handle, or NULL.
inline ppmdl_info *ppmdl_info_of(const OCMO *h) {
  return static_cast<ppmdl_info *>(h->ocmo_ppmdl_infop);
}
// The prepay-model record of a handle, or NULL.
inline ppi_pmdl *ppmdl_record_of(const OCMO *h) {
  ppmdl_info *i = ppmdl_info_of(h);
  return i ? i->ppi_pmdlp.get() : nullptr;
}
// The model loan record of a pool, or NULL.
ppmdl_loan *ppmdl_loan_of(const ppi_pmdl &r, const pool *p);
