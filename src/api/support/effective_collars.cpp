// The effective-collars search over the public interface (ocmo_cashflows, then ocmo_stats per
// tranche) and the copy of the deal file's collars.
#include "api/support/effective_collars.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_utility.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/support/run_validation.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"

namespace {

constexpr const char *kPrefix = "OCMO_DEAL_EFFECTIVE_COLLARS:";
constexpr const char *kMsgMethod = "OCMO_DEAL_EFFECTIVE_COLLARS: supports only COLLARS_BY_FLAT_WAL "
                                   "or COLLARS_USING_PRECALC as calc method";
constexpr const char *kMsgMemstore =
    "OCMO_DEAL_EFFECTIVE_COLLARS: currently need OCMOCFS_MEMSTORE to calc for all tranches";
constexpr const char *kMsgUnits = "OCMO_DEAL_EFFECTIVE_COLLARS: bad speed units";
constexpr const char *kMsgTooMany =
    "ocmo_deal_effective_collars: too many flat spots for collars search";
constexpr const char *kMsgSpeedFcn =
    "collars pool speed callback ocmo_deal_effective_collars is not supported yet";

// Fills both collars of a tranche without a flat spot, and also stands as the upper collar of a
// spot that is still flat at the top of the binary search.
constexpr double kNoFlatSpot = 9999999.0;
// Written by the precalculated copy for a tranche whose stored collars are in neither PSA nor the
// units asked for.
constexpr double kNoCollars = 8888888.0;
// Added to the speed in place of a WAL, so the value changes with every speed and two neighbouring
// runs cannot look equal: speeds 20 and 40 give 10020 and 10040.
constexpr double kRetiredMark = 10000.0;
constexpr int32_t kSpeedSlots = 1237; // speeds 1 to 1237 of the run's vector

// Ends the search when an error trap took the refusal and it came back.
struct collars_stop {};

[[noreturn]] void fail(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  throw collars_stop{};
}

// What the search runs with.
struct collars_search {
  OCMO *h;
  cmop deal;
  int32_t units;
  double tolerance;
  int32_t cfs_mode;
  const ocmo_collars_options *options;
  // One run yields the WALs of all tranches, so probes of other tranches at the same speed cost
  // nothing more. The key is the exact double; speeds that differ by rounding are run separately.
  std::map<double, std::vector<double>> wal_cache; // WALs by tranche number, by speed
  double step = 0.0, grid_end = 0.0, fine1 = 0.0, fine2 = 0.0, binary_top = 0.0;
};

int32_t first_tranche(const OCMO *h) { return h->ocmo_has_residual ? 0 : 1; }

bool equal_wal(const collars_search &s, double a, double b) {
  return b - s.tolerance < a && a < b + s.tolerance;
}

// Tranche kinds the search looks at; the deal keeps every group fully parsed, so the
// partial-parsing request is not needed.
bool eligible(const OCMO *h, int32_t t, double min_balance) {
  const int32_t kind = h->ocmo_tr_kind[t];
  return h->ocmo_tr_cur_bal[t] >= min_balance &&
         (kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 9);
}

// The tranche's WAL after the last run, marked so that it never counts as flat when the
// tranche retires in the first period or (with the option) is paid in one single period.
double marked_wal(collars_search &s, int32_t t, double speed) {
  OCMO *h = s.h;
  // The statistics of this one tranche are left in the handle, and the lines below read them from
  // there, so the call has to come first.
  ocmo_stats(h, t, 0.0, OCMOPY_YIELD, 0.0);
  double w = h->ocmot_wal;
  if (ocmo_tr_month2date(h, t, h->ocmot_last_prin_per) == h->ocmo_first_pay_date)
    return speed + kRetiredMark;
  if (s.options && s.options->copt_single_pmt_not_flat && h->ocmot_vprincipal) {
    int32_t paid = 0;
    for (int32_t p = 1; p <= h->ocmot_matures; ++p)
      if (h->ocmot_vprincipal[p] > 0.0) ++paid;
    if (paid == 1) w = speed + kRetiredMark;
  }
  return w;
}

// Runs the deal at a constant speed; the WALs of eligible tranches, else -1.0 (not eligible).
std::vector<double> run_at(collars_search &s, double speed, double min_balance) {
  std::vector<double> speeds(kSpeedSlots + 1, speed);
  ocmo_cashflows(s.h, 0, s.units, kSpeedSlots, speeds.data(), nullptr, nullptr, s.cfs_mode,
                 nullptr);
  std::vector<double> wal(static_cast<size_t>(s.h->ocmo_ntranches) + 1, -1.0);
  for (int32_t t = first_tranche(s.h); t <= s.h->ocmo_ntranches; ++t)
    if (eligible(s.h, t, min_balance)) wal[t] = marked_wal(s, t, speed);
  return wal;
}

double get_wal_collars(collars_search &s, double speed, int32_t t) {
  auto it = s.wal_cache.find(speed);
  // The balance floor sits a hair below the 0.01 of the coarse scan, so a tranche that passed
  // there also passes here. The scan's own runs are not put in this cache.
  if (it == s.wal_cache.end()) it = s.wal_cache.emplace(speed, run_at(s, speed, 0.01 - 1e-12)).first;
  return std::max(it->second[t], 0.0);
}

// Moves one end of a flat spot outwards in steps of `fine` while the WAL still equals the spot's,
// and keeps the last speed that matched. Passes are chained: the first covers one coarse step, the
// second one step of the first.
void collars_finer_search(collars_search &s, flat_spot &f, bool up, double window, double fine) {
  double b = up ? f.upper : f.lower;
  double x = up ? b + fine : b - fine;
  // The far edge of the window is left out, as the coarser pass already tried it. With PSA
  // defaults the first pass from 160 tries 165, 170 and 175 but not 180.
  const double limit = up ? b + window - 1e-5 : b - window + 1e-5;
  while (up ? x < limit : x > limit) {
    if (!equal_wal(s, get_wal_collars(s, x, f.trno), f.wal)) break;
    b = x;
    x = up ? x + fine : x - fine;
  }
  const bool whole_units = s.units == OCMOSPDT_PSA || s.units == OCMOSPDT_PPC;
  // Going up, the fine steps can jump over a whole speed. If 160.9 is flat and 161.2 is not, 161
  // is tried as well; without it the truncation of PSA upper collars would report 160. Downward
  // searches never enter, because there x lies below b.
  if (whole_units && std::floor(b) != std::floor(x) && b < x) {
    const double y = std::floor(x);
    if (equal_wal(s, get_wal_collars(s, y, f.trno), f.wal)) b = y;
  }
  (up ? f.upper : f.lower) = b;
}

// Finds the upper end of a spot that was still flat when the grid ran out. The top speed is tried
// first; if it is not flat, the range is halved on the assumption that the flat stretch ends once
// within it. With PSA defaults the range 1020 to 1600 takes 11 halvings to get under 0.3.
void collars_binary_search(collars_search &s, flat_spot &f) {
  const double top = s.binary_top;
  if (equal_wal(s, get_wal_collars(s, top, f.trno), f.wal)) {
    f.upper = kNoFlatSpot;
    return;
  }
  double lo = f.upper, hi = top, last = top;
  while (hi - lo >= s.fine2) {
    last = (hi + lo) / 2.0;
    if (equal_wal(s, get_wal_collars(s, last, f.trno), f.wal)) lo = last;
    else hi = last;
  }
  f.upper = last;
}

// Derives the grid and both refinement steps from the speed units. PSA defaults give step 20, grid
// end 1020, fine steps 5 and 0.3; CPR gives step 1, grid end 41, fine steps 0.25 and 0.05.
void set_up(collars_search &s, double speed_step) {
  double top = 0.0;
  switch (s.units) {
  case OCMOSPDT_SMM: top = 3.0, s.step = 0.1, s.binary_top = 80.0; break;
  case OCMOSPDT_CPR: top = 40.0, s.step = 1.0, s.binary_top = 80.0; break;
  case OCMOSPDT_PSA:
  case OCMOSPDT_PPC: top = 1000.0, s.step = 20.0, s.binary_top = 1600.0; break;
  default: fail(s.deal, kMsgUnits);
  }
  // The handle's maximum replaces only the top of the binary search; the coarse grid keeps its own
  // end.
  if (s.h->ocmo_collars_max_speed != 0.0) s.binary_top = s.h->ocmo_collars_max_speed;
  if (speed_step > 0.0) s.step = speed_step;
  // A caller's step is capped at a quarter of the range, so the grid keeps at least a few points:
  // a PSA step of 400 becomes 250.
  s.step = std::min(s.step, top / 4.0);
  s.grid_end = top + s.step;
  s.fine1 = s.step / 4.0;
  s.fine2 = s.units == OCMOSPDT_PSA ? 0.3 : s.step / 20.0;
  // The WAL comparison is strict on both sides, so with a tolerance of 0 not even identical WALs
  // would count as equal.
  if (s.tolerance == 0.0) s.tolerance = 1e-5;
}

struct scan_state {
  bool flat = false;
  // The starting `prev` of -1 keeps the first speed from matching, as there is no earlier run to
  // compare it with.
  double prev = -1.0, start = 0.0, wal = 0.0;
};

void add_or_fail(collars_search &s, std::vector<flat_spot> &spots, int32_t t, double wal,
                 double lower, double upper, int32_t open) {
  if (!add_flat_spot(spots, t, wal, lower, upper, open)) fail(s.deal, kMsgTooMany);
}

// Runs the deal once per grid speed and follows all eligible tranches side by side, each with its
// own scan state. A spot needs two neighbouring speeds with equal WALs.
void coarse_scan(collars_search &s, std::vector<flat_spot> &spots) {
  std::vector<scan_state> st(static_cast<size_t>(s.h->ocmo_ntranches) + 1);
  std::vector<double> wal;
  for (double x = 0.0; x <= s.grid_end; x += s.step) {
    wal = run_at(s, x, 0.01);
    for (int32_t t = first_tranche(s.h); t < static_cast<int32_t>(wal.size()); ++t) {
      if (wal[t] < 0.0) continue;
      scan_state &c = st[t];
      const bool same = equal_wal(s, wal[t], c.prev);
      // The spot begins at the speed before this one, with that speed's WAL. If 100 and 120 PSA
      // both give 5.2, it starts at 100 with WAL 5.2, which the refinement later compares against.
      if (!c.flat && same) c = {true, c.prev, std::max(x - s.step, 0.0), c.prev};
      else if (c.flat && !same) {
        // The spot ends at the last grid speed that still matched, one step back.
        add_or_fail(s, spots, t, c.wal, c.start, x - s.step, 0);
        c.flat = false;
      } else c.prev = wal[t];
    }
  }
  // Spots still flat after the last grid speed are stored as open, which sends their upper end to
  // the binary search instead of the stepwise one.
  for (int32_t t = first_tranche(s.h); t < static_cast<int32_t>(wal.size()); ++t)
    if (wal[t] >= 0.0 && st[t].flat) add_or_fail(s, spots, t, st[t].wal, st[t].start, s.grid_end, 1);
}

void refine(collars_search &s, std::vector<flat_spot> &spots) {
  // A lower end of 0 is left alone, since there is no slower speed to try. Each end takes its wide
  // pass before its narrow one, because the narrow window is only one wide-pass step.
  for (flat_spot &f : spots) if (f.lower != 0.0) collars_finer_search(s, f, false, s.step, s.fine1);
  for (flat_spot &f : spots) if (f.lower != 0.0) collars_finer_search(s, f, false, s.fine1, s.fine2);
  for (flat_spot &f : spots) if (!f.open) collars_finer_search(s, f, true, s.step, s.fine1);
  for (flat_spot &f : spots) if (!f.open) collars_finer_search(s, f, true, s.fine1, s.fine2);
  for (flat_spot &f : spots) if (f.open) collars_binary_search(s, f);
}

void new_collars(collars_search &s, double speed_step, std::vector<flat_spot> &spots) {
  set_up(s, speed_step);
  if (s.options && s.options->copt_pool_speed_fcn) fail(s.deal, kMsgSpeedFcn);
  coarse_scan(s, spots);
  refine(s, spots);
  // Runs after the refinement because it compares widths, which are final only now. A spot flat to
  // the top has the huge marker as its upper end and so beats the bounded ones.
  dedup_flat_spot(spots);
}

int32_t precalc(OCMO *h, cmop deal, int32_t units, double *lower, double *upper) {
  int32_t result = 0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno < first_tranche(h) || t->t_trno > h->ocmo_ntranches) continue;
    const int32_t alt = t->t_collar_speed_type;
    if (units == OCMOSPDT_PSA) lower[t->t_trno] = t->t_collars[0], upper[t->t_trno] = t->t_collars[1];
    else if (units == alt) lower[t->t_trno] = t->t_collars[2], upper[t->t_trno] = t->t_collars[3];
    else lower[t->t_trno] = upper[t->t_trno] = kNoCollars;
    // Returns 0 when the units asked for were usable, otherwise the speed type in which the second
    // pair of collars is stored. The last tranche in list order decides.
    result = units == OCMOSPDT_PSA || units == alt ? 0 : alt;
  }
  return result;
}

