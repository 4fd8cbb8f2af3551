// The ARM stages of a POOLPIPE pool become the connection's ARM entries: the base stage fills the
// head entry, a stage with a start month fills or appends the entry of that month, and a pool
// with a single stage may get a next stage from the record's NEXTSTAGE fields. Reset dates are
// turned into months from the as-of date and the teaser flag follows the first reset. A step-up
// pool's rate steps become one step-up entry, a pool's components one entry each.
#include "pooldata/convert/arm_conversion.h"

#include <cstdlib>
#include <cstring>

#include "deal/record/environment.h"
#include "expr/parseval.h"
#include "pooldata/convert/conversion_steps.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/onx_records.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

constexpr int32_t kDummyIndex = -999;
constexpr int32_t kNoNextStage = 0;

// A new entry with the template's values but none of its owned texts and records.
mpl_arm_entry *copy_of(const mpl_arm_entry &from) {
  auto *e = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  if (!e) std::abort(); // as the connection's other allocations: nothing half-built is usable
  *e = from;
  e->next = nullptr;
  e->arm_index_name = nullptr;
  e->arm_index_name_owned = 0;
  e->arm_index_subname = nullptr;
  e->arm_stepup = nullptr;
  e->arm_nextstage_margin_formula = nullptr;
  return e;
}

template <typename T> T *zeroed_array(int32_t n) {
  auto *a = static_cast<T *>(std::calloc(static_cast<size_t>(n), sizeof(T)));
  if (!a) std::abort();
  return a;
}

char *text_copy(const char *text) {
  if (!text) return nullptr;
  char *copy = strdup(text);
  if (!copy) std::abort();
  return copy;
}

void append(mpl_arm_entry *head, mpl_arm_entry *e) {
  while (head->next) head = head->next;
  head->next = e;
}

// The entry of the stage's start month, appended when no entry starts then.
mpl_arm_entry *target_of(mpl_arm_entry *head, int32_t start) {
  if (!(start > 0)) return head;
  for (mpl_arm_entry *e = head; e; e = e->next)
    if (e->arm_stage_month == start) return e;
  mpl_arm_entry *e = copy_of(*head);
  append(head, e);
  return e;
}

int32_t months_to(const mpl *m, int32_t date) { return modiff_yyyymmdd(date, m->mpl_asof_date); }

void set_subname(mpl_arm_entry *t, const char *name) {
  std::free(t->arm_index_subname);
  t->arm_index_subname = text_copy(name);
}

// Sets the entry's index from a name; false when the name is not an index, after the message
// that replaces the connection's messages, with the index MISC_1.
bool set_index(mpl *m, mpl_arm_entry *t, const char *name) {
  t->arm_index_code = pool_index_name2no(m, name);
  if (t->arm_index_code >= 0 || t->arm_index_code == kDummyIndex) return true;
  mpl_set_msg(m, mpl_format("ERROR: unknown INDEX name %s", name));
  m->mpl_msg_flag = 1;
  t->arm_index_code = pool_type_position(index_list, "MISC_1");
  return false;
}

