// The run-state part of the collateral group record (`group`, deal/items/group_record.h): its
// currency, its prepayment and draw curves, its inline memory block, its per-period vectors and
// loan-status tables. The group set-up (deal/items/group_setup.h) makes and sizes the vectors;
// the XRS band records live with the group's parsed settings.
#pragma once

#include <cstdint>

#include "deal/runstate/memory_blocks.h"

struct currency_rec;
struct ppc;

constexpr int32_t CMO_GP_NLOANSTATS = 13; // loan-status records, one per months-back slot
constexpr int32_t CMO_LOANSTAT_NBANDS = 14;
constexpr int32_t CMO_GP_MAX_XRS = 10;    // XRS bands of a group (OCMO_MAX_GROUP_XRS)
constexpr int32_t CMO_GP_XRS_SLOTS = 11;  // slots of the band table and of a pool's fractions
constexpr int32_t CMO_XRS_NVECTS = 17;    // one band vector per principal item code 0 to 16
// The band count of a group whose default strips are asked for and not made yet.
constexpr int32_t CMO_XRS_DEFAULTS_PENDING = -999;
// Vector sets of the student-loan, reverse-mortgage, loan-callback and payment-delinquency
// logic, and the student-loan vector pairs.
constexpr int32_t CMO_GP_NSTL = 9;
constexpr int32_t CMO_GP_NRML = 8;
constexpr int32_t CMO_GP_NPMT_DELINQ = 6;
constexpr int32_t CMO_GP_NSTL_PAIRS = 7;

// One status of a loan-status table: how many loans stand in it, for how many months, with
// which balances.
struct cmo_loanstat_bucket {
  int32_t count;         // number of loans
  int32_t months;        // months in the status
  double balance;        // balance in the status
  double amount;         // the row's second amount (the run's scheduled payment of the status)
  int32_t number;        // the row's integer field
  float rate;            // the row's rate field (the run's percentage)
  double actual_balance; // balance when the deal runs with actual loan status
};

// A group's loan-status record of one month: one state entry per status word (in the order of
// loanstat_namelist) and a table of 14 per-state vectors of xrs count + 2 doubles, one entry
// per XRS band (the table and any vector may be NULL).
struct loanstat {
  cmo_loanstat_bucket ls_states[CMO_LOANSTAT_NBANDS];
  double **ls_vbands; // CMO_LOANSTAT_NBANDS pointers, or NULL
};

// An XRS band record: one rate band of a group's pass-through-rate ladder.
struct xrs_band {
  double *xrs_v[CMO_XRS_NVECTS]; // band amounts by principal item code (owned)
  char *xrs_frac_expr;     // XRSFRAC fraction formula, or NULL (shared with the source in a copy)
  double *xrs_vextra;      // the band's delinquent amounts (made by the group set-up)
  double **xrs_vtriple;    // its 1-, 2- and 3-month amounts: 3 vectors made on first use, or NULL
  struct group *xb_subset; // shared
  double xrs_rate;         // the band's pass-through (strip) rate, percent
  int32_t xrs_groupno;     // the owning group; for a pseudo group's band, the real group
  int32_t xrs_bandno;      // band number from 1; -1 until set; CMO_XRS_IO_BANDNO for a WACIO strip
  int32_t xrs_subgroupno;  // the XRS pseudo group declared for the band; 0 when none
};
// The band number of an interest-only (WACIO) strip's band.
constexpr int32_t CMO_XRS_IO_BANDNO = 99999;

// An interest-shortfall record of one shortfall kind: two totals and a per-period vector.
struct cmo_intshort_rec {
  double is_total[2];
  double *is_v;
};
// The kinds of a group's interest-shortfall records and non-supported shortfalls.
enum : int32_t {
  INTSHORT_FULLPREPAY = 0,
  INTSHORT_PARTPREPAY = 1,
  INTSHORT_LOSS = 2,
  INTSHORT_SSRA = 3,
  CMO_GP_NINTSHORT = 4,
};

// A group's student-loan aggregate amounts: subsidy and allowance owed to the group as a whole
// rather than to one loan, paid into period 1 of the run after the pools have been added up.
struct cmo_gp_stl_agg {
  int8_t gp_stl_agg;        // the group has aggregate amounts
  double gp_stl_agg_isp;    // aggregate interest subsidy pending
  double gp_stl_agg_sap;    // aggregate special allowance pending
};

