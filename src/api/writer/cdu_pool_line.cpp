// The collateral record writer of update files: the kind of line, the head that the collateral
// parser reads by position, and the keywords that follow it.
#include "api/writer/cdu_pool_line.h"

#include <cmath>
#include <cstring>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/writer/cdu_arm_terms.h"
#include "api/writer/cdu_block_record.h"
#include "api/writer/cdu_pool_conversion.h"
#include "api/writer/cdu_write_state.h"
#include "deal/errors/errdie.h"
#include "deal/items/amort_info.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "parser/collateral/shape_keywords.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/keywords.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

const char CMO_MSG_WCDU_POOL_NOT_SUPPORTED[] =
    "Update-file collateral lines with %s are not supported yet";

namespace {

// Cash-flow types and the pool category that choose a line's kind.
constexpr int32_t kCftypeBond = 33;
constexpr int32_t kCftypeT = 35;
constexpr int32_t kCftypeWholeBusiness = 49;
constexpr int8_t kCategorySwap = 8;
constexpr int8_t kBalloonSchedNone = 5;
constexpr int8_t kDaycountVector = 7;

// The master servicing conventions that the stored record cannot give back: a day count by
// vector or with BOND, and a business-day rule that needs a day number or components (the
// record keeps only the rule's code).
const char *master_serv_unsupported(const cmpiserv &s) {
  if (s.cmpiserv_master_serv <= 0.0) return nullptr;
  const daycount *dc = s.cmpiserv_daycount_mast.get();
  if (dc && (dc->bond || dc->method >= DC_VECTOR))
    return "master servicing day counts by vector or BOND";
  const int32_t bd = s.cmpiserv_mast_bdconv;
  if (cm_wcdu_bd_takes_count(bd) || bd == BD_COMBINATION)
    return "master servicing business-day rules with a day number or components";
  return nullptr;
}

// The first feature of the pool that this writer cannot write yet, or NULL: each one is named,
// so that a file never leaves out a pool's terms silently.
const char *unsupported_feature(const pool &p, char kind, const cdu_pool_line_args &a) {
  if (kind != 'M') return "a line kind other than \"M\"";
  if (const char *arm = cm_wcdu_arm_unsupported(a.handle, p, a.arm)) return arm;
  if (p.pi_loanattrp) return "loan attributes";
  if (p.pi_ymp) return "yield maintenance";
  if (p.pi_loanstatp) return "loan status tables";
  if (p.pi_xrs_frac) return "strip fractions";
  if (p.pi_gtpm_kind == 1 || p.pi_gtpm_kind == 2) return "graduated or tiered payments";
  if (p.pi_gtpm_kind == 4) return "prefunding";
  if (p.pi_mega) return "mega pools";
  if (p.pi_amort_type == CMO_AMORT_SCHEDULE || p.pi_amort_type == CMO_AMORT_PMT_SCHEDULE ||
      p.pi_amort_type == CMO_AMORT_FORMULA)
    return "amortisation schedules or formulas";
  if (p.pi_component) return "component loans";
  if (p.pi_actfactor > 0.0 && (p.pi_agency == CMO_AGENCY_GNMA || p.pi_agency == CMO_AGENCY_GNM2))
    return "actual factors";
  for (int i = 0; i < CMO_PI_HIST_LEN; ++i)
    if (p.pi_psa_hist[i] != 0.0f || p.pi_cpr_hist[i] != 0.0f) return "prepayment history";
  const cmpiserv *s = p.pi_cmpiservp;
  if (!s) return nullptr;
  if (s->cmpiserv_flags & CMO_SERV_HAS_FORMULA) return "formulas";
  if (s->cmpiserv_init_surv_factor > 0.0 && s->cmpiserv_init_surv_factor != 1.0)
    return "initial survival factors";
  if (s->cmpiserv_amortp || s->serv_amort_sched || s->serv_amort_vect)
    return "amortisation terms or schedules";
  if (s->cmpiserv_pistlp || s->cmpiserv_pirmlp || s->cmpiserv_piwbp)
    return "student-loan, reverse-mortgage or whole-business records";
  if (s->cmpiserv_arrearagep || s->cmpiserv_deferintp || s->cmpiserv_pikp)
    return "arrearage, deferred interest or payment in kind";
  if (const char *master = master_serv_unsupported(*s)) return master;
  if (s->cmpiserv_non_performing > 1) return "non-performing kinds";
  if (s->cmpiserv_nextpay_mos > 0 || s->cmpiserv_firstpay_mos > 0) return "next or first pay dates";
  if (s->cmpiserv_daycount || s->cmpiserv_businessday) return "loan day counts";
  if (s->serv_forb_amount != 0.0) return "forbearance";
  if (s->serv_unmodified_pip) return "unmodified terms";
  return nullptr;
}

// The entry of a NULL-terminated keyword list, or "" for a code outside it.
const char *list_name(const char *const *list, int32_t code) {
  for (int32_t i = 0; code >= 0 && list[i]; ++i)
    if (i == code) return list[i];
  return "";
}

const char *daycount_name(int32_t code) { return list_name(blk_daycount_list, code); }
const char *busday_name(int32_t code) { return list_name(blk_businessday_list, code); }

// A name field: the long form behind a leading "@".
const char *pool_number(const pool &p) {
  return p.pi_pnum[0] == '@' && p.pi_pnum_long ? p.pi_pnum_long : p.pi_pnum;
}

// The day count of the head, when either code is set and the method is not VECTOR.
std::string head_daycount(const pool &p) {
  const int32_t dc = p.pi_daycount, bd = p.pi_businessday > 0 ? p.pi_businessday : 0;
  if (dc == kDaycountVector || (dc == 0 && bd == 0)) return "";
  return cdu_format(" %s %s", daycount_name(dc), busday_name(bd));
}

// Whether the line's rates are written gross (with the servicing fee): for whole-loan deals,
// pools marked gross and agencies from 10 on; agency pools are written net.
bool gross_form(const pool &p, const cdu_pool_line_args &a) {
  return cm_wcdu_wide_category(a.handle->ocmo_deal_category) || p.pi_coupon_type == 1 ||
         p.pi_agency >= 10;
}

// Coupon, factor, balance and fees, in the gross or the net form (the coupon net of the
// servicing fee).
void coupon_factor_balance(cdu_sink &out, const pool &p, const cdu_pool_line_args &a) {
  std::string text;
  if (gross_form(p, a)) {
    text = cdu_trimmed_limited(cdu_format(" WAC %15.12f", p.pi_wac + p.pi_servfee), 9);
    if (p.pi_factor == 1e-20) text += cdu_format(" 1e-20 %12.2f", p.pi_origbal);
    else text += cdu_format(" %14.12f %12.2f", p.pi_factor, p.pi_origbal);
    text += head_daycount(p);
    text += cdu_trimmed_limited(cdu_format(" %14.12f", p.pi_servfee), 8);
    text += cdu_trimmed_limited(cdu_format(" %14.12f", p.pi_gdi_servfee), 8);
  } else {
    text = cdu_format(" %6.4f %15.12f %12.2f", p.pi_wac, p.pi_factor, p.pi_origbal);
    text += head_daycount(p);
    text += cdu_format(" %6.4f %6.4f", p.pi_servfee, p.pi_gdi_servfee);
  }
  out.put(text);
}

// Term loans, terms (remaining term with the age, book-value term with the age since issue, the
// original term) and the balloon.
void terms(cdu_sink &out, const pool &p) {
  if (p.pi_category == CMO_POOL_CAT_TERMLOAN) out.put(" CATEGORY TERMLOAN");
  out.putf(" %3d", p.pi_remterm);
  if (p.pi_wala >= 0) out.putf(":%d", p.pi_wala);
  out.putf(" %3d", p.pi_bv_remterm);
  if (p.pi_age_since_issue >= 0) out.putf(":%d", p.pi_age_since_issue);
  out.putf(" %d", p.pi_origterm < 1 ? 360 : p.pi_origterm);
  if (p.pi_balloon != 0 && p.pi_balloon != -999 && p.pi_balloon_sched != kBalloonSchedNone) {
    // The deal's default schedule goes without its name: the reader gives it back.
    const char *sched = p.pi_balloon_sched == out.deal->coll.default_balloon_sched
                            ? ""
                            : list_name(balloonsched_list, p.pi_balloon_sched);
    out.putf(" BALLOON %s%s %d", p.pi_balloon_io ? "IO " : "", sched, p.pi_balloon);
  }
}

// State and ZIP code, ownership percentages, group and reference identifier.
void common_keywords(cdu_sink &out, const pool &p) {
  if (std::strlen(p.pi_state) == 2) {
    out.putf(" STATE %s", p.pi_state);
    if (std::strlen(p.pi_zip) == 5) out.putf(" %s", p.pi_zip);
  }
  if ((p.pi_pct < 99.9999999 || std::abs(p.pi_int_pct - 100.0) > 1e-7) && p.pi_agency != 92) {
    out.put(" PCT " + cdu_trimmed(cdu_format("%15.12f", p.pi_pct)));
    out.put(" " + cdu_trimmed(cdu_format("%15.12f", p.pi_int_pct)));
  }
  if (p.pi_groupno != 0)
    out.put(" " + cm_entity_name(out.deal, CMO_ENTITY_GROUP, p.pi_groupno));
  if (p.pi_cmpiservp && p.pi_cmpiservp->cmpiserv_ref_id)
    out.putf(" REF_ID %s", p.pi_cmpiservp->cmpiserv_ref_id);
}

// " MASTER_SERV [day count] [business-day rule] rate". A convention the reader would fill in
// itself is written out when it differs from what it would take: without conventions the
// reader gives the master fee the servicing fee's day count and the pool's business-day rule,
// so a plain 30/360 or a NONE rule is written by name when those differ.
void master_servicing(cdu_sink &out, const pool &p, const cmpiserv &s) {
  if (s.cmpiserv_master_serv <= 0.0) return;
  std::string text = " MASTER_SERV";
  const daycount *dc = s.cmpiserv_daycount_mast.get();
  const daycount *servfee = s.cmpiserv_daycount_servfee.get();
  if (dc || (servfee && servfee->method != DC_30360))
    text += cdu_format(" %s", daycount_name(dc ? dc->method : static_cast<uint8_t>(DC_30360)));
  const int32_t bd = s.cmpiserv_mast_bdconv;
  if (bd > 0 || p.pi_businessday > 0) text += cdu_format(" %s", busday_name(bd > 0 ? bd : 0));
  out.put(text + " " + cdu_trimmed(cdu_format("%.12f", s.cmpiserv_master_serv)));
}

// Current payment, initial bond value, payment frequency, accrual lag, master servicing, the
// trustee fee and the non-performing mark.
void payment_keywords(cdu_sink &out, const pool &p) {
  if (p.pi_curpmt > 0.0) {
    std::string amount = cdu_format(" %.2f", p.pi_curpmt);
    if (amount == " 0.00") amount = " 1e-10";
    out.put(" CURPMT" + amount);
  }
  if (p.pi_init_bv > 0.0) out.putf(" INIT_BV %.9f", p.pi_init_bv);
  const cmpiserv *s = p.pi_cmpiservp;
  if (!s) return;
  if (s->cmpiserv_pmts_per_year >= 1 && s->cmpiserv_pmts_per_year <= 11)
    out.putf(" FREQ %s", format_freq(s->cmpiserv_pmts_per_year));
  if (s->cmpiserv_accrual_lag > 0) out.putf(" ACCRUAL_LAG %d", s->cmpiserv_accrual_lag);
  master_servicing(out, p, *s);
  // The loan's own trustee fee: without it the line read back would lose the fee, which the
  // collateral line also counts in the loan's add-on fee.
  if (s->cmpiserv_trustee > 0.0)
    out.put(" TRUSTEE " + cdu_trimmed(cdu_format("%.12f", s->cmpiserv_trustee)));
  if (s->cmpiserv_non_performing == 1) out.put(" NON_PERFORMING");
}

// A number the hook may give at the tag; 0 without a hook or an answer.
double hook_double(const cdu_pool_line_args &a, const char *tag, pool &p) {
  double value = 0.0;
  if (a.hook) a.hook(const_cast<char *>(tag), &value, &p);
  return value;
}

// " AMORT IO_AMT a" or " AMORT IO_PCT p" before the kind word, when the hook gave either.
bool io_amount_or_pct(cdu_sink &out, double amount, double pct, const char *kind) {
  if (amount > 0.0) out.putf(" AMORT IO_AMT %.2f %s", amount, kind);
  else if (pct > 0.0) out.putf(" AMORT IO_PCT %.8f %s", pct, kind);
  else return false;
  return true;
}

// The amortisation keyword of the line by the pool's amortisation type; the types that need a
// schedule, a formula or the extra amortisation record are refused before the line is begun.
void amortisation(cdu_sink &out, pool &p, const cdu_pool_line_args &a) {
  const double io_amt = hook_double(a, "AMORT_IO_AMT:", p);
  const double io_pct = hook_double(a, "AMORT_IO_PCT:", p);
  const int32_t io_months = p.pi_noamort_mos;
  switch (p.pi_amort_type) {
  case CMO_AMORT_REGULAR:
    io_amount_or_pct(out, io_amt, io_pct, "LEVEL_PMT");
    return;
  case CMO_AMORT_NONE: {
    out.put(" AMORT NONE");
    if (io_months > 0 && io_months != 999) out.putf(" FOR %d", io_months);
    const double post_io = hook_double(a, "POST_IO_CURPMT:", p);
    if (post_io > 0.0) out.putf(" {#VERCOMP}{3.3e}{POST_IO_CURPMT %.2f}{}", post_io);
    int32_t interest_schedule = 0;
    if (a.hook) a.hook(const_cast<char *>("ASK_INTSCHED:"), &interest_schedule, &p);
    if (interest_schedule)
      cm_errdief(out.deal, CMO_ERRCHK_FATAL, CMO_MSG_WCDU_POOL_NOT_SUPPORTED,
                 "interest schedules (ASK_INTSCHED)");
    return;
  }
  case CMO_AMORT_MINPMT: out.put(" AMORT MINPMT"); return;
  case CMO_AMORT_LEVEL_PRINC:
    if (io_months >= 1) out.putf(" AMORT NONE FOR %d LEVEL_PRINC", io_months);
    else if (!io_amount_or_pct(out, io_amt, io_pct, "LEVEL_PRINC")) out.put(" AMORT LEVEL_PRINC");
    return;
  default: return;
  }
}

} // namespace