void copy_values(const rpi_arm &e, mpl_arm_entry *t) {
  t->GROSSUSED = e.grossused != 0 ? 1 : 0; // a missing flag (-32761) counts as set
  copy_if(t->MARGIN, e.margin);
  copy_if(t->MULTIPLIER, e.multiplier);
  copy_if(t->INDEXVAL, e.indexval);
  copy_if(t->MONTHTORESET, e.monthtoreset);
  copy_if(t->RESETPER, e.resetper);
  copy_if(t->RESETCAP, e.resetcap);
  copy_if(t->INITRESETCAP, e.initresetcap);
  copy_if(t->INITRESETPER, e.initresetper);
  if (rpi_given(e.resetflr)) t->RESETFLR = e.resetflr;
  else copy_if(t->RESETFLR, e.resetcap);
  copy_if(t->LIFECAP, e.lifecap);
  copy_if(t->LIFEFLR, e.lifeflr);
  copy_if(t->MONTHTOPAYMRESET, e.monthtopaymreset);
  copy_if(t->PAYMRESETPER, e.paymresetper);
  copy_if(t->PAYMRESETCAP, e.paymresetcap);
  copy_if(t->MAXNEGAM, e.maxnegam);
  copy_if(t->LOOKBACK, e.lookback);
  copy_if(t->NEXTWAC, e.nextwac);
  copy_if(t->ARMORIGRATE, e.armorigrate);
  copy_if(t->ARMORIGPMT, e.armorigpmt);
  copy_if(t->ARMORIGINDEX, e.armorigindex);
  copy_if(t->ARMORIGSERV, e.armorigserv);
  copy_if(t->RECASTPER, e.recastper);
  copy_if(t->INITRECASTPER, e.initrecastper);
  if (rpi_given(e.negam_limit_action))
    t->NEGAM_LIMIT_ACTION = static_cast<uint8_t>(e.negam_limit_action);
  copy_if(t->CONVERTABLE, e.convertable);
  copy_if(t->ROUNDINGMETH, e.roundingmeth);
}

// Rounding units and methods of the WAC and of the index switch the rounding method to 4.
void copy_rounding(const rpi_arm &e, mpl_arm_entry *t) {
  if (rpi_given(e.round_wac_unit) || rpi_given(e.round_wac_method)) {
    copy_if(t->ROUND_WAC_UNIT, e.round_wac_unit);
    if (rpi_given(e.round_wac_method))
      t->ROUND_WAC_METHOD = static_cast<uint8_t>(e.round_wac_method);
    t->ROUNDINGMETH = 4;
  }
  if (rpi_given(e.round_index_unit) || rpi_given(e.round_index_method)) {
    copy_if(t->ROUND_INDEX_UNIT, e.round_index_unit);
    if (rpi_given(e.round_index_method))
      t->ROUND_INDEX_METHOD = static_cast<uint8_t>(e.round_index_method);
    t->ROUNDINGMETH = 4;
  }
}

// The teaser flag: the pool is still before its first reset. A first reset date also gives the
// initial reset period when the data left it out; a period not longer than the reset period is
// no initial period.
void settle_teaser(const mpl *m, const rpi &r, const rpi_arm &e, mpl_arm_entry *t) {
  if (t->INITRESETPER > 0) {
    const int32_t first_reset = conv_yyyymmdd(m->mpl_issue_month + t->INITRESETPER + 1);
    t->INTEASER = months_to(m, first_reset) > 0 ? 1 : 0;
  }
  if (e.frstresetdate != 0) {
    t->INTEASER = months_to(m, e.frstresetdate) > 0 ? 1 : 0;
    if (r.issuedate != 0 && t->INITRESETPER == 0)
      t->INITRESETPER = modiff_yyyymmdd(e.frstresetdate, r.issuedate) - 1;
    if (t->INITRESETPER <= t->RESETPER || t->INITRESETPER < 0) t->INITRESETPER = 0;
  }
  copy_if(t->INTEASER, e.inteaser);
}

bool has_formula(const rpi_arm &e) {
  return e.resetcap_formula || e.margin_formula || e.lifecap_formula || e.lifeflr_formula;
}

