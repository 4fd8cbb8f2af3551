// The group queries that COLL() reads its values through. They belong to the collateral group
// aggregation, which sits above the symbols: it fills a table of this record and hangs it on the
// deal (`syms.coll_slots`). A slot still empty refuses the item that needs it with
// "COLL(\"<item>\"): <query> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;

// The group-record values COLL() reads through `cm_coll_group_value`.
enum : int32_t {
  CMO_CGV_PNOTE_ASSOC = 0,  // the PNOTE group's association count
  CMO_CGV_INIT_BAL,         // initial balance
  CMO_CGV_CURBAL_BASE,      // divisor of CURBAL_PCT and CURBAL_FRAC
  CMO_CGV_PPEN_END1,        // the first and second prepayment-penalty end periods
  CMO_CGV_PPEN_END2,
  CMO_CGV_NS_INTSHORT_FULL, // current non-supported shortfall: full, partial, loss, SSRA
  CMO_CGV_NS_INTSHORT_PART,
  CMO_CGV_NS_INTSHORT_LOSS,
  CMO_CGV_NS_INTSHORT_SSRA,
};
// The group-record per-period vectors COLL() reads through `cm_coll_group_vect`.
enum : int32_t {
  CMO_CGV_INTSHORT_FULL = 0, // the four shortfall records' vectors
  CMO_CGV_INTSHORT_PART,
  CMO_CGV_INTSHORT_LOSS,
  CMO_CGV_INTSHORT_SSRA,
  CMO_CGV_PMT_DELINQ_BAL,    // the delinquent-payment vectors
  CMO_CGV_PMT_DELINQ_INT,
  CMO_CGV_PMT_DELINQ_PRINC,
  CMO_CGV_PMT_DELINQ_INT_REC,
  CMO_CGV_PMT_DELINQ_PRINC_REC,
  CMO_CGV_FORB_NEW_DEF_AMT,
  CMO_CGV_N_UNITS,
};

struct cmo_coll_slots {
  // (deal, principal code, group, lag, the group's memory block)
  double (*cm_coll_p_misc_mb)(cmop, int32_t, int32_t, int32_t, mb *);
  // (deal, interest code, group, lag, the group's memory block)
  double (*cm_coll_i_misc_mb)(cmop, int32_t, int32_t, int32_t, mb *);
  // (deal, interest code, group, value, block): moves the current cell so the item is the value
  int32_t (*cm_set_coll_i_misc_mb)(cmop, int32_t, int32_t, double, mb *);
  double (*cm_coll_cf)(cmop, int32_t group, int32_t lag);
  void (*cm_set_coll_cf)(cmop, int32_t group, double value);
  double (*cm_coll_bal_lagmon)(cmop, int32_t group, int32_t periods_back);
  double (*cm_coll_serv_fee)(cmop, int32_t group, int32_t mode, int32_t lag);
  double (*cm_coll_liquidate_accum)(cmop, int32_t group);
  double (*cm_coll_default_accum)(cmop, int32_t group);
  double (*cm_coll_part_prepay_lagmon)(cmop, int32_t group, int32_t to_due_date, int32_t lag);
  double (*cm_coll_rate_misc_lagmon)(cmop, int32_t group, int32_t gross, int32_t kind,
                                     int32_t lag);
  // (deal, vector, collateral period, lag): the lag rule of the group queries
  double (*cm_coll_vectval)(cmop, const double *, int32_t, int32_t);
  double (*cm_coll_wal_princ)(cmop, int32_t group);
  double (*cm_nsints_total)(cmop, int32_t group);
  double (*cm_coll_group_value)(cmop, const group *, int32_t what);
  double *(*cm_coll_group_vect)(cmop, const group *, int32_t what);
};

// The process's table: the group aggregation fills the slots of the queries it provides when the
// library starts (collateral/groups/query_slots.h); the others stay empty.
cmo_coll_slots &cm_coll_engine_slots();
// The table in force for the deal: its own, else the process's.
const cmo_coll_slots &cm_coll_slots(cmop deal);
