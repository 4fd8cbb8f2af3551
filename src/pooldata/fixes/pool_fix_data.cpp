// The fix of a pool's data after a read, the mega-pool test and the state from the ZIP code.
#include <cstring>

#include "api/ocmo.h"
#include "deal/runstate/memory_blocks.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/terms/pool_terms.h"
#include "util/calendar.h"

namespace {

// Settles the coupons, terms and ages of one pool record in place and copies the results into the
// header of its memory block. The header gets starting values first and then serves as working
// storage: settle_terms leaves there the term and balloon age that later steps read, and hand_over
// overwrites it at the end. The terms must be settled before settle_wam_wala, which needs
// mpl_amortterm_pi and the balloon gap. Fields such as mpl_curwam_pi and mpl_curwala_pi enter as
// the previous values for the fallbacks and leave holding the new ones.
constexpr int32_t kMaxTerm = 480;
constexpr int32_t kDefaultTerm = 360;
// Lies below every range accepted for a previous WAM or WALA, so a field set to it is passed over
// and worked out afresh.
constexpr int32_t kNoPrevious = -100;
// The CDO entry of the asset-key list.
constexpr int32_t kAssetCdo = 20;

const char *poolnum(const mpl *m) { return m->mpl_poolnum ? m->mpl_poolnum : ""; }

// For these agencies check_dates gives up on a missing date even when the factor is positive, and
// neither warns about the as-of month nor moves it.
bool whole_loan_agency(int32_t a) { return a == MPL_FNMF || a == MPL_FNMR || a == MPL_FNMADUS; }

// The four agencies named here stay false even for request kind 5, so their terms come from
// pool_info unless the request kind is 6 or 7.
bool issuer_data(const mpl *m) {
  const int32_t a = m->mpl_agency;
  const bool agency = a == MPL_GNMA || a == MPL_FNMA || a == MPL_FHLMC || a == MPL_GNM2;
  return (m->mpl_request_kind == 5 || a >= 10) && !agency;
}

// Whether the requesting deal's primary asset type (position in the asset-key list) is CDO.
bool requested_by_cdo(const mpl *m) {
  const OCMO *deal = static_cast<const OCMO *>(m->mpl_ocmop);
  return deal && deal->ocmo_asset_type == kAssetCdo;
}

void add(mpl *m, const std::string &line) { mpl_add_msg(m, line.c_str()); }

// The header values of the block that the fix settles.
void setup_block(mpl *m, mb *b) {
  b->hd.mb_pay_freq = 12;
  b->hd.mb_prin_pct = 100;
  b->hd.mb_int_pct = 100;
  b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_matur_month - m->mpl_issue_month);
  b->hd.mb_coupon = m->mpl_curnet;
  b->hd.mb_serv_rate = 0;
  b->hd.mb_age = 0;
  b->hd.mb_balloon_age = 0;
}

// Runs even when check_dates stopped the fix, so the header then gets the record's coupon, fee,
// age and term as they stand.
void hand_over(mpl *m, mb *b) {
  b->hd.mb_coupon = m->mpl_netcpn;
  b->hd.mb_serv_rate = m->mpl_cf_servfee;
  b->hd.mb_age = static_cast<int16_t>(m->mpl_curwala_pi);
  b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_amortterm_pi);
}