// The work of the entry point.
void search_or_copy(OCMO *ocmop, int calc_method, int speed_units, double speed_step,
                    double wal_tolerance, int cfs_mode, const ocmo_collars_options *options,
                    double *lower_collars, double *upper_collars, int32_t &result) {
  cmop deal = ocmop->ocmo_cmop;
  if (calc_method != COLLARS_BY_FLAT_WAL && calc_method != COLLARS_USING_PRECALC)
    fail(deal, kMsgMethod);
  if (cfs_mode != OCMOCFS_MEMSTORE) fail(deal, kMsgMemstore);
  cmoi_validate_cashflows_parameters(deal, cfs_mode, kPrefix);
  if (calc_method == COLLARS_USING_PRECALC) {
    result = precalc(ocmop, deal, speed_units, lower_collars, upper_collars);
    return;
  }
  collars_search s{ocmop, deal, speed_units, wal_tolerance, cfs_mode, options, {}};
  std::vector<flat_spot> spots;
  new_collars(s, speed_step, spots);
  // The caller's arrays are written only after the search has finished, so a refusal during it
  // leaves them as they were.
  for (int32_t t = first_tranche(ocmop); t <= ocmop->ocmo_ntranches; ++t)
    lower_collars[t] = upper_collars[t] = kNoFlatSpot;
  for (const flat_spot &f : spots) {
    lower_collars[f.trno] = f.lower;
    upper_collars[f.trno] = speed_units == OCMOSPDT_PSA ? std::trunc(f.upper) : f.upper;
  }
}

} // namespace

