// The account holdback record on its own (see payment/holdbacks/account_holdback.h).
#include "payment/holdbacks/account_holdback.h"

#include <algorithm>
#include <numeric>

#include "deal/errors/errdie.h"

namespace {

// Below this an account counts as empty when its share is computed.
constexpr double kTinyAccount = 0.00005;

// Cleans the copied release fractions 1..m in order: -1.0 ends the list (the rest is written off
// j-1 periods later); each fraction is held in 0..1 and the running sum at 1. Sets the fields of
// the record that follow from them.
void clean_release(ahbp &r, std::vector<double> &release, int32_t m) {
  double sum = 0.0;
  int32_t in_use = m;
  int32_t lag = 0;
  for (int32_t j = 1; j <= m; ++j) {
    double &f = release[j];
    // Tested before the clamp, which would turn -1.0 into 0. With 0.5, 0.2, -1.0 the list ends at
    // j = 3: two fractions in use, a lag of 2 and an unreleased share of 0.3. Without an end mark
    // the lag stays 0 and the unreleased share is lost when it is booked.
    if (f == -1.0) {
      in_use = j - 1;
      lag = j - 1;
      break;
    }
    f = std::clamp(f, 0.0, 1.0);
    sum += f;
    if (sum > 1.0) {
      // Cuts the fraction that takes the sum past 1: 0.6 and 0.7 become 0.6 and 0.4. Later
      // fractions then come out as 0, apart from rounding.
      f -= sum - 1.0;
      sum = 1.0;
    }
  }
  r.ahb_loss_lag = lag;
  r.ahb_unreleased_frac = 1.0 - sum;
  r.ahb_n_release = in_use;
  r.ahb_v_release = release.data();
}

// One entry more than the fractions in use, as entry 0 holds what has just fallen due. The loss
// lag is 0 or ahb_n_release, so it is a valid index too.
void fresh_schedules(ahbp &r) {
  r.ahb_v_sched_release.assign(r.ahb_n_release + 1, 0.0);
  r.ahb_v_sched_loss.assign(r.ahb_n_release + 1, 0.0);
}

// Entry 0 takes entry 1 and so on; the last entry becomes 0. Returns the new entry 0.
double shift(std::vector<double> &v) {
  if (v.empty()) return 0.0;
  std::rotate(v.begin(), v.begin() + 1, v.end());
  v.back() = 0.0;
  return v.front();
}

// The sum of entries 1..end, which are then cleared with entry 0.
double take_all(std::vector<double> &v) {
  const double s = v.empty() ? 0.0 : std::accumulate(v.begin() + 1, v.end(), 0.0);
  std::fill(v.begin(), v.end(), 0.0);
  return s;
}

} // namespace

std::unique_ptr<ahbp> cm_ahb_from_settings(cmop deal, const ocmoahb &settings) {
  if (!settings.ocmoahb_v_holdback) {
    cm_errdie(deal, 0, nullptr, "null ocmoahb_v_holdback", "", "");
    return nullptr;
  }
  auto copy = std::make_unique<cm_ahb_settings>();
  copy->rec = settings;
  const int32_t n = std::max(settings.ocmoahb_n_holdback, 0);
  const int32_t m = std::max(settings.ocmoahb_n_release, 0);
  copy->holdback.assign(settings.ocmoahb_v_holdback, settings.ocmoahb_v_holdback + n + 1);
  copy->release.assign(m + 1, 0.0);
  if (settings.ocmoahb_v_release)
    std::copy(settings.ocmoahb_v_release, settings.ocmoahb_v_release + m + 1,
              copy->release.begin());
  copy->rec.ocmoahb_n_holdback = n;
  copy->rec.ocmoahb_n_release = m;
  copy->rec.ocmoahb_v_holdback = copy->holdback.data();
  copy->rec.ocmoahb_v_release = copy->release.data();
  auto r = std::make_unique<ahbp>();
  clean_release(*r, copy->release, m);
  fresh_schedules(*r);
  // Moving the owner leaves the vector's buffer in place, so ahb_v_release stays valid; resizing
  // the release vector later could leave it dangling.
  r->ahb_settings = std::move(copy);
  return r;
}

