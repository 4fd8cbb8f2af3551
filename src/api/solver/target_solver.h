// The steps of the target solver (ocmo_solver, api/ocmo_solver.h): applying a trial x to the
// handle's assumptions, one evaluation of y, the search of the caller's range for a bracket and
// the speed callback that stands in for the caller's during the runs.
#pragma once

#include <cstdint>

#include "api/ocmo_cfassum.h"
#include "api/ocmo_solver.h"

struct cmo;

// One solve in progress: the caller's record, the x kind (every deal variable as
// OCMOSOLVER_X_SYMVAR with its number apart), a two-point cache of evaluations, the x being
// evaluated, the caller's assumptions as they were (a) and as the solver set them up (b), and
// the working vector that carries a flat x.
struct ocmo_solve_ctx {
  OCMOSOLVER *rec = nullptr;
  cmo *deal = nullptr;
  int32_t kind = 0;
  int32_t symvar_k = 0;
  double x1 = OCMOSOLVER_NO_VALUE, y1 = OCMOSOLVER_NO_VALUE;
  double x2 = OCMOSOLVER_NO_VALUE, y2 = OCMOSOLVER_NO_VALUE;
  double cur_x = 0.0;
  cfassum a{};
  cfassum b{};
  double *work = nullptr;
  int32_t work_len = 0;
};

// Message texts.
extern const char OCMOSOLVER_MSG_NULL_HANDLE[]; // "OCMO_SOLVER: null ocmosolver_ocmop"
extern const char OCMOSOLVER_MSG_BAD_XKIND[];   // "... unknown ocmosolver_xval_type (%d)"
extern const char OCMOSOLVER_MSG_BAD_YKIND[];   // "... unknown ocmosolver_yval_type (%d)"

// Applies x to `cfa` by the record's x kind: the flat vectors' entry 1, the deal variable's slot
// of the handle, or the caller's function (kind 1001, inside the caller-callback bracket).
void ocmo_solver_set_xval(OCMOSOLVER *rec, cfassum *cfa, double x);

// One evaluation (an mbs__newton function on an ocmo_solve_ctx): y at x, from the cache when x
// is one of its two points, OCMOSOLVER_NO_VALUE once the evaluation limit is spent.
double ocmo_solver_xval_to_yval(void *ctx, double x);

// Narrows [*lo, *hi] (either order) to a bracket in which y - target changes sign, by a
// golden-section search on |y - target| that stops at the first sign change. Returns 0 with the
// bracket in ascending order and y at its ends, or 1 when the range holds none.
int32_t ocmo_solver_validate_range(ocmo_solve_ctx *ctx, double tol, double *lo, double *hi,
                                   double *ylo, double *yhi);

// The speed callback installed in place of the caller's during the runs of a flat-vector solve:
// calls the caller's with the caller's own assumptions, keeps what it changed there and puts
// the solver's vector and x back in place.
void ocmo_solver_speed_fcn(OCMO *handle, void *pool, int32_t arg, int32_t deal_month,
                           int32_t n_speeds, double *vspeeds);
