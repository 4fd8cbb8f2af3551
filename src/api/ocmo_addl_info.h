/* Additional information about an opened deal: one request, ocmo_addl_info, answers by request
 * code through the request record that the deal's handle holds. The caller fills the inputs,
 * makes the request and reads the results from the same record.
 *
 * List and text results live in buffers of the deal and stay valid until the next request on the
 * handle. A caller who wants to keep one takes it over by changing the record's slot (to NULL,
 * for example) before the next request: the deal then forgets that buffer and the block is the
 * caller's. It comes from the deal's allocation context: without allocation hooks, the C heap
 * (free() releases it). */
#ifndef OCMO_ADDL_INFO_H
#define OCMO_ADDL_INFO_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unset values of the plain results. */
#define OCMOADDLINFO_RETVAL_INT_NA (-32761)
#define OCMOADDLINFO_RETVAL_LONG_NA (-33332761)
#define OCMOADDLINFO_RETVAL_DBL_NA (-1e29)

/* Request codes. Tranche requests take the tranche number in addl_info_no (0 the residual). */
#define OCMOADDLINFO_TR_REPORTED_INTPMT 0
#define OCMOADDLINFO_TR_REPORTED_PRINPMT 1
#define OCMOADDLINFO_DEAL_FULL_NAME 2
#define OCMOADDLINFO_TRUSTEE_DEAL 3
#define OCMOADDLINFO_TRUSTEE_INDENTURE 4
#define OCMOADDLINFO_TRUSTEE_OWNER 5
#define OCMOADDLINFO_SERVICER_SUB 6
#define OCMOADDLINFO_SERVICER_MASTER 7
#define OCMOADDLINFO_SERVICER_SPECIAL 8
#define OCMOADDLINFO_TR_RATING_MD 10
#define OCMOADDLINFO_TR_RATING_SP 11
#define OCMOADDLINFO_TR_RATING_DP 12
#define OCMOADDLINFO_TR_RATING_FT 13
#define OCMOADDLINFO_PARTIAL_CDU 14
#define OCMOADDLINFO_SURPLUS_AMOUNT 15
#define OCMOADDLINFO_COLLAT_OVER 20
#define OCMOADDLINFO_GNMA_TAPE 21
#define OCMOADDLINFO_GROUP_DRAWS 22
#define OCMOADDLINFO_TR_COLLAT_AGENCY_TYPE 23
#define OCMOADDLINFO_TR_COLLAT_CFTYPE 24
#define OCMOADDLINFO_GROUP_AGENCY_TYPE 25
#define OCMOADDLINFO_GROUP_CFTYPE 26
#define OCMOADDLINFO_DEAL_USES_DELINQ_MONTHS 27
#define OCMOADDLINFO_HAS_COMMERCIAL_PROPERTIES 28
#define OCMOADDLINFO_GROUP_PARSED_INFO 29
#define OCMOADDLINFO_GROUP_DELINQ_AVAIL 41
#define OCMOADDLINFO_TR_RATE 44
#define OCMOADDLINFO_GROUP_COLLAT_TYPE 45
#define OCMOADDLINFO_TR_CUR_RATING_MD 46
#define OCMOADDLINFO_TR_CUR_RATING_SP 47
#define OCMOADDLINFO_TR_CUR_RATING_DP 48
#define OCMOADDLINFO_TR_CUR_RATING_FT 49
#define OCMOADDLINFO_TR_RATINGS 55
#define OCMOADDLINFO_TR_CUR_RATINGS 56
#define OCMOADDLINFO_SET_TR_TAX_ISSUE_PRICE100 57
#define OCMOADDLINFO_HOMOGENEITY_SKIP 58
#define OCMOADDLINFO_TR_CURRENCY 60
#define OCMOADDLINFO_PI_CURRENCY 61
#define OCMOADDLINFO_TR_PAID_DOWN_WITH_BAL_REPORT 62
#define OCMOADDLINFO_SET_TR_TAX_ISSUE_YIELD 63
#define OCMOADDLINFO_TR_CAB_BASIS 64
#define OCMOADDLINFO_TR_LEGAL_MATURITY 74
#define OCMOADDLINFO_PREVIOUS_SERVICER_MASTER 65
#define OCMOADDLINFO_PREVIOUS_SERVICER_SPECIAL 66
#define OCMOADDLINFO_PREVIOUS_TRUSTEE_DEAL 67
#define OCMOADDLINFO_MANAGER_COLLATERAL 68
#define OCMOADDLINFO_GROUP_CDOTEST 69
#define OCMOADDLINFO_DEALSTATS 72
#define OCMOADDLINFO_DEAL_COUNTRY 73
#define OCMOADDLINFO_TR_CDU_DIST_REPORTED 77
#define OCMOADDLINFO_TR_ALT_CUSIPS 85
#define OCMOADDLINFO_PREVIOUS_MANAGERS 86
#define OCMOADDLINFO_TR_CINS 88
#define OCMOADDLINFO_TR_ISINS 89
#define OCMOADDLINFO_TR_DEAL_END_REACHED 90
#define OCMOADDLINFO_TR_COUPON_DATE 91
#define OCMOADDLINFO_TR_BLOCKS_REFERENCED 93
#define OCMOADDLINFO_TR_COMMENT 109
#define OCMOADDLINFO_TR_RATING_WATCH 113
#define OCMOADDLINFO_DEAL_CMOVER 116
#define OCMOADDLINFO_DEALSTATS_FROM 124
#define OCMOADDLINFO_GROUP_CURRENCY 127
#define OCMOADDLINFO_TR_PY_FACTOR_LATEST_CDU 129
#define OCMOADDLINFO_GROUP_HAS_ABS_SUMMARY_INFO 135
#define OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS 140
#define OCMOADDLINFO_GET_PI_INFO 155 /* one attribute of the pool in inpval_pip */
#define OCMOADDLINFO_TR_STATED_AMOUNT 156
#define OCMOADDLINFO_GROUP_ATTRIBS 168
#define OCMOADDLINFO_GET_DEALSTATS_INFO 169
#define OCMOADDLINFO_GET_MISCVARS_ACCOUNT 172
#define OCMOADDLINFO_GET_GROUP_INFO 176
#define OCMOADDLINFO_TR_REPORTED_VALUES2 186
#define OCMOADDLINFO_IS_MASTER_TRUST 201
#define OCMOADDLINFO_GROUP_PDL_PROVISIONING_METHOD 219
#define OCMOADDLINFO_TR_REPORTED_VALUES 224
#define OCMOADDLINFO_GROUP_TERMINATION_VALUE 225
#define OCMOADDLINFO_DEALER_REFI 226
#define OCMOADDLINFO_PREVIOUS_FULL_DEALNAME 232

