/* The target solver: the input value x (a flat prepayment speed, default rate or loss severity, a
 * deal variable or a value of the caller's own) at which a result y of one tranche (average
 * life, price, yield, writedowns or a value of the caller's own) reaches a target. The solver
 * runs the deal's cash flows and statistics once per trial value, narrows the caller's range to
 * a bracket around the target and hands it to the root finder. The handle's cash-flow
 * assumptions are the caller's again after the solve. */
#ifndef OCMO_SOLVER_H
#define OCMO_SOLVER_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No value: an x or y that cannot be computed, and the result of a failed solve. */
#define OCMOSOLVER_NO_VALUE 9999999.0

/* Kinds of x (ocmosolver_xval_type). OCMOSOLVER_X_SYMVAR + k is the deal's symbol variable k
 * (ocmo_symvar_vals[k], k below ocmo_symvar_n). */
enum {
  OCMOSOLVER_X_USER = 1001,     /* applied by the caller's function */
  OCMOSOLVER_X_CPR = 1002,      /* flat prepayment speed, CPR */
  OCMOSOLVER_X_PSA = 1003,      /* flat prepayment speed, PSA */
  OCMOSOLVER_X_CDR = 1004,      /* flat default rate, CDR */
  OCMOSOLVER_X_SEVERITY = 1005, /* flat loss severity */
  OCMOSOLVER_X_SDR = 1006,      /* flat default rate, SDR */
  OCMOSOLVER_X_SYMVAR = 1007
};

/* Kinds of y (ocmosolver_yval_type). */
enum {
  OCMOSOLVER_Y_USER = 5001,            /* the caller's function alone; no run */
  OCMOSOLVER_Y_WAL = 5002,             /* average life of the tranche */
  OCMOSOLVER_Y_WRITEDOWN_ACCUM = 5003, /* accumulated writedown at its last cash-flow period */
  OCMOSOLVER_Y_PRICE = 5004,           /* price at the handle's yield (ocmot_yield) */
  OCMOSOLVER_Y_WRITEDOWN_TOTAL = 5005, /* sum of the period writedowns above 0 */
  OCMOSOLVER_Y_YIELD = 5006            /* yield at the handle's price (ocmot_price) */
};

/* The caller's function: applies x (kind 1001, y given as OCMOSOLVER_NO_VALUE; its result is
 * ignored) or turns the computed y into the y to solve for (kind = the y kind). */
typedef double (*ocmosolver_user_fcn_t)(struct OCMOSOLVER *solver, double x, double y, int kind);

typedef struct OCMOSOLVER {
  OCMO *ocmosolver_ocmop;        /* the deal handle */
  int ocmosolver_xval_type;      /* kind of x */
  double ocmosolver_xmin;        /* one end of the range (0.0: the kind's default) */
  double ocmosolver_xmax;        /* the other end (0.0: the kind's default) */
  double ocmosolver_xtol;        /* tolerance of x (0.0: the kind's default) */
  int ocmosolver_yval_type;      /* kind of y */
  int ocmosolver_ith_tranche;    /* the tranche of the statistics */
  double ocmosolver_target;      /* the value y is to reach */
  int ocmosolver_user_vect_set;  /* set by the caller's speed callback to keep its own vector */
  ocmosolver_user_fcn_t ocmosolver_user_fcn; /* or NULL */
  int ocmosolver_word;           /* not read or written by the solver */
  int ocmosolver_max_n_evals;    /* evaluation limit; 0 or less: none */
  int ocmosolver_n_evals;        /* out: evaluations made */
  char *ocmosolver_errmsg;       /* out: NULL, or the message of a failed solve */
} OCMOSOLVER;

/* Solves; returns x, or OCMOSOLVER_NO_VALUE (with ocmosolver_errmsg set when an error ended the
 * solve, NULL when the range holds no bracket or the root finder failed). */
OCMO_API double ocmo_solver(OCMOSOLVER *solver);

#ifdef __cplusplus
}
#endif

#endif