// Checks of the pool's dates; false when nothing more is to be fixed.
bool check_dates(mpl *m, int32_t &asof) {
  const bool wl = whole_loan_agency(m->mpl_agency);
  if (m->mpl_matur_month < 1 || m->mpl_issue_month < 1) {
    // A missing date ends the fix when there is no positive factor; otherwise the pool is reported
    // and the later steps work with the bad date.
    if (m->mpl_factors[0] <= 0 || wl) return false;
    add(m, mpl_format("SWARNING: bad matur date or issue date for pool ( %s )\n", poolnum(m)));
  }
  if (asof > m->mpl_matur_month && m->mpl_factors[0] > 0 && !wl)
    add(m, mpl_format("SWARNING: current date (%4.4ld) > matur date (%4.4ld) for pool (%s) - "
                      "please investigate\n",
                      static_cast<long>(conv_mon_yymm(asof)),
                      static_cast<long>(conv_mon_yymm(m->mpl_matur_month)), poolnum(m)));
  if (asof < m->mpl_issue_month && m->mpl_prefundterm < 1 && !wl) {
    add(m, mpl_format("WARNING: current date (%4.4ld) < issue date (%4.4ld) for pool (%s) - "
                      "please investigate\n",
                      static_cast<long>(conv_mon_yymm(asof)),
                      static_cast<long>(conv_mon_yymm(m->mpl_issue_month)), poolnum(m)));
    // Changes only the caller's working month, not mpl_asof_month. Without it, asof - issue would
    // be negative in the age calculations that follow.
    asof = m->mpl_issue_month;
  }
  return true;
}

// The block members the pool-type rules read and write, as the memory block holds them. The
// block has no place for the WAC spread, the graduated-payment steps, the payment reset
// period or the other ARM terms: the spread and the ARM terms are the calculator's defaults
// already (payment resets with the rate), but graduated payments would be projected as level
// ones, so they are refused.
pool_info_block load_info_block(const mb *b) {
  pool_info_block info{};
  info.mb_term = b->hd.mb_orig_term;
  info.mb_delay = b->hd.mb_delay_days;
  info.mb_coupon = b->hd.mb_coupon;
  info.mb_balloon = b->hd.mb_balloon_age;
  info.mb_arm_resetper = info.mb_arm_paymresetper = b->hd.mb_arm_reset_int;
  info.mb_arm_margin = b->hd.mb_arm_margin;
  info.mb_arm_lifecap = b->hd.mb_arm_life_cap;
  info.mb_arm_resetcap = b->hd.mb_arm_per_cap;
  info.mb_arm_resetflr = b->hd.mb_arm_per_floor;
  return info;
}

void store_info_block(const pool_info_block &info, mb *b) {
  // Tested before any header field is written, because the header could not carry these steps.
  if (info.mb_gpm_type != 0)
    mpl_not_supported("Handing the graduated-payment steps of agency pools to the memory block");
  b->hd.mb_orig_term = info.mb_term;
  b->hd.mb_delay_days = info.mb_delay;
  b->hd.mb_balloon_age = info.mb_balloon;
  b->hd.mb_arm_reset_int = info.mb_arm_resetper;
  b->hd.mb_arm_margin = info.mb_arm_margin;
  b->hd.mb_arm_life_cap = info.mb_arm_lifecap;
  b->hd.mb_arm_per_cap = info.mb_arm_resetcap;
  b->hd.mb_arm_per_floor = info.mb_arm_resetflr;
}

// The terms of an agency pool by its pool type, reported when the type is unsure or unknown.
void agency_terms(mpl *m, mb *b) {
  pool_info_block info = load_info_block(b);
  const int32_t r = pool_info(m, &info);
  store_info_block(info, b);
  if (r == 1)
    add(m, mpl_format("WARNING: (POOLINFO) pool #%s (prefix %s) may be wrong.  Using default "
                      "assumptions for ORIGTERM\n", poolnum(m), m->mpl_prefix));
  else if (r == -1)
    add(m, mpl_format("ERROR: pool #%s (prefix %s) not in ORVEX poolinfo\n", poolnum(m),
                      m->mpl_prefix));
}

