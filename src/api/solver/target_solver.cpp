// The target solver: trial values of x go into the handle's assumptions, each evaluation runs
// the deal's cash flows and the tranche's statistics, the caller's range is narrowed to a
// bracket and the root finder solves inside it.
#include "api/solver/target_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "collateral/calculator/root_solver.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/record/deal_alloc.h"

const char OCMOSOLVER_MSG_NULL_HANDLE[] = "OCMO_SOLVER: null ocmosolver_ocmop";
const char OCMOSOLVER_MSG_BAD_XKIND[] = "OCMO_SOLVER: unknown ocmosolver_xval_type (%d)";
const char OCMOSOLVER_MSG_BAD_YKIND[] = "OCMO_SOLVER: unknown ocmosolver_yval_type (%d)";

namespace {

constexpr double kNoValue = OCMOSOLVER_NO_VALUE;
// The golden-section step of the bracket search.
constexpr double kGolden = 0.381966011;
// Default types of the flat default kinds: an annual rate in percent taken as a monthly rate
// (CDR), an annual rate divided by 1200 (SDR).
constexpr int32_t kDefaultCdr = 12;
constexpr int32_t kDefaultSdr = 17;

// The range and tolerance a flat kind searches when the caller gives 0.0.
struct kind_defaults {
  double xmin, xmax, xtol;
};

kind_defaults defaults_of(int32_t kind) {
  switch (kind) {
  case OCMOSOLVER_X_PSA: return {0.0, 50000.0, 0.5};
  case OCMOSOLVER_X_SEVERITY: return {0.0, 100.0, 0.05};
  default: return {0.0, 100.0, 0.005};
  }
}

bool flat_kind(int32_t kind) { return kind >= OCMOSOLVER_X_CPR && kind <= OCMOSOLVER_X_SDR; }
bool speed_kind(int32_t kind) { return kind == OCMOSOLVER_X_CPR || kind == OCMOSOLVER_X_PSA; }
bool default_kind(int32_t kind) { return kind == OCMOSOLVER_X_CDR || kind == OCMOSOLVER_X_SDR; }

OCMO *handle_of(const OCMOSOLVER *rec) { return rec->ocmosolver_ocmop; }

void unknown_xkind(cmop deal, int32_t given) { cm_errdief(deal, 0, OCMOSOLVER_MSG_BAD_XKIND, given); }

// The x kind of a record, with every deal variable as OCMOSOLVER_X_SYMVAR and its number in *k.
int32_t kind_of(const OCMOSOLVER *rec, int32_t *k) {
  const int32_t kind = rec->ocmosolver_xval_type;
  if (kind < OCMOSOLVER_X_SYMVAR) return kind;
  *k = kind - OCMOSOLVER_X_SYMVAR;
  return OCMOSOLVER_X_SYMVAR;
}

// The vector a flat kind replaces, and its count, in `cfa`.
double *&flat_vector(cfassum &cfa, int32_t kind) {
  if (speed_kind(kind)) return cfa.cfa_vspeeds;
  if (default_kind(kind)) return cfa.cfa_loss_vdefaults;
  return cfa.cfa_loss_vseverity;
}

int32_t &flat_count(cfassum &cfa, int32_t kind) {
  if (speed_kind(kind)) return cfa.cfa_n_speeds;
  if (default_kind(kind)) return cfa.cfa_loss_n_defaults;
  return cfa.cfa_loss_n_severity;
}

// Makes the working vector hold at least `len` entries, keeping its contents.
void ensure_work(ocmo_solve_ctx &c, int32_t len) {
  if (len <= c.work_len) return;
  double *grown = cmo_alloc_vector<double>(c.deal, len);
  if (!grown) throw std::bad_alloc();
  if (c.work) std::memcpy(grown, c.work, sizeof(double) * static_cast<size_t>(c.work_len));
  cmo_release(c.deal, c.work);
  c.work = grown;
  c.work_len = len;
}

// The set-up of a flat kind: the working vector, the kind's types and counts, the defaults of
// the range and the speed callback in place of the caller's.
void set_up_flat_kind(ocmo_solve_ctx &c, double &xmin, double &xmax, double &xtol) {
  OCMO *h = handle_of(c.rec);
  cfassum &cfa = h->ocmo_cfassum;
  ensure_work(c, std::max(flat_count(cfa, c.kind) + 1, 2));
  c.work[0] = c.work[1] = 0.0;
  flat_vector(cfa, c.kind) = c.work;
  flat_count(cfa, c.kind) = 1;
  if (speed_kind(c.kind)) cfa.cfa_speed_type = c.kind == OCMOSOLVER_X_CPR ? OCMOSPDT_CPR : OCMOSPDT_PSA;
  if (default_kind(c.kind)) {
    cfa.cfa_loss_type = c.kind == OCMOSOLVER_X_CDR ? kDefaultCdr : kDefaultSdr;
    cfa.cfa_loss_vdeftypes = nullptr;
  }
  if (!speed_kind(c.kind)) h->ocmo_select_ocmot_vect_default = 1;
  const kind_defaults d = defaults_of(c.kind);
  if (xmin == 0.0) xmin = d.xmin;
  if (xmax == 0.0) xmax = d.xmax;
  if (xtol == 0.0) xtol = d.xtol;
  if (cfa.cfa_prepay_fcn) {
    cfa.cfa_prepay_fcn = ocmo_solver_speed_fcn;
    cfa.cfa_prepay_userp = &c;
  }
}

// False when the kind is unknown (the error was raised and taken by a trap).
bool set_up_kind(ocmo_solve_ctx &c, double &xmin, double &xmax, double &xtol) {
  c.kind = kind_of(c.rec, &c.symvar_k);
  if (flat_kind(c.kind)) {
    set_up_flat_kind(c, xmin, xmax, xtol);
    return true;
  }
  const bool known = c.kind == OCMOSOLVER_X_USER ||
                     (c.kind == OCMOSOLVER_X_SYMVAR && c.symvar_k < handle_of(c.rec)->ocmo_symvar_n);
  if (!known) unknown_xkind(c.deal, c.rec->ocmosolver_xval_type);
  return known;
}

// The caller's function through the caller-callback bracket.
double call_user_fcn(cmop deal, OCMOSOLVER *rec, double x, double y, int kind) {
  double result = y;
  cm_call_user_callback(deal, [&] { result = rec->ocmosolver_user_fcn(rec, x, y, kind); });
  return result;
}

// The figure of the y kind after the run and the statistics of the tranche.
double statistics_value(OCMO *h, int32_t ykind, int32_t trno) {
  switch (ykind) {
  case OCMOSOLVER_Y_WAL:
    ocmo_stats(h, trno, 0.0, OCMOPY_YIELD, 0.0);
    return h->ocmot_wal;
  case OCMOSOLVER_Y_WRITEDOWN_ACCUM:
    ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0);
    return h->ocmot_vwritedownaccum ? h->ocmot_vwritedownaccum[h->ocmot_matures] : kNoValue;
  case OCMOSOLVER_Y_PRICE:
    ocmo_stats(h, trno, 0.0, OCMOPY_YIELD, h->ocmot_yield);
    return h->ocmot_price;
  case OCMOSOLVER_Y_WRITEDOWN_TOTAL: {
    ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0);
    if (!h->ocmot_vwritedown) return kNoValue;
    double total = 0.0;
    for (int32_t p = 1; p <= h->ocmot_matures; ++p)
      if (h->ocmot_vwritedown[p] > 0.0) total += h->ocmot_vwritedown[p];
    return total;
  }
  default: // OCMOSOLVER_Y_YIELD: the price the handle holds is a percentage price
    ocmo_stats(h, trno, 0.0, OCMOPY_PRICE, h->ocmot_price);
    return h->ocmot_yield;
  }
}