bool add_flat_spot(std::vector<flat_spot> &spots, int32_t trno, double wal, double lower,
                   double upper, int32_t open) {
  if (static_cast<int32_t>(spots.size()) >= kMaxFlatSpots) return false;
  auto at = std::find_if(spots.begin(), spots.end(),
                         [trno](const flat_spot &f) { return f.trno == trno; });
  // Inserting in front of the tranche's earlier spot keeps its spots next to each other, newest
  // first. The deduplication relies on this, as it compares neighbours only.
  spots.insert(at, flat_spot{trno, wal, lower, upper, open, 1});
  return true;
}

// Leaves one spot per tranche, the widest; on a tie the later entry stays. Passes repeat until
// nothing is removed: widths 60, 100, 40 become 100, 40 and then 100, whose `merged` count ends at
// 3.
void dedup_flat_spot(std::vector<flat_spot> &spots) {
  for (bool found = true; found;) {
    found = false;
    for (size_t i = 0; i + 1 < spots.size(); ++i) {
      if (spots[i].trno != spots[i + 1].trno) continue;
      const double w0 = spots[i].upper - spots[i].lower, w1 = spots[i + 1].upper - spots[i + 1].lower;
      const size_t keep = w0 > w1 ? i : i + 1;
      spots[keep].merged += 1;
      spots.erase(spots.begin() + static_cast<long>(keep == i ? i + 1 : i));
      found = true;
    }
  }
}

extern "C" int32_t ocmo_deal_effective_collars(OCMO *ocmop, int calc_method, int speed_units,
                                               double speed_step, double wal_tolerance,
                                               int cfs_mode, ocmo_collars_options *options,
                                               double *lower_collars, double *upper_collars) {
  int32_t result = 0;
  ocmo_entry_spec entry{"OCMO_DEAL_EFFECTIVE_COLLARS", "ocmo_deal_effective_collars",
                       ocmo_outsrc_rule::refused, -1, "OCMO_DEAL_EFFECTIVE_COLLARS"};
  ocmo_entry(ocmop, entry, [&] {
    // The stop exception is caught inside the body, so it crosses neither the entry shell nor the
    // C interface.
    try {
      search_or_copy(ocmop, calc_method, speed_units, speed_step, wal_tolerance, cfs_mode,
                     options, lower_collars, upper_collars, result);
    } catch (const collars_stop &) {
      result = 0;
    }
  }, [](ocmo_callback_fcn) {});
  return result;
}
