// The raw-record conversion: its driver and the stages of identity, given flags, terms and
// substitution. Raw members the POOLPIPE reader does not fill yet hold their absent markers, so
// the rules on them leave `mpl` unchanged and are not written out here.
#include "pooldata/convert/rpi_to_mpl.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/ocmo.h"
#include "deal/items/pools.h"
#include "parser/lexer/keywords.h"
#include "pooldata/convert/conversion_steps.h"
#include "pooldata/convert/list_conversions.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/calendar.h"

namespace {

// Lays one raw pool record over the master pool record in a fixed order of stages that share one
// rpi_conversion: the master record, the raw record and the override flag. The copy helpers skip
// raw members holding their absent marker, so an override record changes only what it gives.
// Stages also write derived values back into the raw record, and later stages read them there, so
// the order matters. Two of the stages can end the run early with 1.
int32_t month_of(int32_t yyyymmdd) { return yyyymmdd_calc(yyyymmdd); }

// FHLMC six-character pool numbers carry their prefix: the first two characters for a delay of
// 0 ("GO" when the first is a letter), "GO" for a delay of 45.
void fhlmc_prefix(mpl *m) {
  const char *num = m->mpl_poolnum;
  if (!num || std::strlen(num) != 6) return;
  // With a delay of 0, "A12345" yields "GO" and "781234" yields "78". Delays other than 0 and 45
  // leave the prefix as it was.
  if (m->mpl_payment_delay == 0) {
    const bool letter = (num[0] >= 'A' && num[0] <= 'Z') || (num[0] >= 'a' && num[0] <= 'z');
    std::snprintf(m->mpl_prefix, sizeof m->mpl_prefix, "%.2s", letter ? "GO" : num);
  } else if (m->mpl_payment_delay == 45) {
    std::snprintf(m->mpl_prefix, sizeof m->mpl_prefix, "GO");
  }
}

} // namespace

// False without a requesting deal. Passing `with_addl_info` also demands a non-null
// ocmo_addl_infop, so a caller may then read through it.
bool rpi_deal_asset_class(const mpl *m, uint8_t asset_class, bool with_addl_info) {
  // Asset family of the whole-loan deals, whose classes the conversion tells apart.
  constexpr int32_t kWholeLoanFamily = 2;
  const auto *h = static_cast<const OCMO *>(m->mpl_ocmop);
  return h && h->ocmo_asset_family == kWholeLoanFamily && h->ocmo_asset_class == asset_class &&
         (!with_addl_info || h->ocmo_addl_infop);
}

// The marker is compared exactly, so zero and ordinary negative values count as given. Code that
// wants a member treated as absent must assign this very constant.
bool rpi_given(double v) { return v != -1e29; }
bool rpi_given(int32_t v) { return v != -32761; }

void copy_if(int32_t &to, int32_t v) {
  if (rpi_given(v)) to = v;
}
void copy_if(double &to, double v) {
  if (rpi_given(v)) to = v;
}

bool is_agency_pool(int32_t agency) {
  switch (agency) {
  case MPL_GNMA: case MPL_FNMA: case MPL_FHLMC: case MPL_GNM2:
  case MPL_FNEY: case MPL_FHEY: case MPL_FNSPL: case MPL_FNMADUS: return true;
  default: return false;
  }
}

// An empty source keeps the old text. `width` leaves out the terminator, so the target needs width
// + 1 bytes: 10 for the 9 characters of a CUSIP.
void copy_fixed_text(char *to, const char *from, int32_t width) {
  if (!from[0]) return;
  std::snprintf(to, static_cast<size_t>(width) + 1, "%.*s", width, from);
}

// Records the line and returns normally; the stage that calls it has to report the failure itself.
void conversion_error(mpl *m, const char *fmt, ...) {
  // A text longer than the working buffer is cut so that the line fits.
  char line[2000];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  m->mpl_msg_flag = 1;
  mpl_add_msg(m, line);
}