void settle_terms(mpl *m, mb *b) {
  if (issuer_data(m) || m->mpl_request_kind == 6 || m->mpl_request_kind == 7) {
    if (m->mpl_origwam) b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_origwam);
    // The original WAM is here the time to the balloon, and the amortization term takes its place.
    // With mpl_origwam 120 and no mpl_amortterm, the balloon age becomes 120 and the term 360,
    // which later gives a gap of 240 months.
    if (m->mpl_balloonterm) {
      b->hd.mb_balloon_age = b->hd.mb_orig_term;
      b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_amortterm ? m->mpl_amortterm : kDefaultTerm);
    }
  } else {
    agency_terms(m, b);
  }
  if (m->mpl_given_flags[kMplGivenBalloonterm])
    b->hd.mb_balloon_age = static_cast<int16_t>(m->mpl_balloonterm);
  if (m->mpl_origterm > 0) {
    // A reported original term is the full term of a level pool but the balloon date of a balloon
    // pool. In the second case 84 goes to the balloon age, while the term comes from
    // mpl_amortterm, or from the default if no balloon age was settled before.
    if (m->mpl_balloonterm == 0 && b->hd.mb_balloon_age == 0) {
      b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_origterm);
    } else {
      if (m->mpl_amortterm > 0) b->hd.mb_orig_term = static_cast<int16_t>(m->mpl_amortterm);
      else if (b->hd.mb_balloon_age < 1) b->hd.mb_orig_term = kDefaultTerm;
      b->hd.mb_balloon_age = static_cast<int16_t>(m->mpl_origterm);
    }
  }
  m->mpl_balloonterm = b->hd.mb_balloon_age > 0 ? b->hd.mb_balloon_age : 0;
  if (m->mpl_balloonterm) {
    m->mpl_amortterm_pi = b->hd.mb_orig_term;
    m->mpl_amort_beyond_balloon = b->hd.mb_orig_term - b->hd.mb_balloon_age;
  } else {
    m->mpl_amort_beyond_balloon = 0;
  }
  // A CDO deal takes the pool's balloon as its end: nothing amortises beyond it.
  if (requested_by_cdo(m)) m->mpl_amort_beyond_balloon = 0;
  // A changed term makes the earlier ages and remaining terms meaningless, so they are discarded
  // before the fallbacks can reuse them.
  if (m->mpl_amortterm_pi != b->hd.mb_orig_term) {
    m->mpl_amortterm_pi = b->hd.mb_orig_term;
    m->mpl_curwam_pi = m->mpl_wam_pi = m->mpl_curwala_pi = m->mpl_wala_pi2 = kNoPrevious;
  }
}

void settle_coupons(mpl *m, mb *b) {
  if (m->mpl_curnet > 1 && m->mpl_curnet < 20) {
    m->mpl_netcpn = m->mpl_curnet;
  } else {
    add(m, mpl_format("SNOTE: netrate for pool ( %s ) not reported, previous month value used\n",
                      poolnum(m)));
  }
  // The previous WAC is not stored; it is rebuilt as net coupon plus servicing. With net 5.5,
  // servicing 0.5 and no usable current WAC, the candidate is 6.0 and the servicing stays 0.5.
  const double w = pool_fixed_wac(m, m->mpl_netcpn, m->mpl_curwac, m->mpl_netcpn + m->mpl_curserv,
                                  m->mpl_origwac, 1, m->mpl_allow_neg_curserv);
  m->mpl_curserv = w - m->mpl_netcpn;
  // A fee strictly between 0 and 5 is kept. Otherwise agency pools get the header rate, which
  // setup_block set to 0.
  if (!(m->mpl_cf_servfee > 0 && m->mpl_cf_servfee < 5))
    m->mpl_cf_servfee = issuer_data(m) ? m->mpl_curserv : b->hd.mb_serv_rate;
}

