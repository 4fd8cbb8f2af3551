// Accumulation of components into the portfolio's cash-flow set, and their re-weighting.
#include "api/portfolio/portfolio_accum.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "api/ocmo_dates.h"
#include "api/portfolio/dummy_handle.h"
#include "api/portfolio/portfolio_entry.h"
#include "api/portfolio/portfolio_memory.h"
#include "util/deal_daycount.h"

namespace {

enum : int32_t {
  KIND_PRINCIPAL = 0,
  KIND_INTEREST = 1,
  KIND_CASHFLOW = 2,
  KIND_BALANCE = 3,
  KIND_PY_BASIS_BAL = 45,
};

// Kinds that describe a state at a date rather than an amount paid in a period.
constexpr std::array<int32_t, 29> kLevelKinds = {3,  8,  9,  13, 18, 26,  29,  31,  34,  35,
                                                 40, 41, 47, 48, 49, 58,  72,  79,  80,  94,
                                                 96, 115, 116, 117, 118, 119, 120, 127, 139};
// The level kinds whose last value persists after a component's last payment.
constexpr std::array<int32_t, 11> kAccumulatedKinds = {18, 13, 26, 35, 29, 40, 41, 58, 72, 94, 139};

constexpr int32_t OCMO_MAGIC = 13579;
constexpr double kUnsetPrice = 9999999.0;

// Flag tables built once from the kind lists, so the loops over all kinds test membership by
// index. Each balance kind here is also a level kind; the balance flag only decides whether its
// carried value is added.
struct KindClass {
  std::array<bool, OCMO_N_TRANCHE_VECTORS> level{};
  std::array<bool, OCMO_N_TRANCHE_VECTORS> balance{};
  KindClass() {
    for (int32_t k : kLevelKinds) level[k] = true;
    for (int32_t k : {int32_t{KIND_BALANCE}, 8, 9, 31}) balance[k] = true;
  }
};
const KindClass kKinds;

// The source of one accumulation: its period count, vectors and payment dates.
struct Source {
  int32_t mode;
  const void *ptr;
  int32_t n = 0;
  std::array<const double *, OCMO_N_TRANCHE_VECTORS> v{};
};

Source handle_source(const OCMO *h) {
  Source s{PORTF_SOURCE_HANDLE, h};
  s.n = h->ocmot_matures;
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS; ++k) s.v[k] = h->ocmot_vkind[k];
  // The substitute basis balance is also copied by save_handle, so a later replay from the saved
  // set works from the same figures as the handle did.
  if (!s.v[KIND_PY_BASIS_BAL]) s.v[KIND_PY_BASIS_BAL] = s.v[KIND_BALANCE];
  return s;
}

Source saved_source(const PORTF_CFS *cfs) {
  Source s{PORTF_SOURCE_SAVED, cfs};
  s.n = cfs->pfcfs_nper;
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS; ++k) s.v[k] = cfs->pfcfs_vect[k];
  return s;
}

int32_t listed_date(int32_t n, const int32_t *dates, int32_t k) {
  if (k > n) return 99999999;
  if (k < 0) return 0;
  return dates[k];
}

// The internal deal's tranche 1 pays on the portfolio calendar.
constexpr int32_t kCalendarTranche = 1;

int32_t calendar_date(PORTFOLIO *portf, int32_t p) {
  return ocmo_tr_month2date(portf->portf_bodyp->portf_internal_ocmop, kCalendarTranche, p);
}

// The portfolio calendar's date of period p, computed the first time a period beyond the filled
// ones is reached.
int32_t portfolio_date(PORTFOLIO *portf, int32_t p) {
  PORTF_CFS &cfs = portf->portf_bodyp->portf_cfs;
  // A zero date marks a period not yet filled. Periods past pfcfs_nper are looked up again even
  // when a date stands there, so a leftover date is not relied on.
  if (p > cfs.pfcfs_nper || !cfs.pfcfs_vdates[p]) cfs.pfcfs_vdates[p] = calendar_date(portf, p);
  return cfs.pfcfs_vdates[p];
}