namespace {

// The switches a pool's INHERIT_CDH_INFO word turns on; FORCE_OFF holds both off for good.
void inherit_switches(mpl *m, const char *word) {
  const bool term = std::strcmp(word, "TERM_INFO") == 0 || std::strcmp(word, "TERM_ATTR_INFO") == 0;
  const bool attr = std::strcmp(word, "ATTR_INFO") == 0 || std::strcmp(word, "TERM_ATTR_INFO") == 0;
  // State 2 is tested before the switch is raised, so a FORCE_OFF from an earlier record outlasts
  // a TERM_INFO in a later one.
  if (term && m->mpl_inherit_term_info != 2) m->mpl_inherit_term_info = 1;
  if (attr && m->mpl_inherit_attr_info != 2) m->mpl_inherit_attr_info = 1;
  if (std::strcmp(word, "FORCE_OFF") == 0) m->mpl_inherit_term_info = m->mpl_inherit_attr_info = 2;
}

// The balloon schedule words of POOLPIPE files, by their code.
const char *const kBalloonSchedWords[] = {"AMORT", "REMAIN", "AMORT_REMAIN", "ZERO", "ALL",
                                          nullptr};

// A servicing rate that includes the master servicer's or the trustee's fee is lowered by that
// fee, which only the requesting deal's fee records know: without a deal the fee is 0.
void lower_servicing_by_fees(const mpl *m, const rpi *r) {
  if (!rpi_given(r->curserv) || !m->mpl_ocmop) return;
  // The absent marker is itself nonzero, so the given test must come before the flag is read as
  // true.
  const bool master = rpi_given(r->curserv_incl_master) && r->curserv_incl_master != 0;
  const bool trustee = rpi_given(r->curserv_incl_trustee) && r->curserv_incl_trustee != 0;
  if (master || trustee)
    mpl_not_supported("Lowering a POOLPIPE servicing rate by the deal's fee records");
}

} // namespace

// Runs first because later stages depend on the agency and prefix it settles: convert_terms, for
// one, looks the prefix up among the GNMA project types.
void convert_identity(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  inherit_switches(m, r->inherit_cdh_info);
  const int32_t sched = pool_type_position(kBalloonSchedWords, r->balloonsched);
  if (sched >= 0) m->mpl_balloonsched = sched;
  // Request kind 8 turns both switches on without any word in the record, but still respects a
  // forced-off state.
  if (m->mpl_request_kind == 8) {
    if (m->mpl_inherit_term_info != 2) m->mpl_inherit_term_info = 1;
    if (m->mpl_inherit_attr_info != 2) m->mpl_inherit_attr_info = 1;
  }
  if (m->mpl_inherit_term_info == 1 && m->mpl_cdh_initialized == 0)
    mpl_not_supported("Filling a pool from the deal's collateral description");
  if (r->poolnum && r->poolnum[0]) m->mpl_poolnum_value = std::atoi(r->poolnum);
  // Tests the substitution flag and month as they stood before this record, since
  // convert_substitution runs later.
  if (m->mpl_pip && r->groupno[0] && m->mpl_subst_flag == 2 &&
      m->mpl_subst_month == m->mpl_asof_month)
    m->mpl_pip->pi_groupno = std::atoi(r->groupno);
  copy_fixed_text(m->mpl_taxpoolnum, r->taxpoolnum, 20);
  // For dates, 0 means absent, not the integer marker.
  if (r->issuedate) {
    m->mpl_issue_month = month_of(r->issuedate);
    m->mpl_issue_given = 1;
  }
  if (r->maturdate) m->mpl_matur_month = month_of(r->maturdate);
  // The issue month must already be stored: without an original issue date it becomes the first
  // payment month, unless one is already set.
  if (m->mpl_agency == MPL_FHLMC) {
    if (r->orig_issuedate) m->mpl_first_pay_month = month_of(r->orig_issuedate);
    else if (m->mpl_first_pay_month == 0) m->mpl_first_pay_month = m->mpl_issue_month;
  }
  copy_fixed_text(m->mpl_cusip, r->cusip, 9);
  copy_fixed_text(m->mpl_prefix, r->pooltype, 2);
  copy_if(m->mpl_payment_delay, r->payment_delay);
  // Needs the payment delay just copied, and comes after the pool type so that the derived prefix
  // replaces the one from the record.
  if (m->mpl_agency == MPL_FHLMC) fhlmc_prefix(m);
  copy_fixed_text(m->mpl_state, r->state, 2);
  // Deals of this asset class keep no state with the ONX records of their base file.
  if (!c.override_flag && m->mpl_request_kind == 3 && m->mpl_state &&
      rpi_deal_asset_class(m, RPI_CLASS_NO_STATE))
    m->mpl_state[0] = '\0';
  if (r->cmxcode) {
    m->mpl_property[0] = r->cmxcode;
    m->mpl_property[1] = '\0';
  }
  // Only a whole-loan pool takes its agency from the record. The pool item gets the same code so
  // that the two agree, and the following stages see the new agency.
  if (m->mpl_agency == MPL_WL && std::strlen(r->agency) >= 2) {
    const int32_t code = pool_type_position(ocmoagency_name_mbs, r->agency);
    if (code >= 0) {
      m->mpl_agency = code;
      if (m->mpl_pip) m->mpl_pip->pi_agency = code;
    }
  }
  if (m->mpl_request_kind == 4 || m->mpl_request_kind == 31) pool_annual_rpi_to_mpl(m, r);
}