struct group_run {
  currency_rec *gp_currency; // CURRENCY record; NULL: the deal currency (a reference)
  ppc *gp_ppcp;            // PPC
  ppc *gp_draw_ppcp;       // DRAW_PPC
  mb gp_mb;                // type-2 block: the group's summed pool cash flows
  // First vector set: made with the memory block, looked at only for a new group or a new size.
  double *GP_vexcessintcash;     // excess interest cash
  double *GP_vbondvals;          // bond values (COLL BV and PREV_BV)
  double *GP_vnetrate_amt;       // rate-weighted amount of rate kind 0
  double *GP_vunmod_netrate_amt; // rate kind 4 (unmodified net rate)
  double *GP_vnetrate_mtgdue_amt; // COLL_NETRATE_MTGDUE amount
  double *GP_vnetrate_due_amt;   // rate kind 1 (the margin amount)
  double *GP_vservcash;          // servicing fee cash (COLL SERVFEE)
  double *GP_vnegam;             // negative amortisation
  double *GP_vdraws;             // draws
  double *GP_vdelinq;            // delinquent amounts, written by the per-period loan callback
  double *GP_vreinv;             // reinvestment value
  double *GP_vcash_reduction;    // CASH_REDUCTION
  double *GP_vint_reduction;     // INT_REDUCTION
  double *GP_vsale_gains;        // SALE_GAINS
  double *GP_vdefeasedbal;       // defeased balance
  double *GP_vblnext_fee;        // balloon extension fee (interest item BLNEXTFEE)
  double *GP_vwal_princ_a;       // WAL_PRINC accumulators (coll_need_flags 0x10000)
  double *GP_vwal_princ_b;
  double *GP_vforb_new_def_amt;  // FORB_NEW_DEF_AMT (uses_forb_new_def_amt)
  double *GP_vn_units;           // N_UNITS (coll_need_flags 0x8000)
  int32_t gp_nbvdefs;            // additional bond-value vectors, one per bvdef_list entry
  double **GP_vbvdefs;
  double *GP_vlossaccum_ovrd;    // override vectors of the loss, liquidation and default
  double *GP_vliqaccum_ovrd;     // accumulations, made by their setters
  double *GP_vdefaccum_ovrd;
  double **GP_vdelinqmon;        // 1-, 2- and 3-month delinquent amounts (loan callback), or NULL
  double *GP_vpmt_delinq[CMO_GP_NPMT_DELINQ]; // PMT_DELINQ_BAL, _INT, _PRINC, _INT_REC, _PRINC_REC, callback
  // Second set: looked at on every call.
  double *GP_vnetlifecap_amt;    // rate kind 2 (COLL_NET_LIFECAP; coll_need_flags 1)
  double *GP_vremterm_amt;       // rate kind 3 (COLL_REMTERM; coll_need_flags 2)
  double *GP_vbal_due;           // balance on a due basis (has_arm_loans)
  double *GP_vservcash_due;      // servicing fee on a due basis (has_arm_loans)
  double *GP_vxrs_io_amt;        // rate kind 5 (XRS_IO_RATE; coll_need_flags 0x100)
  double *GP_vunmod_xrs_io_amt;  // rate kind 6 (also 0x80)
  double *GP_vstl[CMO_GP_NSTL];  // student-loan vectors (has_student_loans)
  double **GP_vstl_pairs[CMO_GP_NSTL_PAIRS]; // each an array of 2 student-loan vectors
  double *GP_vrml[CMO_GP_NRML];  // reverse-mortgage vectors (cmo_has_reverse_mortgage)
  // Made by other logic; the set-up leaves them at their size.
  double *GP_vxrs_io_ovrd;       // override of rate kinds 5 and 6
  double *GP_vcoupon;            // MAKECDU interest addition (internal interest code 129)
  double *GP_vnetrate_ovrd;      // override of rate kind 0
  double *GP_vpartprepay_ovrd;   // partial prepayments to the due date
  double *GP_vratedue_ovrd;      // and from the due date
  double *GP_vnetlifecap_ovrd;   // override of rate kind 2
  double *GP_vi_misc[3];         // override vectors of interest items 13 to 15
  cmo_gp_stl_agg gp_stl_agg;     // student-loan aggregate amounts
  cmo_intshort_rec *gp_intshort[CMO_GP_NINTSHORT]; // owned interest-shortfall records
  // Loan-status records: current, the months-back slots and a second set whose slots may share
  // their record with gp_loanstat (a shared record is released once).
  loanstat *gp_loanstat[CMO_GP_NLOANSTATS];
  loanstat *gp_loanstat_prev[CMO_GP_NLOANSTATS];
  loanstat *gp_loanstat_cur[CMO_GP_NLOANSTATS];
};

