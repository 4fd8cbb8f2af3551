// The geographic rows, balloon extensions and annual history of a POOLPIPE pool become the
// connection's lists and history vectors. Geographic balances of an earlier month are carried
// forward by the factors; a balloon extension's amortisation word becomes its kind code; the
// year's monthly values fill the histories from the as-of month back.
#include "pooldata/convert/list_conversions.h"

#include <cstdlib>
#include <cstring>

#include "pooldata/convert/conversion_steps.h"
#include "pooldata/masterlist/mpl_subrecords.h"

namespace {

constexpr double kPaidOff = 1e-20;

template <typename Entry> Entry *append_entry(Entry **head) {
  auto *e = static_cast<Entry *>(std::calloc(1, sizeof(Entry)));
  if (!e) std::abort(); // as the connection's other allocations: nothing half-built is usable
  while (*head) head = &(*head)->next;
  *head = e;
  return e;
}

// A balance of the geographic data's month, brought to the forward month by the factors; from
// a month in which the pool had paid off, by its share of the original balance.
double carried_balance(const mpl *m, const rpi_geo &g) {
  if (m->mpl_geo_lag <= 0 || !m->mpl_factors) return g.geo_curbal;
  const double f = m->mpl_factors[m->mpl_geo_lag];
  if (f >= kPaidOff) return g.geo_curbal * (m->mpl_fwd_factor / f);
  if (rpi_given(g.geo_curbal_pct))
    return m->mpl_origbal * m->mpl_fwd_factor * g.geo_curbal_pct / 100;
  return g.geo_curbal;
}

// 99 DEFAULT (and any other word), 0 REGULAR, 2 NONE.
int32_t amort_kind(const char *word) {
  if (std::strcmp(word, "REGULAR") == 0) return 0;
  if (std::strcmp(word, "NONE") == 0) return 2;
  return 99;
}

// A factor above 2 is taken for 1; 1e-8 is the files' mark of a paid-off pool.
double annual_factor(double f) {
  if (f > 2.0) return 1.0;
  if (f == 1e-8) return 1e-20;
  return f;
}

// The as-of month's values fill what the record itself leaves out.
void fill_from_asof_month(const mpl *m, rpi *r, int32_t month) {
  if (!rpi_given(r->curwac)) r->curwac = r->curwac_annual[month];
  if (!rpi_given(r->curnet)) r->curnet = r->curnet_annual[month];
  if (!rpi_given(r->curwam_iss) && rpi_given(r->curwam_annual[month]))
    r->curwam_iss = r->curwam_annual[month] + (m->mpl_asof_month - m->mpl_issue_month);
  if (!rpi_given(r->curwala)) r->curwala = r->curwala_annual[month];
}

} // namespace

void pool_annual_rpi_to_mpl(mpl *m, rpi *r) {
  int32_t months;
  if (m->mpl_request_kind == 4) months = (m->mpl_asof_date / 100) % 100;
  else if (m->mpl_request_kind == 31) months = 12;
  else return;
  int32_t stored = 0;
  for (int32_t month = months; month >= 1 && rpi_given(r->factor_annual[month]); --month) {
    const int32_t i = stored++;
    m->mpl_factors[i] = annual_factor(r->factor_annual[month]);
    if (!m->mpl_want_hist) continue;
    if (m->mpl_hist_curwac) copy_if(m->mpl_hist_curwac[i], r->curwac_annual[month]);
    if (m->mpl_hist_curnet) copy_if(m->mpl_hist_curnet[i], r->curnet_annual[month]);
    if (m->mpl_hist_curwam) copy_if(m->mpl_hist_curwam[i], r->curwam_annual[month]);
    if (m->mpl_hist_curwala) copy_if(m->mpl_hist_curwala[i], r->curwala_annual[month]);
  }
  if (stored > m->mpl_n_factors) m->mpl_n_factors = stored;
  if (m->mpl_request_kind == 4 && months >= 1 && r->factor_annual[months] > 0.0)
    fill_from_asof_month(m, r, months);
}

int32_t pool_geo_rpi_to_mpl(mpl *m, rpi *r) {
  mpl_geo_entry *old = m->mpl_geop;
  m->mpl_geop = nullptr;
  for (const rpi_geo *g = r->geo_list; g; g = g->next) {
    mpl_geo_entry *e = append_entry(&m->mpl_geop);
    copy_if(e->GEO_TYPE, g->geo_type);
    copy_if(e->GEO_ORIG_YEAR, g->geo_orig_year);
    copy_fixed_text(e->GEO_STATE, g->geo_state, 2);
    if (rpi_given(g->geo_curbal)) e->GEO_CURBAL = carried_balance(m, *g);
    copy_if(e->GEO_CURBAL_PCT, g->geo_curbal_pct);
    copy_if(e->GEO_LOAN_COUNT, g->geo_loan_count);
    copy_if(e->GEO_LOAN_COUNT_PCT, g->geo_loan_count_pct);
  }
  pool_free_geop(&old);
  return 0;
}

void pool_balloon_ext_rpi_to_mpl(mpl *m, rpi *r) {
  // An earlier pool's extensions are normally gone with the connection's clean; any still here
  // are released so that the list and its count describe this pool only.
  pool_free_balloon_extensionp(&m->mpl_balloon_ext);
  m->mpl_n_balloon_ext = 0;
  for (const rpi_balloon_ext *x = r->balloon_ext_list; x; x = x->next) {
    mpl_balloon_ext_entry *e = append_entry(&m->mpl_balloon_ext);
    e->BALLOON_EXT_MONTH = x->balloon_ext_month;
    e->BALLOON_EXT_COUP_INC = rpi_given(x->balloon_ext_coup_inc) ? x->balloon_ext_coup_inc : 0.0;
    e->amort_kind = amort_kind(x->balloon_ext_amort);
    ++m->mpl_n_balloon_ext;
  }
}