// Notes which rates and ages were given (3 servicing, 4 net, 5 gross, 6 age, 7 remaining term) and
// fills in a missing net rate. Flags are set but not cleared here, so those of an earlier record
// remain.
void convert_given_flags(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  int32_t *given = m->mpl_given_flags;
  if (rpi_given(r->curwala)) given[6] = 1;
  if (rpi_given(r->curwam)) given[7] = 1;
  // A negative rate that is not allowed is turned into the absent marker, so the copy in
  // convert_terms skips it and the earlier rate stands.
  if (!rpi_given(r->curserv) || (r->curserv < 0 && !m->mpl_allow_neg_curserv)) r->curserv = -1e29;
  else given[3] = 1;
  if (!rpi_given(r->curnet) || (r->curnet < 0 && !m->mpl_allow_neg_curnet)) r->curnet = -1e29;
  else given[4] = 1;
  if (rpi_given(r->curwac)) given[5] = 1;
  if (r->issuedate) m->mpl_issuedate_given = 1;
  lower_servicing_by_fees(m, r);
  // The net rate derived below does not set flag 4, so that flag keeps meaning a rate that was
  // given, not computed.
  if (given[4]) return;
  const bool serv = rpi_given(r->curserv), wac = rpi_given(r->curwac);
  const bool net = rpi_given(r->curnet), kind8 = m->mpl_request_kind == 8;
  // A gross rate of 6.5 with servicing 0.5 gives net 6.0. For kind 8 with only new servicing, the
  // old gross is held: net 6.0 plus old servicing 0.25 less new 0.5 gives 5.75.
  if (serv && wac && !net) r->curnet = r->curwac - r->curserv;
  else if (kind8 && wac && !serv && !net) r->curnet = r->curwac - m->mpl_curserv;
  else if (kind8 && serv && !wac && !net) r->curnet = m->mpl_netcpn + m->mpl_curserv - r->curserv;
}

