// A tranche's shadow copy of its update-file values: what the update files set on a tranche
// (balances, factor, coupons, reported payments, distribution items, the update file's ratings
// and the ratings at pay date), kept so that the tranche can be put back to the state of an
// earlier point of the parse. A tranche has two of them (`t_cdu_shadows`); each belongs to the
// tranche and is freed with it (cmo_free_tranche).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cmo;
struct tranche;

struct cmo_cdu_shadow {
  double t_bal = 0.0;
  double t_bal_cdu = 0.0;
  double t_factor = 0.0;
  double t_coupon = 0.0;
  double t_coupon2 = 0.0;
  double t_rep_coupon = 0.0;
  double t_rep_balance = 0.0;
  double t_reported[5] = {};
  double t_pmt_date = 0.0;
  uint8_t t_has_pmt_date = 0;
  double t_dist[26] = {};
  uint8_t t_dist_version = 0;
  uint8_t t_has_dist = 0;
  int32_t t_factor_date = 0;
  double t_py_basis_cdu = 0.0;
  double t_py_basis_prev = 0.0;
  double t_reported_paid_amt = 0.0;
  // The update file's ratings with their dates and the ratings at pay date, by agency slot
  // (an empty text: no rating); empty vectors when the tranche had none.
  std::vector<std::string> t_cdu_ratings;
  std::vector<int32_t> t_cdu_rating_dates;
  std::vector<std::string> t_paydate_ratings;
};

// The number of shadow copies a tranche has.
constexpr int32_t CMO_N_CDU_SHADOWS = 2;

// Frees both shadow copies of the tranche and nulls the fields.
void cm_free_cdu_shadows(cmo *deal, tranche *t);