// One raw stage into its entry; false after an unknown index name.
bool convert_stage(mpl *m, const rpi &r, const rpi_arm &e, mpl_arm_entry *head) {
  mpl_arm_entry *t = target_of(head, e.arm_stage_start_mo);
  copy_if(t->arm_stage_month, e.arm_stage_start_mo);
  if (e.fnmarm_subtype[0]) {
    copy_fixed_text(m->mpl_arm_plan, e.fnmarm_subtype, sizeof m->mpl_arm_plan - 1);
    pool_fnm_arm_info(m, t, m->mpl_arm_plan);
  }
  if (e.indexname[0]) {
    if (!set_index(m, t, e.indexname)) return false;
    m->mpl_ext_index_given = 1;
  }
  if (e.indexsubname[0]) set_subname(t, e.indexsubname);
  copy_values(e, t);
  copy_rounding(e, t);
  settle_teaser(m, r, e, t);
  if (e.nextresetdate != 0) t->MONTHTORESET = months_to(m, e.nextresetdate);
  if (e.nextpaymresetdate != 0) t->MONTHTOPAYMRESET = months_to(m, e.nextpaymresetdate);
  t->arm_negam_flag = rpi_given(e.maxnegam) || rpi_given(e.paymresetcap) ? 1 : 0;
  if (m->mpl_pip && has_formula(e))
    mpl_not_supported("Handing POOLPIPE formulas to the pool record");
  return true;
}

void convert_next_stage(mpl *m, const rpi &r, mpl_arm_entry *head) {
  mpl_arm_entry *n = copy_of(*head);
  head->next = n;
  if (r.nextstage_resetdate != 0) n->arm_first_reset_month = yyyymmdd_calc(r.nextstage_resetdate);
  if (r.nextstage_startdate != 0) n->arm_first_reset_month = yyyymmdd_calc(r.nextstage_startdate);
  // An unknown index of the next stage is reported but does not stop the pool.
  if (r.nextstage_indexname[0]) set_index(m, n, r.nextstage_indexname);
  if (r.nextstage_subindex[0]) set_subname(n, r.nextstage_subindex);
  if (r.nextstage_resetdate != 0) n->MONTHTORESET = months_to(m, r.nextstage_resetdate);
  copy_if(n->MARGIN, r.nextstage_margin);
  const int32_t dc = pool_type_position(blk_daycount_list, r.nextstage_daycountname);
  m->mpl_nextstage_daycount = dc >= 0 ? dc : kNoNextStage;
  m->mpl_nextstage_businessday = r.nextstage_businessday;
  if (rpi_given(r.nextstage_paymfreq) && r.nextstage_paymfreq != 0) {
    m->mpl_nextstage_paymfreq = r.nextstage_paymfreq;
    n->RESETPER = 12 / r.nextstage_paymfreq;
  }
  if (r.nextstage_margin_formula) {
    if (n->arm_nextstage_margin_formula) free_expr_unlink(n->arm_nextstage_margin_formula);
    n->arm_nextstage_margin_formula =
        expr_dummy_parser(pool_formula_text(r.nextstage_margin_formula).c_str());
  }
  copy_if(n->LIFEFLR, r.nextstage_lifeflr);
  copy_if(n->RESETPER, r.nextstage_resetper);
  copy_if(n->PAYMRESETPER, r.nextstage_paymresetper);
  if (r.nextstage_paymresetdate != 0) n->MONTHTOPAYMRESET = months_to(m, r.nextstage_paymresetdate);
}

// The pool's rate steps as a step-up schedule: each step's month (from its date when it has
// one), the rate increment over the previous rate, and the spread of the rate over the WAC
// that the previous step left.
mpl_arm_stepup *stepup_schedule(const mpl *m, const rpi_stepup_info &s) {
  const int32_t n = s.n_steps;
  auto *u = zeroed_array<mpl_arm_stepup>(1);
  u->n = n;
  u->months = zeroed_array<int32_t>(n);
  u->dates = zeroed_array<int32_t>(n + 1);
  u->rates = zeroed_array<double>(n);
  u->spreads = zeroed_array<double>(n + 1);
  const int32_t age = m->mpl_curwala == 999 ? 0 : m->mpl_curwala;
  double prev = m->mpl_curwac, spread = m->mpl_curwac - m->mpl_curnet;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t date = s.stepup_rate_date[i];
    if (date != 0) {
      u->months[i] = age + (yyyymmdd_calc(date) - m->mpl_asof_month);
      u->dates[i] = addmo_yyyymmdd_valid(date, 1);
    } else {
      u->months[i] = s.stepup_rate_term[i];
    }
    u->rates[i] = s.stepup_rate_value[i] - prev;
    u->spreads[i] = spread;
    prev = s.stepup_rate_value[i];
    spread = s.stepup_rate_value[i] - s.stepup_rate_wac_value[i];
  }
  u->spreads[n] = spread;
  u->dates[n] = 20990101;
  return u;
}