void convert_terms(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  int32_t *given = m->mpl_given_flags;
  const bool origbal = rpi_given(r->origbal);
  if (!is_agency_pool(m->mpl_agency)) {
    // Must run before the factor base is replaced below. With base 100000 and a new balance of
    // 80000 the ratio is 1.25, so a factor of 0.4 becomes 0.5 and both stand for 40000. The zero
    // tests keep the division defined and the ratio nonzero.
    if (c.override_flag && origbal && r->origbal != m->mpl_factor_base && r->origbal != 0 &&
        m->mpl_factor_base != 0 && m->mpl_factors) {
      // Amounts held as fractions of the old face keep their money value.
      const double ratio = m->mpl_factor_base / r->origbal;
      m->mpl_factors[0] *= ratio;
      m->mpl_prepamt *= ratio;
      m->mpl_netloss *= ratio;
    }
    if (origbal) m->mpl_factor_base = r->origbal;
  }
  const bool project =
      m->mpl_agency == MPL_GNMA && pool_type_position(gnma_project_types, m->mpl_prefix) >= 0;
  // In an override of a project pool the original balance becomes the factor base, and mpl_origbal
  // keeps its value.
  if (project && c.override_flag && origbal) m->mpl_factor_base = r->origbal;
  copy_if(m->mpl_last_sched_bal, r->last_sched_bal);
  if (origbal && !(project && c.override_flag)) m->mpl_origbal = r->origbal;
  copy_if(m->mpl_origwac, r->origwac);
  copy_if(m->mpl_origwam, r->origwam);
  copy_if(m->mpl_origwala, r->origwala);
  copy_if(m->mpl_origterm, r->origterm);
  // A balloon term of 0 cancels an earlier balloon, so the remaining term tied to it is cleared.
  // This has to look at the old term before the next step overwrites it.
  if (m->mpl_balloonterm > 0 && r->balloonterm == 0) m->mpl_curwam = 0;
  if (rpi_given(r->balloonterm)) {
    // Comes after the original term was copied, so a given balloon term wins over it.
    m->mpl_balloonterm = m->mpl_origterm = r->balloonterm;
    given[kMplGivenBalloonterm] = 1;
  }
  if (rpi_given(r->amortterm)) m->mpl_amortterm_pi = m->mpl_amortterm = r->amortterm;
  copy_if(m->mpl_giant, r->giant);
  if (rpi_given(r->curnet)) m->mpl_curnet = m->mpl_netcpn = r->curnet;
  copy_if(m->mpl_curwac, r->curwac);
  copy_if(m->mpl_curserv, r->curserv);
  // Completes the third rate from the two given ones: net 6.0 and servicing 0.5 make gross 6.5, or
  // gross 6.5 and net 6.0 make servicing 0.5.
  if (!given[5] && given[4] && given[3]) m->mpl_curwac = m->mpl_curnet + m->mpl_curserv;
  else if (given[5] && given[4] && !given[3] && m->mpl_curwac > 0)
    m->mpl_curserv = m->mpl_curwac - m->mpl_curnet;
  copy_if(m->mpl_curwam_pi, r->curwam);
  copy_if(m->mpl_curwam, r->curwam_iss);
  copy_if(m->mpl_no_check, r->no_check);
  if (rpi_given(r->curwala)) {
    if (m->mpl_agency != MPL_GNMA && m->mpl_agency != MPL_GNM2) m->mpl_curwala_pi = r->curwala;
    m->mpl_curwala = r->curwala;
  }
  copy_if(m->mpl_curpmt, r->curpmt);
  copy_if(m->mpl_post_io_curpmt, r->post_io_curpmt);
  copy_if(m->mpl_daycount, r->daycount);
  copy_if(m->mpl_businessday, r->businessday);
  copy_if(m->mpl_businessday_pmt, r->businessday_pmt);
  copy_if(m->mpl_businessday_offset, r->businessday_offset);
  copy_if(m->mpl_businessday_pmt_offset, r->businessday_pmt_offset);
  copy_if(m->mpl_paymfreq, r->paymfreq);
}

