// The target solver: the bracket search and the root finder on the caller's own x and y (no
// runs), its refusals, the evaluation limit and the cache, then real solves on the plain fixture
// deal (the speed at which a tranche's average life reaches a target) with and without the
// caller's speed callback, and the caller's assumptions in place after every solve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/handle/plain_runs.h"
#include "api/ocmo_solver.h"
#include "api/ocmo_stats.h"

namespace {

// The caller's function of the tests: kind 1001 stores x, y kinds give `curve` of the stored x.
struct UserCurve {
  double x = 0.0;
  std::function<double(double)> curve;
  std::vector<double> evaluated; // the x of every y asked for
};
UserCurve *g_curve = nullptr;

double user_fcn(OCMOSOLVER *, double x, double y, int kind) {
  if (kind == OCMOSOLVER_X_USER) {
    g_curve->x = x;
    return 0.0;
  }
  if (kind != OCMOSOLVER_Y_USER) return y;
  g_curve->evaluated.push_back(g_curve->x);
  return g_curve->curve(g_curve->x);
}

OCMOSOLVER user_solver(OCMO *h, double xmin, double xmax, double target) {
  OCMOSOLVER s{};
  s.ocmosolver_ocmop = h;
  s.ocmosolver_xval_type = OCMOSOLVER_X_USER;
  s.ocmosolver_yval_type = OCMOSOLVER_Y_USER;
  s.ocmosolver_xmin = xmin;
  s.ocmosolver_xmax = xmax;
  s.ocmosolver_xtol = 1e-9;
  s.ocmosolver_target = target;
  s.ocmosolver_user_fcn = user_fcn;
  return s;
}

struct CurveScope {
  UserCurve curve;
  explicit CurveScope(std::function<double(double)> f) {
    curve.curve = std::move(f);
    g_curve = &curve;
  }
  ~CurveScope() { g_curve = nullptr; }
};

// Solves on the caller's own values: ends that straddle the target, a reversed range, a range
// whose ends lie on one side (the golden-section search finds the first sign change inside),
// and a target out of reach (no minimum of |y - target| inside: no value, no message).
TEST(TargetSolver, SolvesTheCallersOwnValues) {
  struct Case {
    const char *what;
    std::function<double(double)> f;
    double xmin, xmax, target, root;
  } cases[] = {
      {"straddling ends", [](double x) { return x * x; }, 0.0, 4.0, 2.0, std::sqrt(2.0)},
      {"reversed range", [](double x) { return x * x; }, 4.0, 0.0, 2.0, std::sqrt(2.0)},
      {"one-sided ends", [](double x) { return (x - 3) * (x - 3); }, 0.0, 10.0, 1.0, 2.0},
      {"out of reach", [](double x) { return x; }, 0.0, 10.0, 20.0, OCMOSOLVER_NO_VALUE},
  };
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CurveScope scope(c.f);
    OCMOSOLVER s = user_solver(d.h, c.xmin, c.xmax, c.target);
    const double x = ocmo_solver(&s);
    if (c.root == OCMOSOLVER_NO_VALUE)
      EXPECT_EQ(x, OCMOSOLVER_NO_VALUE);
    else
      EXPECT_NEAR(x, c.root, 1e-8);
    EXPECT_EQ(s.ocmosolver_errmsg, nullptr);
    EXPECT_EQ(d.h->ocmo_solverp, nullptr);
    // Every evaluation the solver counts asked the caller's function once: the cache served
    // the root finder's ends without a second call.
    EXPECT_EQ(static_cast<int>(scope.curve.evaluated.size()), s.ocmosolver_n_evals);
  }
}

// A straddling range is taken as it stands: the two ends are the first two evaluations, and
// neither is evaluated again.
TEST(TargetSolver, StraddlingEndsAreEvaluatedOnce) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  CurveScope scope([](double x) { return x * x; });
  OCMOSOLVER s = user_solver(d.h, 0.0, 4.0, 2.0);
  ocmo_solver(&s);
  const std::vector<double> &xs = scope.curve.evaluated;
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs[0], 0.0);
  EXPECT_EQ(xs[1], 4.0);
  for (size_t i = 2; i < xs.size(); ++i) {
    EXPECT_NE(xs[i], 0.0);
    EXPECT_NE(xs[i], 4.0);
  }
}

