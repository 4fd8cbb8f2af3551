// The records that the tranche identifier records hang on a tranche: rating watches, the
// credit-support records, the reported-history entries of update files, and the owned string
// vectors of identifiers and ratings; with their helpers and the teardown of all of them.
//
// The reported history keeps, per period, what update files reported as paid: one entry in the
// tranche's vector per period (the period's regular payment), and behind it a chain of further
// entries, each an earlier payment of the same period (additional payments).
#pragma once

#include "deal/items/text_sets.h"

#include <cstdint>

struct cmo;
struct tranche;

// The mark of a reported value, date or collar band that was not given.
constexpr double CMO_NOT_REPORTED = 8888888.0;

// Rating-watch actions (the action code).
enum : int32_t {
  CMO_WATCH_UPGRADE = 1,
  CMO_WATCH_DOWNGRADE = 2,
  CMO_WATCH_UNCERTAIN = 3,
  CMO_WATCH_REMOVE = 4,
};

// One RATING_WATCH of a tranche, in the order given.
struct cmo_rating_watch {
  cmo_rating_watch *next = nullptr;
  int32_t agency = 0; // index into the rating-agency table
  int32_t action = 0; // CMO_WATCH_*
  int32_t date = 0;   // yyyymmdd
};

// A credit-support record, of a tranche or of a block: the support amount, the basis it is
// measured against and the support's components. `cs_groupno` is the credit-support method the
// class credit model sets (0 ordinary, -2 SUPPORT_BASIS formula, -3 OC_Y, -4
// PRORATA_BY_GROUP_LOSS; 999 and -1 on a tranche without or with mixed credit-bearing blocks);
// `cs_orig` is the support amount, which CREDIT_SUPPORT ORIG gives for the original record
// together with the BASIS value (flag bit 3 marks a record given so, which the computation
// leaves alone).
struct cmo_cs_record {
  int32_t cs_groupno = 0;
  int32_t cs_info_flag = 0;     // written by the additional-info service only; never copied
  int32_t cs_fully_insured = 0; // 1 covered without limit or needing no support; 8888888 n/a
  uint32_t cs_flags = 0;        // report flags (bits 1, 2, 4); bit 8 given, left alone
  double cs_orig = 0.0;         // total support amount
  double cs_basis = 0.0;
  double cs_defeased = 0.0;     // defeased collateral balance (group-directed records)
  double cs_subord = 0.0;       // support from junior classes
  double cs_financial_guaranty = 0.0;
  double cs_letter_of_credit = 0.0;
  double cs_reserve_fund = 0.0;
  double cs_excess_int = 0.0;   // the group's excess interest (0 for original records)
  double cs_oc = 0.0;           // overcollateralisation amount
};
// The tranche has three ordinary credit-support records and three for crossed blocks.
constexpr int32_t CMO_N_CS_RECORDS = 6;

// One reported payment of a period: interest paid, principal paid, writedown, interest
// shortfall, coupon-cap shortfall (CMO_NOT_REPORTED when not given) and the payment date
// (yyyymmdd; 0.0 or CMO_NOT_REPORTED stand for the tranche's coupon date of the period). `prev`
// leads to the period's next earlier payment (owned).
struct cmo_hist_reported {
  cmo_hist_reported *prev = nullptr;
  double vals[5] = {};
  double pmt_date = 0.0;
};

// Appends a rating watch to the tranche's list.
void cm_add_rating_watch(cmo *deal, tranche *t, int32_t agency, int32_t action, int32_t date);

// Releases the reported-history vector with every chained entry and nulls it; the count is left.
void cm_free_t_hist_vreported(cmo *deal, tranche *t);

// Releases everything of the above that the tranche holds and nulls the fields.
void cm_free_tranche_id_records(cmo *deal, tranche *t);