void cm_ahb_copy_schedule(ahbp &r, const ahbp &from) {
  r.ahb_loss_lag = from.ahb_loss_lag;
  r.ahb_unreleased_frac = from.ahb_unreleased_frac;
  r.ahb_n_release = from.ahb_n_release;
  // Only the pointer is shared, so the named group's settings must outlive r.
  r.ahb_v_release = from.ahb_v_release;
  fresh_schedules(r);
}

double cm_ahb_period_holdback(ahbp &r, int32_t p, double account_before, double account) {
  const cm_ahb_settings &s = *r.ahb_settings;
  const int32_t n = s.rec.ocmoahb_n_holdback;
  // Periods past the end of the vector use its last entry: with n = 3, period 7 reads entry 3.
  const double h = s.holdback[std::clamp(p, 0, n)];
  double H = 0.0;
  if (s.rec.ocmoahb_type == 0) H = account_before * h;
  if (s.rec.ocmoahb_type == 1) H = h;
  H += r.ahb_carry;
  r.ahb_carry = 0.0;
  double ratio = 0.0;
  if (H >= account && account > 0.0) {
    // With an account of 100 and a holdback of 120, 100 is withheld and 20 carried, which turns a
    // holdback of 30 next period into 50.
    r.ahb_carry = H - account;
    H = account;
    ratio = 1.0;
  } else if (H >= account) {
    if (H > 0.0) {
      r.ahb_carry = H;
      H = 0.0;
    }
  } else if (account <= -kTinyAccount || account >= kTinyAccount) {
    ratio = H / account;
  }
  r.ahb_new = r.ahb_new_check = H;
  r.ahb_ratio = ratio;
  return H;
}

cm_ahb_movement cm_ahb_book_new(ahbp &r) {
  const double H = r.ahb_new;
  if (!r.ahb_v_release || H == 0.0) return {};
  // With H = 100, fractions 0.5 and 0.2 and a lag of 2, 50 and 20 are scheduled for release, 30
  // goes to loss entry 2 and {-100, 0} is returned. With H = -10 the loop adds the fractions'
  // parts to L, which ends at -10.
  double L = H * r.ahb_unreleased_frac;
  for (int32_t j = 1; j <= r.ahb_n_release; ++j) {
    const double part = H * r.ahb_v_release[j];
    if (H >= 0.0)
      r.ahb_v_sched_release[j] += part;
    else
      L += part;
  }
  if (r.ahb_loss_lag > 0) {
    r.ahb_v_sched_loss[r.ahb_loss_lag] += L;
    L = 0.0;
  }
  r.ahb_lost += L;
  r.ahb_per_lost += L;
  return {-H, L};
}

cm_ahb_movement cm_ahb_release(ahbp &r, bool empty_all) {
  if (!r.ahb_v_release) return {};
  double R = 0.0, Q = 0.0;
  if (empty_all) {
    R = take_all(r.ahb_v_sched_release);
    Q = take_all(r.ahb_v_sched_loss);
  } else {
    // Entry 0 keeps the amount just released until the next shift drops it, which is why take_all
    // leaves it out of its sum.
    R = shift(r.ahb_v_sched_release);
    Q = shift(r.ahb_v_sched_loss);
  }
  r.ahb_released += R;
  r.ahb_lost += Q;
  r.ahb_per_released += R;
  r.ahb_per_lost += Q;
  return {R, Q};
}

void cm_ahb_start_period(ahbp &r) {
  r.ahb_per_released = 0.0;
  r.ahb_per_lost = 0.0;
}

void cm_ahb_init_status(ahbp &r) {
  r.ahb_carry = 0.0;
  std::fill(r.ahb_v_sched_release.begin(), r.ahb_v_sched_release.end(), 0.0);
  std::fill(r.ahb_v_sched_loss.begin(), r.ahb_v_sched_loss.end(), 0.0);
}