// Gives the component a saved set for n periods (reusing an earlier one when it is big enough)
// and fills it from the handle.
PORTF_CFS *save_handle(PORTFOLIO_COMPONENT *c, const OCMO *h, const Source &s) {
  // pfcfs_nper stands for the capacity here, though it records the last fill: a set made for 360
  // periods and refilled with 120 counts as 120, and a request for 200 then allocates a new one.
  if (c->portfc_cfsp && c->portfc_cfsp->pfcfs_nper < s.n) {
    portf_free_cfs_vectors(*c->portfc_cfsp);
    std::free(c->portfc_cfsp);
    c->portfc_cfsp = nullptr;
  }
  if (!c->portfc_cfsp) {
    c->portfc_cfsp = portf_new<PORTF_CFS>();
    portf_alloc_cfs(*c->portfc_cfsp, s.n, false);
  }
  PORTF_CFS &saved = *c->portfc_cfsp;
  // Clearing comes first because it also resets the period count and the totals that are set next;
  // kinds the handle lacks then stay zero.
  portf_zero_cfs(saved, s.n);
  saved.pfcfs_nper = s.n;
  saved.pfcfs_accrued = h->ocmot_accrued;
  saved.pfcfs_price = h->ocmot_price;
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS; ++k)
    if (s.v[k]) std::memcpy(saved.pfcfs_vect[k], s.v[k], (s.n + 1) * sizeof(double));
  saved.pfcfs_vdates[0] = static_cast<int32_t>(h->ocmo_settle_date);
  return &saved;
}

void add_totals(PORTF_CFS &p, double accrued, double price, double w) {
  p.pfcfs_accrued += w * accrued;
  if (price != kUnsetPrice) p.pfcfs_price += w * price;
}

} // namespace

// A saved set and a dummy handle list their dates, and a period beyond the list yields 99999999,
// later than any real date. A deal's handle has the date computed for its current tranche.
int32_t portf_cf_payment_date(int32_t mode, const void *source, int32_t k) {
  if (mode == PORTF_SOURCE_SAVED) {
    const auto *cfs = static_cast<const PORTF_CFS *>(source);
    return listed_date(cfs->pfcfs_nper, cfs->pfcfs_vdates, k);
  }
  auto *h = static_cast<OCMO *>(const_cast<void *>(source));
  if (h->ocmo_magic == OCMO_PORTF_DUMMY_MAGIC) return listed_date(h->ocmot_matures, h->ocmot_vpaydates, k);
  return ocmo_tr_month2date(h, h->ocmot_trancheno, k);
}