// A component's share of the pool, coupon, servicing and ARM terms over the template's.
void convert_component(const mpl *m, const rpi_armc &k, mpl_arm_entry *e) {
  if (rpi_given(k.compcurbal)) {
    if (m->mpl_factors && m->mpl_origbal > 0)
      e->arm_sub_pct = k.compcurbal / (m->mpl_factors[0] * m->mpl_origbal) * 100;
  } else {
    copy_if(e->arm_sub_pct, k.comppct);
  }
  if (rpi_given(k.compcoupon)) {
    e->arm_netcpn = k.compcoupon;
    e->arm_serv = rpi_given(k.compwac) ? k.compwac - k.compcoupon : m->mpl_curserv;
  }
  copy_if(e->arm_serv, k.compserv);
  copy_if(e->ARMORIGRATE, k.comporigrate);
  copy_if(e->MARGIN, k.compmargin);
  copy_if(e->LIFECAP, k.complifecap);
  copy_if(e->LIFEFLR, k.complifeflr);
  copy_if(e->INTEASER, k.compinteaser);
  if (k.compresetdate != 0) e->MONTHTORESET = e->MONTHTOPAYMRESET = months_to(m, k.compresetdate);
  if (k.comppaymresetdate != 0) e->MONTHTOPAYMRESET = months_to(m, k.comppaymresetdate);
}

} // namespace

int32_t pool_step_rpi_to_mpl(mpl *m, rpi *r) {
  mpl_arm_entry *old = pool_mpl_armp(m);
  mpl_arm_entry *e = copy_of(*old);
  e->arm_index_code = -1;
  e->arm_stepup = stepup_schedule(m, *r->stepup_info);
  m->mpl_armp = e;
  pool_free_armp(&old);
  return 0;
}

int32_t pool_armc_rpi_to_mpl(mpl *m, rpi *r) {
  mpl_arm_entry *old = pool_mpl_armp(m);
  m->mpl_armp = nullptr;
  mpl_arm_entry **tail = &m->mpl_armp;
  for (const rpi_armc *k = r->armc_list; k; k = k->next) {
    mpl_arm_entry *e = copy_of(*old);
    e->arm_index_name = text_copy(old->arm_index_name);
    e->arm_index_name_owned = e->arm_index_name ? 1 : 0;
    e->arm_index_subname = text_copy(old->arm_index_subname);
    convert_component(m, *k, e);
    *tail = e;
    tail = &e->next;
  }
  pool_free_armp(&old);
  return 0;
}

int32_t pool_index_name2no(mpl *m, const char *name) {
  if (std::strcmp(name, "DUMMY") == 0) return kDummyIndex;
  const int32_t pos = pool_type_position(index_list, name);
  if (pos >= 0) return pos;
  if (m->mpl_ocmop) mpl_not_supported("Looking up the requesting deal's own index names");
  return -1;
}

std::string pool_formula_text(const char *text) {
  std::string s(text);
  for (;;) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) <= ' ' || s.back() == '\x7f'))
      s.pop_back();
    if (s.empty() || s.back() != ';') return s;
    s.pop_back();
  }
}

int32_t pool_arm_rpi_to_mpl(mpl *m, rpi *r) {
  mpl_arm_entry *head = pool_mpl_armp(m);
  for (const rpi_arm *e = r->arm_list; e; e = e->next)
    if (!convert_stage(m, *r, *e, head)) return 1;
  if (head->next) return 0;
  if (r->nextstage_resetdate == 0 && r->nextstage_startdate == 0) return 0;
  convert_next_stage(m, *r, head);
  return 0;
}