// The single vectors of the first set after GP_vexcessintcash, in the set-up's order; the
// scenario copy and the teardown walk the same table.
inline constexpr double *group_run::*cm_group_first_set[] = {
    &group_run::GP_vbondvals,       &group_run::GP_vnetrate_amt,
    &group_run::GP_vunmod_netrate_amt, &group_run::GP_vnetrate_mtgdue_amt,
    &group_run::GP_vnetrate_due_amt, &group_run::GP_vservcash,
    &group_run::GP_vnegam,          &group_run::GP_vdraws,
    &group_run::GP_vdelinq,         &group_run::GP_vreinv,
    &group_run::GP_vcash_reduction, &group_run::GP_vint_reduction,
    &group_run::GP_vsale_gains,     &group_run::GP_vdefeasedbal,
    &group_run::GP_vblnext_fee,
};
// Every single per-period vector of the run record (the first set's, its conditional ones, the
// second set's and the vectors other logic makes), for the copy and the release.
inline constexpr double *group_run::*cm_group_single_vectors[] = {
    &group_run::GP_vexcessintcash,  &group_run::GP_vbondvals,
    &group_run::GP_vnetrate_amt,    &group_run::GP_vunmod_netrate_amt,
    &group_run::GP_vnetrate_mtgdue_amt, &group_run::GP_vnetrate_due_amt,
    &group_run::GP_vservcash,       &group_run::GP_vnegam,
    &group_run::GP_vdraws,          &group_run::GP_vdelinq,
    &group_run::GP_vreinv,          &group_run::GP_vcash_reduction,
    &group_run::GP_vint_reduction,  &group_run::GP_vsale_gains,
    &group_run::GP_vdefeasedbal,    &group_run::GP_vblnext_fee,
    &group_run::GP_vwal_princ_a,    &group_run::GP_vwal_princ_b,
    &group_run::GP_vforb_new_def_amt, &group_run::GP_vn_units,
    &group_run::GP_vlossaccum_ovrd, &group_run::GP_vliqaccum_ovrd,
    &group_run::GP_vdefaccum_ovrd,  &group_run::GP_vnetlifecap_amt,
    &group_run::GP_vremterm_amt,    &group_run::GP_vbal_due,
    &group_run::GP_vservcash_due,   &group_run::GP_vxrs_io_amt,
    &group_run::GP_vunmod_xrs_io_amt, &group_run::GP_vxrs_io_ovrd,
    &group_run::GP_vcoupon,         &group_run::GP_vnetrate_ovrd,
    &group_run::GP_vpartprepay_ovrd, &group_run::GP_vratedue_ovrd,
    &group_run::GP_vnetlifecap_ovrd,
};

// Calls f(double *&) for every per-period vector the run record holds in its own fields and
// fixed arrays (the memory block's and the vector arrays' behind a holder excepted): what the
// scenario copy copies and the teardown releases.
template <typename F> void cm_group_each_vector(group_run &r, F &&f) {
  for (double *group_run::*v : cm_group_single_vectors) f(r.*v);
  for (double *&v : r.GP_vpmt_delinq) f(v);
  for (double *&v : r.GP_vstl) f(v);
  for (double *&v : r.GP_vrml) f(v);
  for (double *&v : r.GP_vi_misc) f(v);
}
// Calls f(double **&holder, count) for every vector array behind a holder: the loan-callback
// triple, the student-loan pairs and the additional bond-value vectors.
template <typename F> void cm_group_each_holder(group_run &r, F &&f) {
  f(r.GP_vdelinqmon, 3);
  for (double **&pair : r.GP_vstl_pairs) f(pair, 2);
  f(r.GP_vbvdefs, r.gp_nbvdefs);
}