// The run of the deal for one evaluation, for every tranche, on the handle's scenario.
void run_cash_flows(OCMO *h) {
  const cfassum &cfa = h->ocmo_cfassum;
  const int32_t scenario = h->ocmo_ith_scenario;
  ocmo_cashflows(h, 0, cfa.cfa_speed_type, cfa.cfa_n_speeds, cfa.cfa_vspeeds, cfa.cfa_prepay_fcn,
                 cfa.cfa_index_fcn, OCMOCFS_MEMSTORE, nullptr);
  h->ocmo_ith_scenario = scenario;
}

double y_of(ocmo_solve_ctx &c, double x) {
  OCMOSOLVER *rec = c.rec;
  OCMO *h = handle_of(rec);
  const int32_t ykind = rec->ocmosolver_yval_type;
  double y = kNoValue;
  if (ykind < OCMOSOLVER_Y_USER || ykind > OCMOSOLVER_Y_YIELD)
    cm_errdief(c.deal, 0, OCMOSOLVER_MSG_BAD_YKIND, ykind);
  if (ykind != OCMOSOLVER_Y_USER) {
    run_cash_flows(h);
    y = statistics_value(h, ykind, rec->ocmosolver_ith_tranche);
  }
  if (rec->ocmosolver_user_fcn) y = call_user_fcn(c.deal, rec, x, y, ykind);
  return y;
}

