#include "analytics/stats/bracket_search.h"

namespace {

// The root sits at an end of the bracket whose other end meets the target too.
bool flat_at_end(void *ctx, mbs_newton_fcn f, const cm_search_bracket &br, double x,
                 double target) {
  if (x == br.lo) return f(ctx, br.hi) == target;
  if (x == br.hi) return f(ctx, br.lo) == target;
  return false;
}

} // namespace

double cm_bracket_search(void *ctx, mbs_newton_fcn f, double target,
                         std::span<const cm_search_bracket> brackets) {
  double x = MBS_NEWTON_FAIL;
  bool flat = false;
  for (const cm_search_bracket &br : brackets) {
    if (x != MBS_NEWTON_FAIL) break;
    x = mbs__newton(ctx, f, br.start, target, br.lo, br.hi, br.tol, br.eps);
    if (x != MBS_NEWTON_FAIL && flat_at_end(ctx, f, br, x, target)) flat = true;
  }
  return flat ? MBS_NEWTON_FAIL : x;
}
