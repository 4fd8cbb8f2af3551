// A collateral group's fees: the servicing fee as an amount or an annual rate, now or some
// periods back, the servicing fee paid, and the master servicing (kind 1) and trustee (kind 0)
// fees with their ADDL_AMT amounts. Rates are annual, in percent.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_NO_SERVCASH[]; // "CM_COLL_SERV_FEE: vservcash not Malloc'ed"

enum : int32_t { CMO_FEE_TRUSTEE = 0, CMO_FEE_MASTER_SERV = 1 };

// The servicing fee: with `amount` the period's amount at the lag, else the current annual rate.
double cm_coll_serv_fee(cmop deal, int32_t groupno, int32_t amount, int32_t lag);
// The same `months` periods back; with `due`, the rate on the due-basis vectors when they exist.
double cmo_coll_serv_fee_lagmon(cmop deal, int32_t groupno, int32_t amount, int32_t months,
                                int32_t due);
// The servicing fee the group paid in the period.
double cm_coll_servfee_paid(cmop deal, int32_t groupno);
// The master fee of the kind: the rate, or with `amount` the period's amount with its ADDL_AMT.
double cm_coll_masttrust_fee(cmop deal, int32_t groupno, int32_t amount, int32_t kind);
// The period's ADDL_AMT amount of the kind (negative as 0), summed over subgroups when the
// group has no ADDL_AMT of its own.
double cm_coll_masttrust_addl_fee(cmop deal, const group *g, int32_t kind);