// Walks two calendars at once: k steps through the source's payments and p through the portfolio's
// periods. Since p only moves forward, the payment dates must not decrease. A payment lands in the
// first portfolio period dated on or after it: with portfolio dates 20240125 and 20240225, a
// payment on 20240215 goes to period 2. Values are added to what is already there, so a call with
// a weight difference shifts an earlier contribution.
void portf_accum_component_cfs(PORTFOLIO *portf, PORTFOLIO_COMPONENT *c, int32_t mode,
                               const void *source, double w) {
  PORTF_CFS &P = portf->portf_bodyp->portf_cfs;
  const bool carry_balances = portf->portf_no_balance_carry == 0;
  portf->portf_stats_done = 0;
  std::array<double, OCMO_N_TRANCHE_VECTORS> carry{};
  Source s = mode == PORTF_SOURCE_SAVED ? saved_source(static_cast<const PORTF_CFS *>(source))
                                        : handle_source(static_cast<const OCMO *>(source));
  PORTF_CFS *saving = nullptr;
  if (mode == PORTF_SOURCE_HANDLE) {
    const auto *h = static_cast<const OCMO *>(source);
    if (portf->portf_bodyp->portf_portfmisc.portfmisc_save_component_cfs)
      saving = save_handle(c, h, s);
    add_totals(P, h->ocmot_accrued, h->ocmot_price, w);
  } else {
    const auto *cfs = static_cast<const PORTF_CFS *>(source);
    add_totals(P, cfs->pfcfs_accrued, cfs->pfcfs_price, w);
  }
  const int32_t old_nper = P.pfcfs_nper;
  std::array<double, kAccumulatedKinds.size()> old_tail{};
  // Taken before anything is added, since the tail step at the end needs the portfolio's last
  // values without this source.
  for (size_t i = 0; i < kAccumulatedKinds.size(); ++i)
    old_tail[i] = P.pfcfs_vect[kAccumulatedKinds[i]][old_nper];
  // A level value stands in every portfolio period until the source's next payment replaces it;
  // balances only while the caller carries them.
  auto add_carry = [&](int32_t p) {
    for (int32_t k : kLevelKinds)
      if (s.v[k] && (carry_balances || !kKinds.balance[k])) P.pfcfs_vect[k][p] += carry[k];
  };
  for (int32_t k : kLevelKinds)
    if (s.v[k]) carry[k] = s.v[k][0] * w;
  add_carry(0);
  P.pfcfs_vdates[0] = portf->portf_bodyp->portf_portfmisc.portfmisc_settle_date;
  P.pfcfs_vdates[1] = calendar_date(portf, 1);
  int32_t p = 1;
  int32_t D = P.pfcfs_vdates[1];
  for (int32_t k = 1; k <= s.n; ++k) {
    const int32_t d = portf_cf_payment_date(mode, source, k);
    if (saving) saving->pfcfs_vdates[k] = d;
    // Level values are written to a period when the walk leaves it, so when two payments share a
    // period their amounts add up but only the later level counts. The bound keeps p inside the
    // vectors, whose last index is PORTF_MAX_PERIODS.
    while (D < d && p < PORTF_MAX_PERIODS) {
      add_carry(p);
      D = portfolio_date(portf, ++p);
    }
    for (int32_t kind = 0; kind < OCMO_N_TRANCHE_VECTORS; ++kind) {
      if (!s.v[kind]) continue;
      if (kKinds.level[kind])
        carry[kind] = s.v[kind][k] * w;
      else
        P.pfcfs_vect[kind][p] += s.v[kind][k] * w;
    }
    // Reinvestment of the period's cash flow from its payment date to the portfolio date; a
    // source without a cash-flow vector earns nothing.
    if (portf->portf_n_reinv_rates && s.v[KIND_CASHFLOW]) {
      const int32_t days = cm_daycount(nullptr, nullptr, 0, D, d);
      // Rates are read from index 1, and the last one holds for all later periods. Dividing an
      // annual percentage by 1200 gives a monthly fraction: 6.0 becomes 0.005.
      const double r =
          portf->portf_vreinv_rates[std::min(p, portf->portf_n_reinv_rates)] / 1200.0;
      // With a cash flow of 1000, weight 1, r = 0.005 and 15 days, the income is 1000 * 0.005 * 15
      // / 30 = 2.5.
      const double income = s.v[KIND_CASHFLOW][k] * w * r * days / 30.0;
      P.pfcfs_vreinv[p] += income;
      P.pfcfs_vect[KIND_CASHFLOW][p] += income;
    }
  }
  // The loop writes levels only on leaving a period, so the last period reached gets them here.
  add_carry(p);
  c->portfc_last_period = p;
  if (c->portfc_weight == 0.0) return;
  // The source ends before the portfolio does, so the final values of its accumulated kinds go on
  // through the remaining periods. With p = 120 and a portfolio of 360 periods, they are added to
  // 121 through 360.
  if (p < P.pfcfs_nper) {
    std::array<double, kAccumulatedKinds.size()> tail{};
    bool any = false;
    for (size_t i = 0; i < kAccumulatedKinds.size(); ++i) {
      const double *v = s.v[kAccumulatedKinds[i]];
      tail[i] = v ? v[s.n] * w : 0.0;
      any = any || tail[i] != 0.0;
    }
    if (any)
      for (int32_t q = p + 1; q <= P.pfcfs_nper; ++q)
        for (size_t i = 0; i < kAccumulatedKinds.size(); ++i)
          if (s.v[kAccumulatedKinds[i]]) P.pfcfs_vect[kAccumulatedKinds[i]][q] += tail[i];
  } else if (p > P.pfcfs_nper) {
    // The source outlasts the portfolio, so here it is the earlier components' final values that
    // are extended, from old_nper + 1 to p.
    if (std::any_of(old_tail.begin(), old_tail.end(), [](double x) { return x != 0.0; }))
      for (int32_t q = old_nper + 1; q <= p; ++q)
        for (size_t i = 0; i < kAccumulatedKinds.size(); ++i)
          P.pfcfs_vect[kAccumulatedKinds[i]][q] += old_tail[i];
    P.pfcfs_nper = p;
  }
}

