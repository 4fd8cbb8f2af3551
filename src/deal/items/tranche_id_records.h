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

// A credit-support record of a tranche: its support group, and the ORIG and BASIS values of
// CREDIT_SUPPORT ORIG (flag bit 3 marks them given).
struct cmo_cs_record {
  int32_t cs_groupno = 0;
  double cs_orig = 0.0;
  double cs_basis = 0.0;
  uint32_t cs_flags = 0;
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