void convert_substitution(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  copy_if(m->mpl_subst_flag, r->subst_flag);
  // The month is always rebuilt from the date. Without a date it becomes the absent marker, so the
  // copy below keeps the earlier month.
  r->subst_month = r->subst_date ? month_of(r->subst_date) : -32761;
  copy_if(m->mpl_subst_month, r->subst_month);
  copy_fixed_text(m->mpl_subst_text, r->subst_loan, 20);
  copy_fixed_text(m->mpl_alt_poolnum, r->alt_poolnum, 20);
  // The absent marker is negative, so this test also skips a missing value.
  if (r->wamtam > 0) {
    char text[64];
    // Formatting with no decimals rounds to the nearest whole number where a cast would truncate:
    // 119.6 becomes 120, then 119 for FHLMC.
    std::snprintf(text, sizeof text, "%.0f", r->wamtam);
    int32_t io = std::atoi(text);
    if (m->mpl_agency == MPL_FHLMC) io -= 1;
    m->mpl_ioperiod_orig = io;
    // Adds the age that convert_terms stored: a period of 120 at age 10 gives 130. Writing it to
    // the raw record lets the copy and the given flag below pick it up.
    r->ioperiod = io + m->mpl_curwala_pi;
  }
  copy_if(m->mpl_ioperiod, r->ioperiod);
  copy_if(m->mpl_amorttype, r->amorttype);
  copy_if(m->mpl_constant_pmt, r->constant_pmt);
  copy_if(m->mpl_constant_pmt_no_negam, r->constant_pmt_no_negam);
  copy_if(m->mpl_constant_pmt_cur_remterm, r->constant_pmt_cur_remterm);
  copy_if(m->mpl_amort_io_amt, r->amort_io_amt);
  copy_if(m->mpl_amort_io_pct, r->amort_io_pct);
  if (r->ioperiod == 0 && r->amorttype == 2) m->mpl_io_given = 1;
  if (rpi_given(r->ioperiod)) m->mpl_given_flags[1] = 1;
  copy_if(m->mpl_paydd, r->paydd);
  copy_if(m->mpl_int_reset_day, r->int_reset_day);
  copy_if(m->mpl_nmon2nextpay, r->nmon2nextpay);
  copy_if(m->mpl_nonperforming, r->nonperforming);
  copy_if(m->mpl_mega_avg_wac, r->mega_avg_wac);
  copy_if(m->mpl_mega_avg_net, r->mega_avg_net);
  copy_if(m->mpl_mega_avg_wam, r->mega_avg_wam);
  copy_if(m->mpl_mega_avg_wala, r->mega_avg_wala);
  copy_if(m->mpl_mega_avg_factor, r->mega_avg_factor);
  copy_if(m->mpl_servfee, r->servfee);
  copy_if(m->mpl_xrs_curnet, r->xrs_curnet);
  copy_if(m->mpl_prefundtype, r->prefundtype);
  copy_if(m->mpl_prefundterm, r->prefundterm);
  copy_if(m->mpl_prefundrate, r->prefundrate);
  copy_if(m->mpl_prefundnetused, r->prefundnetused);
  copy_if(m->mpl_drawterm_to_maturity, r->drawterm_to_maturity);
}

int32_t pool_rpi_to_mpl_maybe_ovr(mpl *m, rpi *raw, int32_t override_flag) {
  rpi_conversion c{m, raw, override_flag};
  convert_identity(c);
  // Must precede convert_terms, which copies the rates this stage marks absent or derives.
  convert_given_flags(c);
  convert_terms(c);
  convert_substitution(c);
  if (!convert_forbearance(c)) return 1;
  convert_agency_values(c);
  convert_texts(c);
  convert_ages(c);
  convert_factors(c);
  if (!convert_arm_data(c)) return 1;
  convert_amounts(c);
  convert_delinquency(c);
  convert_attributes(c);
  convert_loan_data(c);
  convert_asset_classes(c);
  convert_accrual_days(c);
  return 0;
}