namespace {

// Stores the reason the handle cannot be added in the portfolio; true when it is refused.
bool refuse_handle(PORTFOLIO *portf, OCMO *h) {
  if (!h || (h->ocmo_magic != OCMO_MAGIC && h->ocmo_magic != OCMO_PORTF_DUMMY_MAGIC)) {
    portf->portf_errmsg = portf_strdup("OCMO_PORTF_ACCUM: Invalid OCMO structure passed");
    return true;
  }
  if (h->ocmo_run_stage < 5) {
    portf->portf_errmsg = portf_message(
        "OCMO_PORTF_ACCUM: Must call ocmo_stats() on %s prior to accumulating cashflows to "
        "portfolio",
        h->ocmo_dealname ? h->ocmo_dealname : "");
    return true;
  }
  const long settle = portf->portf_bodyp->portf_portfmisc.portfmisc_settle_date;
  if (h->ocmo_settle_date < settle) {
    portf->portf_errmsg = portf_message("OCMO_PORT_ACCUM: Deal settle date (%ld) must not be "
                                        "earlier than the portfolio settle date (%ld)",
                                        h->ocmo_settle_date, settle);
    return true;
  }
  // Comparing the last payment with the calendar's final date keeps the walk from reaching its
  // bound with later payments still to place.
  const int32_t last = portf_cf_payment_date(PORTF_SOURCE_HANDLE, h, h->ocmot_matures);
  if (last > calendar_date(portf, PORTF_MAX_PERIODS)) {
    portf->portf_errmsg = portf_message("OCMO_PORT_ACCUM: Deal %.200s has cashflows which extend "
                                        "beyond allocated portfolio cashflow vector length",
                                        h->ocmo_dealname ? h->ocmo_dealname : "");
    return true;
  }
  return false;
}

// A refusal returns null before the component is made, so no cash flow or component changes.
// Otherwise the component is appended at the end of the list, so replays follow the order of
// addition.
PORTFOLIO_COMPONENT *accum(PORTFOLIO *portf, OCMO *h, double w) {
  portf_free_text(&portf->portf_errmsg);
  if (refuse_handle(portf, h)) return nullptr;
  PORTF_BODY &body = *portf->portf_bodyp;
  portf->portf_stats_done = 0;
  auto *c = portf_new<PORTFOLIO_COMPONENT>();
  PORTFOLIO_COMPONENT **tail = &body.portf_components;
  while (*tail) tail = &(*tail)->portfc_next;
  *tail = c;
  body.portf_n_components += 1;
  c->portfc_dealname = portf_strdup(h->ocmo_dealname);
  // The override number is not an index into the tranche names, so it is tested first.
  c->portfc_trname = h->ocmot_trancheno == OCMO_TRANCHE_OVERRIDE
                         ? portf_strdup("OVERRIDE")
                         : portf_strdup(h->ocmo_tranche_names[h->ocmot_trancheno]);
  c->portfc_weight = w;
  portf_accum_component_cfs(portf, c, PORTF_SOURCE_HANDLE, h, w);
  return c;
}

// Applies only the difference in weight by replaying the saved set: going from 2 to 5 adds 3 times
// the component's flows, and going from 5 to 2 adds -3 times them.
int adjust(PORTFOLIO *portf, PORTFOLIO_COMPONENT *c, double w) {
  portf_free_text(&portf->portf_errmsg);
  if (!c) {
    portf->portf_errmsg =
        portf_strdup("OCMO_PORTF_ADJUST: Invalid PORTFOLIO_COMPONENT structure passed");
    return 1;
  }
  PORTF_BODY &body = *portf->portf_bodyp;
  if (!body.portf_portfmisc.portfmisc_save_component_cfs || !c->portfc_cfsp) {
    portf->portf_errmsg = portf_strdup(
        "OCMO_PORTF_ADJUST: Component cashflows have not been saved. Cannot adjust.");
    return 1;
  }
  const double delta = w - c->portfc_weight;
  // The new weight must be in place before the accumulation, which tests it, and not the
  // difference, for zero.
  c->portfc_weight = w;
  portf_accum_component_cfs(portf, c, PORTF_SOURCE_SAVED, c->portfc_cfsp, delta);
  PORTF_CFS &P = body.portf_cfs;
  // Withdrawing a component that reaches the far end may shorten the portfolio: if it ran to
  // period 360 and the longest one still weighted runs to 240, the count becomes 240. It becomes 0
  // when none is left.
  if (w == 0.0 && c->portfc_last_period == P.pfcfs_nper) {
    int32_t longest = 0;
    for (const PORTFOLIO_COMPONENT *o = body.portf_components; o; o = o->portfc_next)
      if (o->portfc_weight != 0.0) longest = std::max(longest, o->portfc_last_period);
    P.pfcfs_nper = longest;
  }
  return 0;
}

} // namespace

extern "C" OCMO_API PORTFOLIO_COMPONENT *ocmo_portf_accum(PORTFOLIO *portf, OCMO *h, double w) {
  if (!portf) return nullptr;
  return portf_entry([&] { return accum(portf, h, w); });
}

extern "C" OCMO_API int ocmo_portf_adjust(PORTFOLIO *portf, PORTFOLIO_COMPONENT *c, double w) {
  if (!portf) return 1;
  return portf_entry([&] { return adjust(portf, c, w); });
}