char cm_cdu_pool_line_kind(const pool &p) {
  if (p.pi_cmop || p.pi_ocmop_child) return 'C';
  if (p.pi_cftype == kCftypeT) return 'T';
  if (p.pi_cftype == kCftypeBond) return 'B';
  if (p.pi_category == kCategorySwap) return 'D';
  if (p.pi_cftype == kCftypeWholeBusiness) return 'W';
  return 'M';
}

void cm_write_cdu_1pool(cdu_sink &out, pool &p, const cdu_pool_line_args &a) {
  const char kind = cm_cdu_pool_line_kind(p);
  if (const char *missing = unsupported_feature(p, kind, a)) {
    cm_errdief(out.deal, CMO_ERRCHK_FATAL, CMO_MSG_WCDU_POOL_NOT_SUPPORTED, missing);
    return;
  }
  // Blank names would end the positional fields early: they are written as the generic names.
  if (!p.pi_pnum[0] || p.pi_pnum[0] == ' ') std::strcpy(p.pi_pnum, "000000");
  if (!p.pi_pooltype[0] || p.pi_pooltype[0] == ' ') std::strcpy(p.pi_pooltype, "00");
  const char *prefix = (a.flags & 2) ? "" : "\n";
  out.putf("%s%c %10s", prefix, kind, pool_number(p));
  out.putf(" %5s %2s", list_name(ocmoagency_name_mbs, p.pi_agency), p.pi_pooltype);
  coupon_factor_balance(out, p, a);
  terms(out, p);
  common_keywords(out, p);
  payment_keywords(out, p);
  if (a.arm) cm_wcdu_write_arm_terms(out, a.handle, p, *a.arm, gross_form(p, a));
  amortisation(out, p, a);
  if (a.no_check) out.put(" NO_CHECK");
  else if (a.hook) a.hook(const_cast<char *>("NO_CHECK:"), out.fp, &p);
  if (a.status_text) out.putf(" %s ", a.status_text);
  if (a.arm) cm_wcdu_write_stage_records(out, a.handle, p, *a.arm, gross_form(p, a));
}

extern "C" OCMO_API int32_t ocmo_write_cdu_1pool(OCMO *ocmop, FILE *fp, char *mem, void *pip,
                                                 void *arm, const char *status_text,
                                                 int32_t no_check, int32_t flags,
                                                 ocmo_cdu_hook_fcn hook) {
  ocmo_entry(ocmop, "OCMO_WRITE_CDU_1POOL", [&] {
    cdu_sink out{ocmop->ocmo_cmop, fp, mem};
    cdu_pool_line_args a;
    a.handle = ocmop;
    a.arm = static_cast<pi_arm *>(arm);
    a.status_text = status_text;
    a.no_check = no_check;
    a.flags = flags;
    a.hook = hook;
    auto *p = static_cast<pool *>(pip);
    const cm_pool_converted_for_write converted(ocmop->ocmo_cmop, p);
    cm_write_cdu_1pool(out, *p, a);
  });
  return 0;
}
