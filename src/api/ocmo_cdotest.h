/* The records of a collateral group's CDO tests, as the additional-info service's group request
 * OCMOADDLINFO_GROUP_CDOTEST hands them to callers: the group's record of one test kind and the
 * detail record of its last evaluation. The records belong to the deal; callers only read them. */
#ifndef OCMO_CDOTEST_H
#define OCMO_CDOTEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of detail record behind cdotest_detail. */
#define CDOTEST_DETAIL_NONE 0
#define CDOTEST_DETAIL_MODIV 1 /* a cdotest_modiv (diversity score) */
#define CDOTEST_DETAIL_DEBT 2  /* a cdotest_debt (weighted average through a reference table) */

/* One test kind of one collateral group. */
typedef struct cmo_cdotest {
  int32_t cdotest_type;       /* the kind; -1 for a slot never defined */
  const char *cdotest_name;   /* the test's name, in the deal's list of names */
  int32_t cdotest_calculated; /* 1 when the last evaluation produced cdotest_value */
  double cdotest_value;       /* value of the last evaluation that computed one */
  char *cdotest_errmsg;       /* message of a failed diversity evaluation, else NULL */
  void *cdotest_detail;       /* detail record of the last evaluation, or NULL */
  int32_t cdotest_detail_kind; /* CDOTEST_DETAIL_* */
  int32_t cdotest_referenced; /* 1 once the test is attached to the group */
  char *cdotest_expr;         /* the parsed expression of the test's definition */
} cdotest;

/* The assets of a weighted average and their weights, in pool-list order; the principal
 * account, when counted, comes last under the name "PRINC_ACCOUNT". */
typedef struct cdotest_debt {
  int32_t debt_n;
  char **debt_names;      /* the asset's CUSIP, else the pool's name */
  double *debt_values;    /* the reference table's value used for the asset */
  double *debt_balances;  /* the asset's weight, ORIGBAL x FACTOR */
} cdotest_debt;

/* The issuers and industry groups behind a diversity score. */
typedef struct cdotest_modiv {
  int32_t modiv_n_issuers;
  int32_t *modiv_issuer_industry; /* each issuer's industry code */
  char **modiv_issuer_names;      /* issuer code, or country for industry codes of 200 and up */
  double *modiv_issuer_balances;
  double *modiv_issuer_units;     /* balance against the average issuer balance, at most 1 */
  int32_t modiv_n_industries;
  int32_t *modiv_industry_codes;
  char **modiv_industry_names;
  double *modiv_industry_agg_units; /* sum of the group's unit scores */
  double *modiv_industry_scores;    /* the diversity score taken for the group */
} cdotest_modiv;

#ifdef __cplusplus
}
#endif

#endif