// With a limit of 3 at most four evaluations run; the next ones give no value and the solve
// fails without a message. Without the caller's function every y is no value: no bracket.
TEST(TargetSolver, EvaluationLimitAndMissingFunctionGiveNoValue) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  {
    CurveScope scope([](double x) { return (x - 3) * (x - 3); });
    OCMOSOLVER s = user_solver(d.h, 0.0, 10.0, 1.0);
    s.ocmosolver_max_n_evals = 3;
    EXPECT_EQ(ocmo_solver(&s), OCMOSOLVER_NO_VALUE);
    EXPECT_EQ(s.ocmosolver_n_evals, 4);
    EXPECT_EQ(scope.curve.evaluated.size(), 4u);
    EXPECT_EQ(s.ocmosolver_errmsg, nullptr);
  }
  OCMOSOLVER s = user_solver(d.h, 0.0, 10.0, 1.0);
  s.ocmosolver_user_fcn = nullptr;
  EXPECT_EQ(ocmo_solver(&s), OCMOSOLVER_NO_VALUE);
  EXPECT_EQ(s.ocmosolver_errmsg, nullptr);
}

// Refusals: no handle, an unknown x kind (a deal variable past the last one names the kind
// the caller gave), an unknown y kind. The handle's assumptions are the caller's afterwards.
TEST(TargetSolver, RefusesUnknownKindsWithTheirMessages) {
  OCMOSOLVER none{};
  EXPECT_EQ(ocmo_solver(&none), OCMOSOLVER_NO_VALUE);
  EXPECT_STREQ(none.ocmosolver_errmsg, "OCMO_SOLVER: null ocmosolver_ocmop");

  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_symvar_n, 10); // V0 to V9 at least
  const int past_last = OCMOSOLVER_X_SYMVAR + d.h->ocmo_symvar_n;
  struct Case {
    int xkind, ykind;
    std::string message;
  } cases[] = {
      {past_last, OCMOSOLVER_Y_USER,
       "OCMO_SOLVER: unknown ocmosolver_xval_type (" + std::to_string(past_last) + ")"},
      {1000, OCMOSOLVER_Y_USER, "OCMO_SOLVER: unknown ocmosolver_xval_type (1000)"},
      {OCMOSOLVER_X_CPR, 5007, "OCMO_SOLVER: unknown ocmosolver_yval_type (5007)"},
  };
  double speeds[2] = {0.0, 7.0};
  d.h->ocmo_cfassum.cfa_speed_type = OCMOSPDT_PSA;
  d.h->ocmo_cfassum.cfa_n_speeds = 1;
  d.h->ocmo_cfassum.cfa_vspeeds = speeds;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    OCMOSOLVER s{};
    s.ocmosolver_ocmop = d.h;
    s.ocmosolver_xval_type = c.xkind;
    s.ocmosolver_yval_type = c.ykind;
    s.ocmosolver_xmax = 10.0;
    EXPECT_EQ(ocmo_solver(&s), OCMOSOLVER_NO_VALUE);
    ASSERT_NE(s.ocmosolver_errmsg, nullptr);
    EXPECT_EQ(std::string(s.ocmosolver_errmsg).substr(0, c.message.size()), c.message);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_PSA);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_n_speeds, 1);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_vspeeds, speeds);
    EXPECT_EQ(d.h->ocmo_solverp, nullptr);
  }
}

// Deal variable k takes x in the handle's slot.
TEST(TargetSolver, ADealVariableTakesXInItsSlot) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  CurveScope scope([](double) { return 0.0; });
  OCMOSOLVER s = user_solver(d.h, 0.0, 10.0, 5.0);
  s.ocmosolver_xval_type = OCMOSOLVER_X_SYMVAR + 3;
  // y reads the slot the solver wrote: y = x solves to the target.
  g_curve->curve = [&](double) { return d.h->ocmo_symvar_vals[3]; };
  EXPECT_NEAR(ocmo_solver(&s), 5.0, 1e-8);
}

// The caller's assumptions before a real solve, and the average life of tranche 1 at a speed.
struct Assumptions {
  double speeds[2] = {0.0, 3.0};
  void install(OCMO *h) {
    h->ocmo_cfassum.cfa_speed_type = OCMOSPDT_PSA;
    h->ocmo_cfassum.cfa_n_speeds = 1;
    h->ocmo_cfassum.cfa_vspeeds = speeds;
  }
  void expect_in_place(const OCMO *h) const {
    EXPECT_EQ(h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_PSA);
    EXPECT_EQ(h->ocmo_cfassum.cfa_n_speeds, 1);
    EXPECT_EQ(h->ocmo_cfassum.cfa_vspeeds, speeds);
    EXPECT_EQ(speeds[1], 3.0);
  }
};

double wal_at_cpr(PlainRun &d, double cpr) {
  d.run(cpr);
  EXPECT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 0.0), 0) << d.last_error();
  return d.h->ocmot_wal;
}