void settle_wam_wala(mpl *m, const mb *b, int32_t asof) {
  if (m->mpl_amortterm_pi < 1 || m->mpl_amortterm_pi > kMaxTerm) m->mpl_amortterm_pi = b->hd.mb_orig_term;
  // Turns a missing WAM into a number that normally stays above the limit of 998 after ageing, so
  // that pool_fixed_wam rejects it and falls back.
  if (m->mpl_curwam < 6) m->mpl_curwam = 9999;
  const int32_t issue = m->mpl_issue_month, matur = m->mpl_matur_month;
  const int32_t start = m->mpl_first_pay_month ? m->mpl_first_pay_month : issue;
  const int32_t offset = m->mpl_request_kind == 4 ? 0 : m->mpl_amort_beyond_balloon;
  // The reported WAM is counted from the start month and aged here: 360 reported, 24 months on,
  // with no gap, gives 336. Request kind 4 leaves the gap out of this candidate, though the
  // fallbacks still add it.
  m->mpl_curwam_pi = pool_fixed_wam(m, asof, issue, matur, m->mpl_curwam - (asof - start) + offset,
                                    m->mpl_curwam_pi, m->mpl_origwam, m->mpl_amort_beyond_balloon, 1);
  if (issuer_data(m) || m->mpl_wam_pi < 1 || m->mpl_wam_pi > kMaxTerm)
    m->mpl_wam_pi = matur ? m->mpl_amort_beyond_balloon + matur - asof : m->mpl_curwam_pi;
  if (m->mpl_wam_pi > m->mpl_amortterm_pi) m->mpl_wam_pi = m->mpl_amortterm_pi;
  // Must follow the WAM, since mpl_curwam_pi limits the age that can be accepted.
  m->mpl_curwala_pi = pool_fixed_wala(m, asof, issue, m->mpl_curwala, m->mpl_curwala_pi,
                                      m->mpl_origwala, m->mpl_amortterm_pi, m->mpl_origwam,
                                      m->mpl_curwam_pi, m->mpl_amort_beyond_balloon, 1);
  if (m->mpl_amortterm_pi < m->mpl_curwam_pi + m->mpl_curwala_pi && m->mpl_agency != MPL_CMHE)
    add(m, mpl_format("SWARNING: (POOLINFO) pool #%s origterm(%d)<wam(%d)+wala(%d).  Please "
                      "investigate.\n", poolnum(m), m->mpl_amortterm_pi, m->mpl_curwam_pi,
                      m->mpl_curwala_pi));
  // This is the calendar age, kept apart from the reported WALA; an as-of month before issue
  // counts as age 0.
  if (issuer_data(m) || m->mpl_wala_pi2 < 1 || m->mpl_wala_pi2 > m->mpl_amortterm_pi) {
    m->mpl_wala_pi2 = issue ? asof - issue : m->mpl_curwala_pi;
    if (m->mpl_wala_pi2 < 0) m->mpl_wala_pi2 = 0;
  }
}

} // namespace

int32_t pool_fix_data(mpl *m, mb *b) {
  setup_block(m, b);
  if (m->mpl_curnet > 1 && m->mpl_curnet < 40) m->mpl_netcpn = m->mpl_curnet;
  // Only a spread above 0 and below 5 replaces the servicing. Otherwise the old value survives,
  // and settle_coupons uses it to rebuild the previous WAC.
  if (m->mpl_netcpn < m->mpl_curwac && m->mpl_curwac < m->mpl_netcpn + 5)
    m->mpl_curserv = m->mpl_curwac - m->mpl_netcpn;
  if (m->mpl_fix_dates) {
    // Filling both dates and the factor before check_dates keeps a pool with missing dates from
    // being turned away there.
    if (m->mpl_issue_month < 1) m->mpl_issue_month = m->mpl_asof_month;
    if (m->mpl_matur_month < 1) m->mpl_matur_month = m->mpl_asof_month + 360;
    if (m->mpl_factors[0] <= 0 && m->mpl_request_kind != 37 && m->mpl_agency != MPL_DEAL_FILE)
      m->mpl_factors[0] = 1.0;
  }
  int32_t asof = m->mpl_asof_month;
  if (check_dates(m, asof)) {
    if (const char *const *types = pool_types_of(m->mpl_agency))
      m->mpl_pooltype = pool_type_position(types, m->mpl_prefix);
    settle_terms(m, b);
    settle_coupons(m, b);
    settle_wam_wala(m, b, asof);
    if (m->mpl_zip && std::strlen(m->mpl_zip) == 5) pool_zipcol_to_state(m);
    // Only entries with both limits at zero are changed; a single zero is kept as a real limit.
    for (mpl_arm_entry *e = m->mpl_armp; e; e = e->next)
      if (e->RESETCAP == 0 && e->RESETFLR == 0) e->RESETCAP = e->RESETFLR = 999;
    m->mpl_giant = pool_is_mega(m);
  }
  hand_over(m, b);
  return 0;
}
