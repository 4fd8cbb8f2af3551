// The forward-settlement adjustment of loan-data items: loan data that lags the pool's month is
// moved to the forward month.
#include <array>
#include <string>
#include <string_view>

#include "pooldata/convert/loan_data_fields.h"
#include "pooldata/masterlist/loan_data_items.h"
#include "util/calendar.h"

namespace {

constexpr double kPaidOff = 1e-20;

constexpr std::array<std::string_view, 9> kRemtermLike = {
    "MIN_WARM",    "MAX_WARM_Q1", "MAX_WARM_Q2", "MAX_WARM_Q3", "MAX_WARM_Q4",
    "MIN_WARM_Q1", "MIN_WARM_Q2", "MIN_WARM_Q3", "MIN_WARM_Q4"};
constexpr std::array<std::string_view, 9> kWalaLike = {
    "MIN_WALA",    "MAX_WALA_Q1", "MAX_WALA_Q2", "MAX_WALA_Q3", "MAX_WALA_Q4",
    "MIN_WALA_Q1", "MIN_WALA_Q2", "MIN_WALA_Q3", "MIN_WALA_Q4"};

bool contains(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

template <size_t N>
bool listed(const std::array<std::string_view, N> &list, std::string_view name) {
  for (std::string_view n : list)
    if (n == name) return true;
  return false;
}

int32_t lag_of(const mpl *m) {
  switch (m->mpl_request_kind) {
  case 39: return m->mpl_ld_lag_39;
  case 40: return m->mpl_ld_lag_40;
  case 44: return m->mpl_ld_lag_44;
  default: return 0;
  }
}

// The item of that name in the list, when it holds one.
cmo_loandata_item *find(cmo_loandata_item *items, const std::string &name) {
  cmo_loandata_item *head = items;
  return pool_name_to_ldp(nullptr, &head, name.c_str(), 0);
}

// `name` with `marker` followed by "_PCT" where the first `marker` stands.
std::string with_pct(std::string_view name, std::string_view marker) {
  const size_t at = name.find(marker) + marker.size();
  return std::string(name.substr(0, at)) + "_PCT" + std::string(name.substr(at));
}

} // namespace

void data_adjustment_callback_fcn(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item) {
  if (const int32_t lag = lag_of(m)) forward_settle_scale_one_loandata(m, items, item, lag);
}

void forward_settle_scale_one_loandata(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item,
                                       int32_t months) {
  const int32_t asof_yymm = m->mpl_asof_date / 100 % 10000;
  const int32_t shift = orvexsys_yymm_diff(m->mpl_fwd_yymm, asof_yymm) + months;
  const std::string_view name = item->ld_name;
  double &value = item->ld.ld_value;
  if (listed(kRemtermLike, name) || contains(name, "CURR_ISS_WARM") ||
      contains(name, "CURR_SERV_WARM")) {
    value -= shift;
    if (value < 0) value = 0;
  } else if (listed(kWalaLike, name) || contains(name, "CURR_ISS_WALA") ||
             contains(name, "CURR_SERV_WALA")) {
    value += shift;
  } else {
    process_bal_fields(m, items, item, months);
  }
}

int32_t process_bal_fields(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item,
                           int32_t months) {
  // The connection keeps the factors of its 60 history months; no other month is known.
  if (!m->mpl_factors || months < 0 || months >= kMplHistMonths) return 0;
  const double f = m->mpl_factors[months];
  const double F = m->mpl_fwd_factor;
  const std::string_view name = item->ld_name;
  if (f > kPaidOff) {
    if ((contains(name, "_CURBAL") || contains(name, "_UPB")) && !contains(name, "_PCT")) {
      item->ld.ld_value *= F / f;
      return 1;
    }
    return 0;
  }
  // Paid off in the loan data's month: the balance item is rebuilt from its percentage item,
  // as that share of the original balance at the forward factor.
  if (contains(name, "_PCT")) {
    const size_t at = name.find("_PCT");
    const std::string balance = std::string(name.substr(0, at)) + std::string(name.substr(at + 4));
    cmo_loandata_item *b = find(items, balance);
    if (!b) return 0;
    b->ld.ld_value = m->mpl_origbal * F * item->ld.ld_value / 100;
    return 1;
  }
  const char *marker = contains(name, "_CURBAL") ? "_CURBAL"
                       : contains(name, "_UPB")  ? "_UPB"
                                                 : nullptr;
  if (!marker) return 0;
  cmo_loandata_item *pct = find(items, with_pct(name, marker));
  if (!pct) return 0;
  item->ld.ld_value = m->mpl_origbal * F * pct->ld.ld_value / 100;
  return 1;
}
