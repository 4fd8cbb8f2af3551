// The loss, fee and interest-shortfall records of a collateral group: DELINQUENCY_LOSS (the
// delinquency and loss history), SPECIAL_HAZARD, BANKRUPTCY and FRAUD (the loss coverage
// limits), MASTER_SERVICE_FEE and TRUSTEE_FEE (the fee rates) and INTEREST_SHORTFALL (how the
// group's interest shortfalls are compensated and allocated). Each record names its group with
// an optional "GROUP g" (group 0, the deal level, without it).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_group_sections;

extern const char CMO_MSG_BAD_LOSS_TYPE[];         // "PARS_HAZBANKFRAUD: Bad loss_type"
extern const char CMO_MSG_INTSHORT_TWICE[];        // "INTEREST_SHORTFALL rule for group %d defined twice"
extern const char CMO_MSG_MASTER_SERV_COMPENSATE[]; // "MASTER_SERVICING only with COMPENSATE"
extern const char CMO_MSG_MASTER_SERV_UNDEFINED[]; // "MASTER_SERVICING_FEE not yet defined"
extern const char CMO_MSG_PCT_COMPENSATE[];        // "PCT only with COMPENSATE"
extern const char CMO_MSG_AMOUNT_COMPENSATE[];     // "AMOUNT only with COMPENSATE"
extern const char CMO_MSG_OLD_COMPOUND[];          // "Old syntax, don't use COMPOUND"
extern const char CMO_MSG_DUP_MASTER_SERV_FEE[];   // "For deal %.200s duplicated MASTER_SERVICE_FEE ..."
extern const char CMO_MSG_DUP_TRUSTEE_FEE[];       // "For deal %.200s duplicated TRUSTEE_FEE ..."

// Loss kinds of pars_hazbankfraud.
enum : int32_t {
  CMO_LOSSREC_HAZARD = 1,
  CMO_LOSSREC_BANKRUPTCY = 2,
  CMO_LOSSREC_FRAUD = 3,
};

// DELINQUENCY_LOSS [GROUP g] ACCUM_LIQUIDATE n | ACCUM_DEFAULT n | ACCUM n | DELINQ_HIST x1..x12 |
// PMTDUE_HIST x1..x12. The two ACCUM_ amounts are kept only from the latest update file.
void pars_delinq(cmop deal);
// SPECIAL_HAZARD, BANKRUPTCY, FRAUD [GROUP g] WHEN condition | LIMIT n | LIMIT NO_LIMIT |
// NO_LIMIT | ACCUM n (kinds 1, 2, 3; any other is fatal "PARS_HAZBANKFRAUD: Bad loss_type").
void pars_hazbankfraud(cmop deal, int32_t loss_type);
// One part of an INTEREST_SHORTFALL record for the group: [NO_COMPENSATE | COMPENSATE |
// ALL_COMPENSATE] [MASTER_SERV | PCT n | AMOUNT formula] SUBORDINATED | PRO_RATA [NO_ACCUM |
// ACCUM].
void cm_pars_group_intshort(cmop deal, cmo_group_sections *gs, int32_t part);
// MASTER_SERVICE_FEE (master 1) or TRUSTEE_FEE (0) [GROUP g] rate [ADDL_AMT formula].
void cm_pars_fees(cmop deal, int master);

// The dispatcher's handlers (cursor past the record's keyword; return 0): the loss records by
// their record type, INTEREST_SHORTFALL with its four parts, and the fee records, after which
// the deal is marked as having the fee.
int cm_pars_delinq_record(cmop deal, int32_t rectype);
int cm_pars_hazbankfraud_record(cmop deal, int32_t rectype);
int cm_pars_intshort_record(cmop deal, int32_t rectype);
int cm_pars_fee_record(cmop deal, int32_t rectype);