// The bracket search with f(x) = y(x) - target; see ocmo_solver_validate_range.
struct bracket_search {
  ocmo_solve_ctx &c;
  double target;
  double f(double x) { return ocmo_solver_xval_to_yval(&c, x) - target; }
};

// True when f changes sign between two values; a product that is not a number is none.
bool sign_change(double fa, double fb) { return fa * fb <= 0.0; }

int32_t found(double a, double b, double fa, double fb, double target, double *lo, double *hi,
              double *ylo, double *yhi) {
  if (b < a) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  *lo = a;
  *hi = b;
  *ylo = fa + target;
  *yhi = fb + target;
  return 0;
}

// The solve between the set-up and the leaving: the bracket, then the root finder.
double solve(ocmo_solve_ctx &c, double xmin, double xmax, double xtol) {
  double ylo = kNoValue, yhi = kNoValue;
  if (ocmo_solver_validate_range(&c, xtol, &xmin, &xmax, &ylo, &yhi) != 0) return kNoValue;
  c.x1 = xmin;
  c.y1 = ylo;
  c.x2 = xmax;
  c.y2 = yhi;
  return mbs__newton(&c, ocmo_solver_xval_to_yval, 0.0, c.rec->ocmosolver_target, xmin, xmax,
                     xtol, 0.0);
}

// What every way out of a solve puts back: no solve under way, the working vector gone, the
// caller's assumptions (with what the caller's speed callback changed in them) in place.
struct solve_scope {
  ocmo_solve_ctx &c;
  ~solve_scope() {
    OCMO *h = handle_of(c.rec);
    h->ocmo_solverp = nullptr;
    cmo_release(c.deal, c.work);
    c.work_len = 0;
    h->ocmo_cfassum = c.a;
  }
};

} // namespace

void ocmo_solver_set_xval(OCMOSOLVER *rec, cfassum *cfa, double x) {
  OCMO *h = handle_of(rec);
  cmop deal = h->ocmo_cmop;
  int32_t k = 0;
  switch (kind_of(rec, &k)) {
  case OCMOSOLVER_X_USER:
    if (rec->ocmosolver_user_fcn) call_user_fcn(deal, rec, x, kNoValue, OCMOSOLVER_X_USER);
    return;
  case OCMOSOLVER_X_CPR:
  case OCMOSOLVER_X_PSA: cfa->cfa_vspeeds[1] = x; return;
  case OCMOSOLVER_X_CDR:
  case OCMOSOLVER_X_SDR: cfa->cfa_loss_vdefaults[1] = x; return;
  case OCMOSOLVER_X_SEVERITY: cfa->cfa_loss_vseverity[1] = x; return;
  case OCMOSOLVER_X_SYMVAR:
    if (k < h->ocmo_symvar_n) {
      h->ocmo_symvar_vals[k] = x;
      return;
    }
    break;
  default: break;
  }
  unknown_xkind(deal, rec->ocmosolver_xval_type);
}

double ocmo_solver_xval_to_yval(void *ctx, double x) {
  ocmo_solve_ctx &c = *static_cast<ocmo_solve_ctx *>(ctx);
  OCMOSOLVER *rec = c.rec;
  OCMO *h = handle_of(rec);
  c.cur_x = x;
  if (x == c.x1) return c.y1;
  if (x == c.x2) return c.y2;
  if (rec->ocmosolver_max_n_evals > 0 && rec->ocmosolver_n_evals > rec->ocmosolver_max_n_evals)
    return kNoValue;
  ++rec->ocmosolver_n_evals;
  // The speed callback swaps the caller's assumptions in during a run: start from the solver's.
  if (h->ocmo_cfassum.cfa_prepay_fcn) h->ocmo_cfassum = c.b;
  ocmo_solver_set_xval(rec, &h->ocmo_cfassum, x);
  return y_of(c, x);
}

