// The deal's list of reset forecasts: one entry per reset month, in period order, each holding
// its own copies of the caller's modifications (a tranche copy owns its balance schedule, an
// expense copy its MISCVAL name, formula text and payments) and the tables the period step and
// the DRSF_INFO function read. Also the making of the caller's modification records with their
// not-available defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "parser/driver/deal_header_fields.h"

// Not-available markers of the public forecast records.
constexpr int32_t CM_DRF_INT_NA = -999;
constexpr double CM_DRF_DBL_NA = -1e-20;
// The STANDARDIZE type of the reinvestment end date (REINVEST_END).
constexpr int32_t CM_STD_REINVEST_END = 37;
// The STANDARDIZE types of a group's reinvestment price and share (REINVEST_PRICE, REINVEST_PCT).
constexpr int32_t CM_STD_REINVEST_PRICE = 25;
constexpr int32_t CM_STD_REINVEST_PCT = 28;

// The deal's copy of one modification with the storage its pointers refer to.
struct cm_drf_mod_copy {
  ocmodrf_mod mod{};
  std::vector<double> balance_sched; // tranche: ocmodrfm_tr_v_balance_sched
  std::string miscval_name, expr;    // expense: owned texts
  std::vector<double> payments;      // expense: ocmodrfm_expense_v_payments
};

// One row of the expense table: replacement formulas by slot (0: the expense formula, k: the
// MISCVAL with index k) and the payments that replace the expense from the reset month on.
struct cm_drf_expense_row {
  int32_t n_slots = 0;
  // Parsed replacement formulas by slot, owned by the row; NULL none.
  std::vector<std::unique_ptr<char, cmo_expr_free>> formulas;
  int32_t n_payments = 0;
  const double *payments = nullptr; // the modification copy's payments
};

struct paysect;

// The pay-rule section parsed from a collateral modification's text, released with the deal's
// rule release (its rules hold expressions and arguments of the deal's allocation context).
struct cm_drf_collat_rules {
  cmop deal = nullptr;
  paysect *section = nullptr;
  explicit cm_drf_collat_rules(cmop d) : deal(d) {}
  ~cm_drf_collat_rules();
  cm_drf_collat_rules(const cm_drf_collat_rules &) = delete;
  cm_drf_collat_rules &operator=(const cm_drf_collat_rules &) = delete;
};

struct cmodrfp {
  cmodrfp_owner drf_next;
  int32_t drf_reset_date = 0;
  int32_t drf_n_mod = 0;
  std::vector<ocmodrf_mod *> drf_v_mod; // into drf_mods
  std::vector<std::unique_ptr<cm_drf_mod_copy>> drf_mods;
  int32_t drf_saved_terminate_date = 0; // head entry: the terminate date before the first set-up
  int32_t drf_saved_reinv_end = 0;      // head entry: REINVEST_END before the first set-up
  int32_t drf_saved_deal_reinv_end = 0; // head entry: the deal's reinvestment end date then
  int32_t drf_per = 0;                  // period of the reset date
  std::vector<double> drf_trig_targetvals; // by trigger number; -1e-20 where not set
  std::vector<int32_t> drf_optrw_dates;    // by redemption number; -999 where not set
  std::vector<cm_drf_expense_row> drf_expenses; // by expense number
  std::unique_ptr<cm_drf_collat_rules> drf_collat_rules; // from the collateral text; NULL none
  int32_t drf_in_progress = 0;      // 1 while the period step applies this entry
};

// The head of a deal's list (deal->cmo_drf_list); each link owns the rest of the list.
using cmodrfp_list = cmodrfp_owner;

// The entry of `period`; when there is none and `create` is set, a new zeroed entry inserted
// before the first entry of a later period; else NULL.
cmodrfp *cm_find_cmodrfp(cmodrfp_list &list, int32_t period, int create);

// Copies the caller's header and modifications into `entry` (reset date, count, copies with
// their owned strings and vectors); the entry's vector points at the copies.
void cm_copy_ocmodrf_into(cmodrfp &entry, const ocmodrf &rec);

// A modification record of `type` (1..6): all zero with the type set, and with `defaults` the
// not-available markers (ints -999, doubles -1e-20; coupon type 0, counts 0, pointers NULL).
// The record is made through the deal's allocation context and freed by the caller with
// cm_free_ocmodrf_mod_struct. NULL for another type.
ocmodrf_mod *cm_alloc_ocmodrf_mod_struct(cmop deal, int32_t type, int defaults);
void cm_free_ocmodrf_mod_struct(cmop deal, ocmodrf_mod *mod);

// The optional-redemption part of a set-up: stores the modification's date at the redemption's
// number in the entry's date table, made with -999 for each of the deal's redemptions when
// missing.
void cm_setup_drs_fcast_optredeem(cmop deal, cmodrfp &entry, const ocmodrf_mod_optredeem &m);

// The exercise date of redemption `o` as the deal's reset forecasts before `period` leave it:
// each entry of an earlier period that sets a date for it overwrites `*date`, the last one
// winning.
void cm_get_drs_info_optrw_date(cmop deal, int32_t *date, int32_t period, const cmo_optredeem *o);

// Frees every entry of the list and clears it.
void cm_free_cmodrf_list(cmodrfp_list &list);