OCMOSOLVER wal_solver(OCMO *h, double target) {
  OCMOSOLVER s{};
  s.ocmosolver_ocmop = h;
  s.ocmosolver_xval_type = OCMOSOLVER_X_CPR; // range 0 to 100, tolerance 0.005 by default
  s.ocmosolver_yval_type = OCMOSOLVER_Y_WAL;
  s.ocmosolver_ith_tranche = 1;
  s.ocmosolver_target = target;
  return s;
}

// The speed at which tranche 1's average life is that of a 10 CPR run is 10 CPR, within the
// default tolerance, and the caller's speeds are back afterwards.
TEST(TargetSolver, FindsTheSpeedOfATargetAverageLife) {
  PlainRun d;
  ASSERT_NE(d.h, nullptr);
  const double target = wal_at_cpr(d, 10.0);
  ASSERT_GT(target, 0.0);
  Assumptions caller;
  caller.install(d.h);
  OCMOSOLVER s = wal_solver(d.h, target);
  const double x = ocmo_solver(&s);
  EXPECT_EQ(s.ocmosolver_errmsg, nullptr) << s.ocmosolver_errmsg;
  EXPECT_NEAR(x, 10.0, 0.01);
  EXPECT_GT(s.ocmosolver_n_evals, 2);
  caller.expect_in_place(d.h);
}

// Price at the handle's yield and yield at the handle's price: tranche 1 (a 5 % coupon) priced
// at an 8 % yield stands below par and gains with speed, so the price or the yield of a 10 CPR
// run is met at 10 CPR.
TEST(TargetSolver, FindsTheSpeedOfATargetPriceOrYield) {
  PlainRun d;
  ASSERT_NE(d.h, nullptr);
  d.run(10.0);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 8.0), 0) << d.last_error();
  const double price = d.h->ocmot_price;
  ASSERT_LT(price, 100.0);
  struct Case {
    int ykind;
    double target;
  } cases[] = {{OCMOSOLVER_Y_PRICE, price}, {OCMOSOLVER_Y_YIELD, 8.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ykind);
    d.h->ocmot_yield = 8.0;
    d.h->ocmot_price = price;
    OCMOSOLVER s = wal_solver(d.h, c.target);
    s.ocmosolver_yval_type = c.ykind;
    EXPECT_NEAR(ocmo_solver(&s), 10.0, 0.01);
    EXPECT_EQ(s.ocmosolver_errmsg, nullptr) << s.ocmosolver_errmsg;
  }
}

int g_speed_calls = 0;
bool g_keep_own_vector = false;
void caller_speed_fcn(OCMO *h, void *, int32_t, int32_t, int32_t, double *vspeeds) {
  ++g_speed_calls;
  // The solver hands the caller its own assumptions during the call.
  EXPECT_EQ(h->ocmo_cfassum.cfa_prepay_fcn, caller_speed_fcn);
  if (g_keep_own_vector) {
    vspeeds[1] = 10.0;
    h->ocmo_solverp->ocmosolver_user_vect_set = 1;
  }
}

// With the caller's speed callback the solver stands in for it, calls it for every pool and
// keeps x in force; a callback that keeps its own vector makes every run the same (its own 10 PSA), so
// no target other than its average life can be bracketed. The caller's callback and speeds
// are back afterwards.
TEST(TargetSolver, StandsInForTheCallersSpeedCallback) {
  PlainRun d;
  ASSERT_NE(d.h, nullptr);
  const double target = wal_at_cpr(d, 10.0);
  const double slower = wal_at_cpr(d, 5.0);
  Assumptions caller;
  struct Case {
    bool keep;
    double target, root;
  } cases[] = {{false, target, 10.0}, {true, slower, OCMOSOLVER_NO_VALUE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keep);
    caller.speeds[1] = 3.0;
    caller.install(d.h);
    d.h->ocmo_cfassum.cfa_prepay_fcn = caller_speed_fcn;
    g_speed_calls = 0;
    g_keep_own_vector = c.keep;
    OCMOSOLVER s = wal_solver(d.h, c.target);
    const double x = ocmo_solver(&s);
    EXPECT_EQ(s.ocmosolver_errmsg, nullptr) << s.ocmosolver_errmsg;
    if (c.root == OCMOSOLVER_NO_VALUE)
      EXPECT_EQ(x, OCMOSOLVER_NO_VALUE);
    else
      EXPECT_NEAR(x, c.root, 0.01);
    EXPECT_GT(g_speed_calls, 0);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_prepay_fcn, caller_speed_fcn);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_PSA);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_vspeeds, caller.speeds);
  }
  g_keep_own_vector = false;
}

} // namespace