int32_t ocmo_solver_validate_range(ocmo_solve_ctx *ctx, double tol, double *lo, double *hi,
                                   double *ylo, double *yhi) {
  ocmo_solve_ctx &c = *ctx;
  c.x1 = c.y1 = c.x2 = c.y2 = kNoValue;
  bracket_search s{c, c.rec->ocmosolver_target};
  double a = std::min(*lo, *hi), b = std::max(*lo, *hi);
  const double fa = s.f(a), fb = s.f(b);
  if (sign_change(fa, fb)) return found(a, b, fa, fb, s.target, lo, hi, ylo, yhi);
  double cx = a + (b - a) * kGolden;
  double fc = s.f(cx);
  if (sign_change(fa, fc)) return found(a, cx, fa, fc, s.target, lo, hi, ylo, yhi);
  // |f| has no minimum inside the range: the target is out of reach.
  if (std::fabs(fc) > std::fabs(fa) || std::fabs(fc) > std::fabs(fb)) return 1;
  const double stop_width = (b - a) / 10.0 + tol;
  while (b - a > stop_width) {
    const double d = cx - a < b - cx ? b - (b - a) * kGolden : a + (b - a) * kGolden;
    const double fd = s.f(d);
    if (sign_change(fd, fc)) return found(cx, d, fc, fd, s.target, lo, hi, ylo, yhi);
    if (std::fabs(fd) < std::fabs(fc)) {
      (cx > d ? b : a) = cx;
      cx = d;
      fc = fd;
    } else {
      (d > cx ? b : a) = d;
    }
  }
  return 1;
}

void ocmo_solver_speed_fcn(OCMO *handle, void *pool, int32_t arg, int32_t deal_month, int32_t,
                           double *) {
  ocmo_solve_ctx &c = *static_cast<ocmo_solve_ctx *>(handle->ocmo_cfassum.cfa_prepay_userp);
  OCMOSOLVER *rec = c.rec;
  cfassum &cfa = handle->ocmo_cfassum;
  cfa = c.a;
  rec->ocmosolver_user_vect_set = 0;
  c.a.cfa_prepay_fcn(handle, pool, arg, deal_month, c.a.cfa_n_speeds, c.a.cfa_vspeeds);
  c.a = cfa; // what the caller's callback changed stays through the solve and after it
  const bool kept = rec->ocmosolver_user_vect_set != 0;
  int32_t &count = flat_count(cfa, c.kind);
  if (kept) {
    // The callback's own vector for this call, copied into the solver's (grown when the
    // callback lengthened it, so that the copy stays inside the vector).
    ensure_work(c, count + 1);
    std::memcpy(c.work, flat_vector(cfa, c.kind), sizeof(double) * static_cast<size_t>(count + 1));
  } else {
    count = flat_count(c.b, c.kind);
    if (speed_kind(c.kind)) cfa.cfa_speed_type = c.b.cfa_speed_type;
    if (default_kind(c.kind)) {
      cfa.cfa_loss_type = c.b.cfa_loss_type;
      cfa.cfa_loss_vdeftypes = c.b.cfa_loss_vdeftypes;
    }
  }
  flat_vector(cfa, c.kind) = c.work;
  flat_vector(c.b, c.kind) = c.work;
  if (!kept) ocmo_solver_set_xval(rec, &cfa, c.cur_x);
  rec->ocmosolver_user_vect_set = 0;
  cfa.cfa_prepay_fcn = c.b.cfa_prepay_fcn;
  cfa.cfa_prepay_userp = c.b.cfa_prepay_userp;
}

extern "C" OCMO_API double ocmo_solver(OCMOSOLVER *rec) {
  return ocmo_c_boundary(kNoValue, [&]() -> double {
    if (!rec) return kNoValue;
    rec->ocmosolver_errmsg = nullptr;
    OCMO *h = rec->ocmosolver_ocmop;
    if (!h || !h->ocmo_cmop) {
      rec->ocmosolver_errmsg = const_cast<char *>(OCMOSOLVER_MSG_NULL_HANDLE);
      return kNoValue;
    }
    ocmo_solve_ctx c;
    c.rec = rec;
    c.deal = h->ocmo_cmop;
    c.a = h->ocmo_cfassum;
    rec->ocmosolver_n_evals = 0;
    h->ocmo_solverp = rec;
    double result = kNoValue;
    bool failed = false;
    cmoerrp e = cm_thread_get_cmoerrp(c.deal);
    const solve_scope scope{c};
    const int value = cm_run_in_frame(e, [&] {
      try {
        double xmin = rec->ocmosolver_xmin, xmax = rec->ocmosolver_xmax;
        double xtol = rec->ocmosolver_xtol;
        failed = !set_up_kind(c, xmin, xmax, xtol);
        if (failed) return;
        c.b = h->ocmo_cfassum;
        result = solve(c, xmin, xmax, xtol);
      } catch (...) {
        ocmo_entry_raise_escaped(c.deal);
      }
    });
    if (value == 0 && !failed) return result;
    rec->ocmosolver_errmsg = e->msgbuf;
    return kNoValue;
  });
}