/* Elements of the OCMOADDLINFO_GROUP_ATTRIBS vector. */
#define OCMOADDLINFO_RETVAL_GRP_ATTRIB_SHIFTINT_SCHED 0

/* Attribute identifiers of OCMOADDLINFO_GET_GROUP_INFO, passed in addl_info_no. */
enum {
  GET_GROUP_SUBGROUPS = 1,
  GET_GROUP_XRS_IO_METHOD = 2,
  GET_GROUP_GROUND_GROUPS = 3,
  GET_GROUP_COUPON_METHOD = 4,
  GET_GROUP_CREDSUPP_OC = 5,
  GET_GROUP_CASH_ASSET_BAL = 6
};

/* Attribute codes of OCMOADDLINFO_GET_PI_INFO, passed in addl_info_no. */
enum {
  GET_PI_CURRENCY = 0,
  GET_PI_CUSIP = 1,
  GET_PI_IS_PAIDDOWN = 2,
  GET_PI_NEXT_PAYDATE = 3,
  GET_PI_ASSETBACK_TYPE = 4,
  GET_PI_REREMIC_CATEGORY = 5,
  GET_PI_STATED_MATURITY = 6,
  GET_PI_GROSSRATE = 7,
  GET_PI_LOANSTAT_90_180 = 8,
  GET_PI_FORBEARANCE_AMT = 9,
  GET_PI_FORBEARANCE_METHOD = 10,
  GET_PI_SERVFEE = 11,
  GET_PI_SPECIAL_SERVFEE_RATE = 12,
  GET_PI_ARM = 13,
  GET_PI_WALA_SEASONED = 14,
  GET_PI_LOSS_AMOUNT = 15,
  GET_PI_ORIGTERM = 16,
  GET_PI_TBA = 17,
  GET_PI_STL_NMON_TO_STATUS = 18,
  GET_PI_AMORT_PCT = 19,
  GET_PI_REMTERM = 20,
  GET_PI_MEGA_KIND = 21,
  GET_PI_BBGID = 22,
  GET_PI_BENEFIT_PROGRAM = 23,
  GET_PI_ACCRUEDINT = 24,
  GET_PI_WB_INFO = 25,
  GET_PI_WB_INFO_LEASE = 26,
  GET_PI_UPFRONT_FEE = 27,
  GET_PI_AMORT_SCHEDULE = 28,
  GET_PI_PREMOD_GROSSRATE = 135,
  GET_PI_ARM_PREMOD_WAC = 263,
  GET_PI_ARM_PREMOD_SERVFEE = 267
};

/* An entry of the GET_PI_AMORT_SCHEDULE list: from loan month `first` the loan amortises by
 * the amortisation type `second`. */
typedef struct OCMO_INT_PAIR {
  int32_t first;
  int32_t second;
} OCMO_INT_PAIR;

/* The request record of a handle. */
typedef struct OCMO_ADDL_INFO {
  void *inpval_pip;     /* the pool or loan a request is about; NULL when none */
  int32_t inpval_date;  /* a date (yyyymmdd) or a period, as the request says */
  int32_t inpval_int;   /* a sub-option, a flag set, a number */
  double inpval_dbl;
  char *inpval_str;     /* a name, an expression, a keyword */
  void *inpval_ptr;     /* a record or an array */
  int32_t retval_int;   /* OCMOADDLINFO_RETVAL_INT_NA when not given */
  int32_t retval_long;  /* OCMOADDLINFO_RETVAL_LONG_NA when not given */
  double retval_dbl;    /* OCMOADDLINFO_RETVAL_DBL_NA when not given */
  int32_t *retval_vint; /* lists in the deal's buffers */
  int32_t *retval_vlong;
  double *retval_vdbl;
  char **retval_vstr;   /* names owned by the deal */
  void **retval_vptr;
  char *retval_ptr;     /* a text result (a few requests: another pointer) */
  void *retval_ptr2;    /* as a rule a pointer into the deal's own data */
  char *retval_msg;     /* the message of a failed request; NULL otherwise */
} OCMO_ADDL_INFO;

/* Answers request `addl_info_type` (with its per-request number `addl_info_no`, 0 where it takes
 * none) through the handle's request record: 0 on success, 1 on failure with the message in
 * retval_msg. A NULL or invalid handle ends the process with "OCMO_ADDL_INFO: bad ocmop". */
OCMO_API int ocmo_addl_info(struct OCMO *ocmop, int addl_info_type, int addl_info_no);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_ADDL_INFO_H */
