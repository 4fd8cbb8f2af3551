/* Portfolios: the tranche cash flows of several already-run deals, each with a weight, laid onto
 * one monthly payment calendar and priced as one tranche. The portfolio opens a one-tranche
 * internal deal of its own: its tranche-1 dates are the portfolio calendar, and its handle runs
 * the statistics of the aggregate.
 *
 * The portfolio calls do not use the error record of a deal: a failed call leaves a message in
 * portf_errmsg (or, in ocmo_portf_init, in the settings record's portfmisc_errmsg) and returns
 * its failure value. Running out of memory ends the process through ocmo_errdie.
 *
 * Dates are yyyymmdd; vectors are 1-based period vectors whose element 0 is the settlement. */
#ifndef OCMO_PORTFOLIO_H
#define OCMO_PORTFOLIO_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's portfolio settings; the library keeps a copy of the whole record. */
typedef struct PORTFMISC {
  char *portfmisc_cdi_path;           /* deal-file directory of the internal deal */
  char *portfmisc_cdu_path;           /* update-file directory of the internal deal */
  int32_t portfmisc_settle_date;      /* a valid date */
  int32_t portfmisc_pay_day;          /* 1 to 31 */
  int32_t portfmisc_businessday_method; /* 0 none */
  char *portfmisc_business_center;    /* used with a non-zero business-day method */
  int32_t portfmisc_save_component_cfs; /* non-zero: components can be re-weighted later */
  char *portfmisc_errmsg;             /* set by the library; freed at the next validation */
} PORTFMISC;

/* Periods of the portfolio's own cash-flow set. */
enum { PORTF_MAX_PERIODS = 1200 };

/* A cash-flow set: the portfolio's own, or a component's saved source. */
typedef struct PORTF_CFS {
  double pfcfs_accrued;  /* weighted accrued interest */
  double pfcfs_price;    /* weighted statistics price; unset prices (9999999.0) add nothing */
  int32_t pfcfs_nper;    /* last period that holds data */
  int32_t *pfcfs_vdates; /* payment date of each period; element 0 the settlement */
  double *pfcfs_vreinv;  /* reinvestment income per period; only in the portfolio's own set */
  double *pfcfs_vect[OCMO_N_TRANCHE_VECTORS]; /* one per tranche-vector kind */
} PORTF_CFS;

/* One accumulated tranche, in a list in the order added. */
typedef struct PORTFOLIO_COMPONENT {
  struct PORTFOLIO_COMPONENT *portfc_next;
  char *portfc_dealname;
  char *portfc_trname;       /* "OVERRIDE" when the statistics ran on override vectors */
  double portfc_weight;
  int32_t portfc_last_period; /* portfolio period of the component's last payment */
  PORTF_CFS *portfc_cfsp;     /* saved source, or NULL */
} PORTFOLIO_COMPONENT;

/* The portfolio body, owned by the portfolio. */
typedef struct PORTF_BODY {
  OCMO *portf_internal_ocmop;   /* the internal deal's handle */
  PORTF_CFS portf_cfs;          /* the portfolio's cash-flow set */
  PORTFMISC portf_portfmisc;    /* the settings last accepted */
  int32_t portf_n_components;
  char *portf_deal_dirs;        /* copy of the second argument of ocmo_portf_init, or NULL */
  PORTFOLIO_COMPONENT *portf_components;
} PORTF_BODY;

/* The portfolio handle; fields marked caller are set by the caller. */
typedef struct PORTFOLIO {
  OCMO *portf_report_ocmop;     /* the report handle: the statistics of the aggregate */
  char *portf_errmsg;           /* message of the last failed call */
  int32_t portf_stats_done;     /* 1 after ocmo_portf_stats, until the data change */
  int32_t portf_n_reinv_rates;  /* caller: 0 disables reinvestment */
  double *portf_vreinv_rates;   /* caller: annual percent, 1-based per portfolio period */
  int32_t portf_no_balance_carry; /* caller: balances are not carried across empty periods */
  int32_t portf_yldcrv_n_nodes; /* caller: the yield curve of the statistics */
  int32_t portf_yldcrv_spread_method;
  double portf_yldcrv_explicit;
  double *portf_yldcrv_nodes;
  double *portf_yldcrv_vals;
  int32_t portf_stats_py_mode;  /* caller: 0 prices at the accumulated price */
  double portf_stats_py_val;
  PORTF_BODY *portf_bodyp;      /* owned */
} PORTFOLIO;

/* A new portfolio, or NULL with portfmisc_errmsg set. `dirs` is handed to ocmo_deal. */
OCMO_API PORTFOLIO *ocmo_portf_init(PORTFMISC *settings, const char *dirs);
/* 0, or 1 with portf_errmsg set (1 also for a NULL portfolio). */
OCMO_API int ocmo_portf_reset(PORTFOLIO *portf, PORTFMISC *settings);
/* Frees everything and nulls the caller's pointer; NULL does nothing. */
OCMO_API void ocmo_portf_free(PORTFOLIO **portfp);
/* Adds the cash flows of a handle whose statistics ran; NULL with portf_errmsg on refusal. */
OCMO_API PORTFOLIO_COMPONENT *ocmo_portf_accum(PORTFOLIO *portf, OCMO *ocmop, double weight);
/* Changes a saved component's weight: 0, or 1 with portf_errmsg. */
OCMO_API int ocmo_portf_adjust(PORTFOLIO *portf, PORTFOLIO_COMPONENT *component,
                               double weight);
/* Prices the aggregate into the report handle: 0, or 1 with portf_errmsg. */
OCMO_API int ocmo_portf_stats(PORTFOLIO *portf);
/* Wraps cash flows computed elsewhere (periods 0 to n of each vector, dates included) in a
 * stand-alone handle that ocmo_portf_accum takes like a priced deal; released with ocmo_free.
 * NULL names give "PF_DEAL" and "PF_TRANCHE". The arguments are not validated. */
OCMO_API OCMO *ocmo_portf_set_cfs(int32_t settle_date, int32_t n, const int32_t *dates,
                                  const double *principal, const double *interest,
                                  const double *cashflow, const double *balance, double accrued,
                                  double price, const char *dealname, const char *trname);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_PORTFOLIO_H */
