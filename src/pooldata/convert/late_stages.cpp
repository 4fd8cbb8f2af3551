// The raw-record conversion from forbearance to the accrual days: treatments and loan
// modification, agency values, taken-over texts, ages, factors, formulas, amounts relative to
// the face, delinquency status, loan attributes and the CDO fields.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "pooldata/convert/arm_conversion.h"
#include "pooldata/convert/conversion_steps.h"
#include "pooldata/convert/list_conversions.h"
#include "pooldata/convert/loan_data_fields.h"
#include "pooldata/convert/packed_loan_data.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/loan_data_items.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/onx_records.h"
#include "util/calendar.h"

namespace {

// Request kinds whose loan data the connection keeps for the engine (`mpl_ldp`): the history
// header, the new-issue file and the history tree's supplementary files.
bool history_request_kind(int32_t kind) {
  // Kinds 33 to 35 and 37 lie between these but do not count.
  return kind == 32 || kind == 36 || (kind >= 38 && kind <= 45);
}

// The index name and the collateral as-of date the pool's loan data carries; the last item of
// each name counts.
void take_loan_data_marks(mpl *m, const cmo_loandata_item *items) {
  for (const cmo_loandata_item *e = items; e; e = e->next) {
    // An item of this name without a text leaves the index name and its flag as they were.
    if (std::strcmp(e->ld_name, "EXT_INDEX_NAME") == 0 && e->ld.ld_strval) {
      std::free(m->mpl_ext_index_name);
      m->mpl_ext_index_name = mpl_copy_text(e->ld.ld_strval);
      m->mpl_ext_index_given = 1;
    } else if (std::strcmp(e->ld_name, "COLLAT_ASOF_DATE") == 0) {
      m->mpl_collat_asof_date = static_cast<int32_t>(e->ld.ld_value);
    }
  }
}

// "AS_LOSS" 1, "AS_NONPBAL" 2; any other text is reported and fails the conversion. The line
// names the pool by the deal's pool record, else by the number searched.
bool treatment(mpl *m, const char *text, const char *field, int32_t &to) {
  // An absent text is no error: the treatment set earlier stays.
  if (!text) return true;
  if (std::strcmp(text, "AS_LOSS") == 0) {
    to = 1;
  } else if (std::strcmp(text, "AS_NONPBAL") == 0) {
    to = 2;
  } else {
    const char *pool = m->mpl_pip ? m->mpl_pip->pi_pnum : m->mpl_poolnum ? m->mpl_poolnum : "";
    conversion_error(m, "ERROR: Invalid value for %s on pool %s: %s", field, pool, text);
    return false;
  }
  return true;
}

// Moves a text from the raw record to the connection without copying. The old text is freed and
// the raw pointer cleared, so that the text has one owner; an absent raw text leaves the
// connection's text in place.
void take_text(char *&to, char *&from) {
  if (!from) return;
  std::free(to);
  to = from;
  from = nullptr;
}

const char *const kAssetTypes[] = {"DEAL", "POOL",     "LOAN", "BOND", "EQUITY",
                                   "REF",  "TERMLOAN", "SWAP", nullptr};
// Runs parallel to kAssetTypes: "REF" at position 5 gives code 7. A new name needs its code at the
// same position, before the closing null of the name list.
const int32_t kAssetTypeCodes[] = {2, 0, 1, 5, 10, 7, 11, 8};
// The position is the day-count code itself, so the order must not change.
const char *const kDaycounts[] = {"30360", "ACTUAL360",   "ACTUAL365",   "ACTUALACTUAL",
                                  "30365", "ACTUALCY360", "ACTUALCY365", "VECTOR", nullptr};

// An unknown name falls back to 0, the same code as "30360".
int32_t daycount_code(const char *name) {
  const int32_t i = pool_type_position(kDaycounts, name);
  return i < 0 ? 0 : i;
}

// Agencies whose absent loss carry-over means none.
bool loss_not_carried(int32_t agency) {
  switch (agency) {
  case 11: case 12: case 18: case 21: case 27: case 64: case 83: return true;
  default: return false;
  }
}

// A given count wins, and without a last payment date the loan counts as one month behind.
// Otherwise the count is the months since the last payment less one, not below zero: a payment
// three months before the as-of month gives 2, or 1 when bit 0x80 of the availability flags is
// set.
int32_t months_delinquent(const mpl *m, const rpi *r) {
  if (rpi_given(r->mosdelinq)) return r->mosdelinq;
  if (!r->lastpaydt) return 1;
  int32_t n = m->mpl_asof_month - yyyymmdd_calc(r->lastpaydt) - 1;
  if (n < 0) n = 0;
  if (n > 0 && (m->mpl_delinq_avail & 0x80)) --n;
  return n;
}

// A paying loan: the state by the code and the months delinquent.
void live_loan_state(mpl *m, char code, int32_t months) {
  // Reached only with a positive factor, so the factor array exists. The status record must exist
  // too; it is freed again when the code gives no state.
  mpl_wl_status *s = m->mpl_wlrec;
  s->wl_balance = m->mpl_factors[0] * m->mpl_factor_base;
  switch (code) {
  case 'B': s->wl_loan_state = 9; return;
  case 'D':
    if (months < 1) return free_wl_status(m);
    // One and two months delinquent are states 1 and 2; three or more share state 3.
    s->wl_loan_state = months >= 3 ? 3 : months;
    return;
  case 'F': s->wl_loan_state = 4; return;
  case 'M': s->wl_loan_state = 11; s->wl_mos_delinq = 0; return;
  case 'O': s->wl_loan_state = 10; s->wl_mos_delinq = 0; return;
  case 'R': s->wl_loan_state = 5; return;
  default: free_wl_status(m); return;
  }
}

// A loan without balance: liquidated, REO or written off by the code.
void closed_loan_state(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  mpl_wl_status *s = m->mpl_wlrec;
  s->wl_mos_since_payoff = 0;
  // With no balance left, the status balance holds the raw net loss, which may be the missing
  // value; hence the test before it is used.
  s->wl_balance = c.raw->netloss;
  // Reads the net loss that convert_amounts has stored, so that stage must run first. A modified
  // loan without a loss keeps its own code.
  const bool modified_without_loss = m->mpl_loanmod != 0 && std::fabs(m->mpl_netloss) < 1e-9;
  // A loss outweighs the reported code: 'D' with a net loss of 500 becomes 'R' and ends in state 7
  // instead of losing its status. The change is made in the raw record itself.
  if (!modified_without_loss && rpi_given(s->wl_balance) && s->wl_balance != 0) r->delinq = 'R';
  switch (r->delinq) {
  case 'F': s->wl_loan_state = 6; return;
  case 'R':
    s->wl_loan_state = 7;
    if (rpi_given(r->mos_since_sale) && r->mos_since_sale > 0)
      s->wl_mos_since_payoff = r->mos_since_sale;
    return;
  case 'U': s->wl_loan_state = 8; return;
  // Takes back the flag that convert_delinquency set, since the loan ends without a status.
  case 'D': m->mpl_given_flags[0] = 0; return free_wl_status(m);
  default: return free_wl_status(m);
  }
}

// Accrual days of the next payments: the days go to the months before the next payment, the
// latest month first, 30 a month while more remain.
void place_accrual_days(mpl *m, int32_t days) {
  double *v = m->mpl_accrue_ndays;
  std::memset(v, 0, sizeof m->mpl_accrue_ndays);
  const int32_t freq = m->mpl_paymfreq;
  // A count equal to the regular period needs no entry: 90 days at four payments a year leaves the
  // whole array zero, the first element included.
  if (freq >= 1 && 360 / freq == days) return;
  v[0] = 1.0;
  // With the payment due now or already past there are no months to spread over, so all days go to
  // the first month.
  if (m->mpl_nmon2nextpay < 1) {
    v[1] = days;
    return;
  }
  // The days may cover at most the months of one payment period, 3 for a quarterly pool.
  int32_t k = freq >= 1 ? 12 / freq : 1;
  // For a quarterly pool, 3 months before payment and 92 days, months 3 and 2 get 30 each and
  // month 1 the remaining 32. The last month allowed takes whatever is left, so no day is lost.
  for (int32_t i = m->mpl_nmon2nextpay; i > 0 && k > 0 && days > 0; --i, --k) {
    const bool all = days < 31 || i == 1 || k == 1;
    v[i] = all ? days : 30;
    days = all ? 0 : days - 30;
  }
}

} // namespace

// The first treatment text that is not known ends the stage, and the fields after it, the loan
// modification among them, stay unconverted.
bool convert_forbearance(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  copy_if(m->mpl_forbearance_amount, r->forbearance_amount);
  if (r->forbearance_date) m->mpl_forbearance_date = r->forbearance_date;
  if (!treatment(m, r->forbearance_treatment, "FORBEARANCE_TREATMENT",
                 m->mpl_forbearance_treatment))
    return false;
  copy_if(m->mpl_forbearance2_amount, r->forbearance2_amount);
  if (!treatment(m, r->forbearance2_treatment, "FORBEARANCE2_TREATMENT",
                 m->mpl_forbearance2_treatment))
    return false;
  if (!treatment(m, r->addl_forbearance_method, "ADDL_FORBEARANCE_METHOD",
                 m->mpl_addl_forbearance_method))
    return false;
  copy_if(m->mpl_loanmod, r->loanmod);
  if (r->loanmod_date) m->mpl_loanmod_date = r->loanmod_date;
  copy_if(m->mpl_premod_rate, r->premod_rate);
  copy_if(m->mpl_premod_origterm, r->premod_origterm);
  copy_if(m->mpl_premod_ioperiod, r->premod_ioperiod);
  copy_if(m->mpl_premod_amorttype, r->premod_amorttype);
  copy_if(m->mpl_premod_balloonterm, r->premod_balloonterm);
  copy_if(m->mpl_arm_premod_wac, r->arm_premod_wac);
  // The months from issue to maturity, used below for verified data and for modified loans.
  const int32_t term = m->mpl_matur_month - m->mpl_issue_month;
  if (rpi_given(r->data_verified) && r->data_verified != 0) {
    m->mpl_data_verified = 1;
    // A balloon pool keeps its amortisation term, as its maturity is the balloon date and not the
    // end of the amortisation.
    if (m->mpl_balloonterm == 0) m->mpl_amortterm_pi = term;
    m->mpl_curwam = m->mpl_origwam = term;
    copy_if(m->mpl_curpmt2, r->curpmt);
  }
  // Only a maturity given by the raw record resets the original term. convert_ages runs later and
  // replaces it when the record has an amortisation term.
  if (m->mpl_loanmod != 0 && m->mpl_balloonterm == 0 && r->maturdate) m->mpl_origterm = term;
  if (std::strcmp(r->premod_fix_flt, "FLOAT") == 0) m->mpl_loanmod_kind = 2;
  else if (std::strcmp(r->premod_fix_flt, "FIX") == 0) m->mpl_loanmod_kind = 1;
  return true;
}

void convert_agency_values(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  if (m->mpl_agency == MPL_GNMA || m->mpl_agency == MPL_GNM2)
    onxcnn_code_gnma_type(m, m->mpl_property, &m->mpl_origwac, 0);
  // For these two agencies a deal dated before the issue month has a prefunding period, as long as
  // the gap between the two months.
  if ((m->mpl_agency == 27 || m->mpl_agency == 55) && m->mpl_deal_date > 0) {
    const int32_t deal_month = yyyymmdd_calc(m->mpl_deal_date);
    if (deal_month < m->mpl_issue_month) {
      m->mpl_prefundterm = m->mpl_issue_month - deal_month;
      m->mpl_curwala = m->mpl_asof_month - m->mpl_issue_month;
      m->mpl_prefundtype = 4;
      // An as-of date before the issue month would make the age negative. At an age of -2 the
      // remaining term is shortened by 2 and the age becomes 0.
      if (m->mpl_curwala < 1) {
        m->mpl_curwam += m->mpl_curwala;
        m->mpl_curwala = m->mpl_curwala_pi = 0;
        m->mpl_curwam_pi = m->mpl_amortterm_pi;
      }
    }
  }
  if (m->mpl_balloonterm != 0 && r->balloon_ext_list) pool_balloon_ext_rpi_to_mpl(m, r);
  if (r->assettype[0]) {
    const int32_t i = pool_type_position(kAssetTypes, r->assettype);
    // An unknown asset type leaves the earlier code, unlike an unknown day count, which becomes 0.
    if (i >= 0) m->mpl_asset_type = kAssetTypeCodes[i];
  }
  if (r->daycountname[0]) m->mpl_daycount = daycount_code(r->daycountname);
  if (r->servdaycountname[0]) m->mpl_servdaycount = daycount_code(r->servdaycountname);
}

// The texts are moved, so the raw fields are null afterwards and later stages must read them from
// the connection.
void convert_texts(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  take_text(m->mpl_poolname, r->poolname);
  take_text(m->mpl_amortsched, r->amortsched);
  take_text(m->mpl_intsched, r->intsched);
  take_text(m->mpl_callsched, r->callsched);
  take_text(m->mpl_callprot, r->callprot);
  take_text(m->mpl_addl_asset_string, r->addl_asset_string);
  // This test has to come before the move, which clears the raw pointer.
  if (r->mosdelinq_table) m->mpl_given_flags[0] = 1;
  take_text(m->mpl_mosdelinq_table, r->mosdelinq_table);
  take_text(m->mpl_drawlockout, r->drawlockout);
  take_text(m->mpl_stepupsched, r->stepupsched);
  take_text(m->mpl_stepupschedmonths, r->stepupschedmonths);
}

void convert_ages(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  const int32_t kind = m->mpl_request_kind;
  // The default goes into the raw record so that the age rule below finds it given.
  if (m->mpl_agency > 9 && !rpi_given(r->age_iss)) r->age_iss = 0;
  // convert_amounts reads this default when it works out the scheduled principal.
  if (!c.override_flag && kind == 8 && !rpi_given(r->assume_partial_prepay))
    r->assume_partial_prepay = 1;
  // The age at issue plus the months since then: an age of 2 at issue and an as-of date 10 months
  // later give 12.
  if (rpi_given(r->age_iss) && r->curbal > 0 && m->mpl_issue_month != 0)
    m->mpl_curwala_pi = m->mpl_curwala = r->age_iss + m->mpl_asof_month - m->mpl_issue_month;
  if ((kind == 8 || kind == 9) && m->mpl_agency > 9 && !rpi_given(r->curwam) && r->curbal > 0) {
    // A balloon pool qualifies when its balloon term is the pool record's amortisation term.
    if (m->mpl_balloonterm != 0 && m->mpl_pip)
      mpl_not_supported("The pool record's amortisation term in the remaining-term rule");
    if (m->mpl_balloonterm == 0)
      m->mpl_wam_pi = m->mpl_curwam_pi = m->mpl_matur_month - m->mpl_asof_month;
  }
  // Runs after the forbearance stage, so a given amortisation term wins over the term taken there
  // from the maturity date.
  if (m->mpl_balloonterm == 0) copy_if(m->mpl_origterm, r->amortterm);
  if (rpi_given(r->orignet)) {
    // The original net rate only fills current rates that are not positive, but replaces the
    // connection's original net rate in any case.
    if (m->mpl_curnet <= 0) m->mpl_curnet = r->orignet;
    if (m->mpl_netcpn <= 0) m->mpl_netcpn = r->orignet;
    m->mpl_orignet = r->orignet;
  }
  // -999 marks a servicing rate not yet known. It is derived after the block above because it
  // needs the original net rate stored there: 6.5 less 6.0 gives 0.5.
  if (m->mpl_curserv == -999.0 && m->mpl_orignet > 0)
    m->mpl_curserv = m->mpl_origwac - m->mpl_orignet;
}

void convert_factors(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  const double base = m->mpl_factor_base;
  if (m->mpl_factors) {
    copy_if(m->mpl_factors[0], r->factor);
    // A given balance overrides the given factor, so this must follow the copy: 250,000 on a base
    // of 1,000,000 gives 0.25.
    if (rpi_given(r->curbal) && base > 0) m->mpl_factors[0] = r->curbal / base;
    if (m->mpl_n_factors < 1) m->mpl_n_factors = 1;
    // The beginning balance becomes the second factor, so the array needs room for two; the count
    // is raised but not lowered.
    if (rpi_given(r->begbal) && base > 0) {
      m->mpl_factors[1] = r->begbal / base;
      if (m->mpl_n_factors < 2) m->mpl_n_factors = 2;
    }
  }
  // A new servicing rate or WAC drops the old master fee. The raw fee is copied afterwards, or it
  // would be cleared as well.
  if (rpi_given(r->curserv) || rpi_given(r->curwac)) m->mpl_mastfee_rate = 0.0;
  copy_if(m->mpl_mastfee_rate, r->mastfee_rate);
  if (rpi_given(r->mastfee_amt)) {
    m->mpl_mastfee_amt = r->mastfee_amt;
    m->mpl_mastfee_amt_given = 1;
  }
  if (rpi_given(r->curwam)) m->mpl_curwam = -1;
}

// A single ARM entry of a six-character agency pool number is the whole pool at its own coupon.
void settle_single_agency_entry(mpl *m, const rpi_conversion &c) {
  // Must run after the ARM stages are converted, because a next stage adds a second entry and the
  // pool then no longer qualifies.
  const mpl_arm_entry *head = m->mpl_armp;
  if (c.override_flag || !is_agency_pool(m->mpl_agency) || !head || head->next) return;
  if (!m->mpl_poolnum || std::strlen(m->mpl_poolnum) != 6) return;
  m->mpl_armp->arm_sub_pct = 100.0;
  m->mpl_armp->arm_netcpn = m->mpl_curnet;
  m->mpl_armp->arm_serv = m->mpl_curserv;
}

// ARMFLAG 0 marks a fixed-rate pool; any other given flag an ARM pool whose stages the raw
// record carries. Without the flag the stages the reader made are not used.
bool convert_arm_flag(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  if (!rpi_given(r->armflag)) return true;
  if (r->armflag == 0) {
    m->mpl_arm_state = 5;
    return true;
  }
  m->mpl_arm_state = m->mpl_request_kind == 32 ? 1 : 3;
  // Comes before the steps and components below, which copy the entry filled here as their
  // template.
  if (r->arm_list && pool_arm_rpi_to_mpl(m, r) != 0) return false;
  settle_single_agency_entry(m, c);
  // Rate steps take precedence over components. Components are used only while there is a single
  // entry, since each of them is a copy of that one.
  if (r->stepup_info) pool_step_rpi_to_mpl(m, r);
  else if (r->armc_list && m->mpl_armp && !m->mpl_armp->next) pool_armc_rpi_to_mpl(m, r);
  return true;
}

bool convert_arm_data(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  if (!convert_arm_flag(c)) return false;
  // A payment formula counts only when the pool has no constant payment; servicing and WAC
  // formulas count regardless.
  const bool formula = (r->curpmt_formula && m->mpl_constant_pmt <= 0) || r->curserv_formula ||
                       r->curwac_formula;
  if (m->mpl_pip && formula) mpl_not_supported("Handing POOLPIPE formulas to the pool record");
  if (r->geo_list) pool_geo_rpi_to_mpl(m, r);
  return true;
}

// Shortfalls are amounts when the month's interest is known (or there is no net coupon to
// scale by), else fractions of a month's net interest on the face.
void convert_shortfalls(mpl *m, const rpi *r, double base) {
  // convert_amounts copies the interest payment just before the call, so this test already sees
  // the raw record's value.
  if (m->mpl_curnet <= 0 || rpi_given(m->mpl_intpmt)) {
    copy_if(m->mpl_intshort, r->intshort);
    copy_if(m->mpl_intloss, r->intloss);
    copy_if(m->mpl_ssrashort, r->ssrashort);
  } else {
    // A base of 1,000,000 at a net coupon of 6 earns 5,000 a month, so a shortfall of 250 is
    // stored as 0.05. The coupon is positive here, which keeps the divisor from being zero.
    const double month_interest = base * (m->mpl_curnet / 1200);
    if (rpi_given(r->intshort)) m->mpl_intshort_rate = r->intshort / month_interest;
    if (rpi_given(r->intloss)) m->mpl_intloss_rate = r->intloss / month_interest;
    if (rpi_given(r->ssrashort)) m->mpl_ssrashort_rate = r->ssrashort / month_interest;
  }
  // With no reported shortfall, a pool paid down to zero on a known day has it calculated.
  if (!rpi_given(r->intshort) && rpi_given(r->payoff_day) && m->mpl_factors &&
      m->mpl_factors[0] == 0.0)
    pool_calc_fullprep_intshort(m, r->payoff_day);
}

void convert_amounts(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  copy_if(m->mpl_cfshort, r->cfshort);
  const double base = m->mpl_factor_base;
  // What follows is stored relative to the face, so without a positive base only the cash-flow
  // shortfall above is taken.
  if (base <= 0) return;
  // The default is 0 for the listed agencies and for overrides, else 1. It is written to the raw
  // record because the loss rules below test it there.
  if (!rpi_given(r->loss_is_carryover))
    r->loss_is_carryover = loss_not_carried(m->mpl_agency) || c.override_flag ? 0 : 1;
  if (!rpi_given(r->schedamt) && !rpi_given(r->prepamt) && rpi_given(r->curwac) &&
      r->assume_partial_prepay == 1) {
    if (m->mpl_sched_from_payment == 1 && m->mpl_arm_state == 0 && m->mpl_pip)
      mpl_not_supported("The pool record's payment in the scheduled principal");
    if (rpi_given(r->curpmt)) {
      // The scheduled principal is worked out on the balance before this period, the previous
      // factor times the base.
      const double b = m->mpl_prev_factor * base;
      r->schedamt = pool_calc_sched_princ(m, b, r->curpmt, r->curwac, b);
    }
  }
  if (rpi_given(r->netloss)) m->mpl_netloss = r->netloss / base;
  if (rpi_given(r->serv_reimbursement)) m->mpl_serv_reimbursement = r->serv_reimbursement / base;
  if (rpi_given(r->trust_adjustment)) m->mpl_trust_adjustment = r->trust_adjustment / base;
  // Codes 2 and 3 take off the loss already carried: 0.05 with 0.03 carried leaves 0.02. Code 2
  // needs a reported loss, code 3 does not.
  if ((r->loss_is_carryover == 2 && rpi_given(r->netloss)) || r->loss_is_carryover == 3)
    m->mpl_netloss -= m->mpl_loss_carried;
  // Under code 1 a pool that had no balance before this period takes no further loss.
  if (r->loss_is_carryover == 1 && m->mpl_prev_factor <= 0) m->mpl_netloss = 0.0;
  if (rpi_given(r->schedamt) && m->mpl_factors) {
    // Principal paid is the drop in the factor times the base. From 0.50 to 0.48 on 1,000,000 it
    // is 20,000; with 5,000 scheduled, 15,000 or 0.015 is prepayment. A difference under one cent
    // counts as none.
    const double paid = (m->mpl_prev_factor - m->mpl_factors[0]) * base;
    m->mpl_prepamt = std::fabs(paid - r->schedamt) >= 0.01 ? (paid - r->schedamt) / base : 0.0;
    // The drop in the balance includes the loss, which on request is not counted as prepayment.
    if (r->adjust_prepay_with_loss == 1) m->mpl_prepamt -= m->mpl_netloss;
  }
  if ((m->mpl_assume_sched_princ || r->assume_sched_prin == 1) && m->mpl_factors &&
      m->mpl_factors[0] == 0.0 && m->mpl_prev_factor > 0)
    pool_assume_sched_princ(m);
  // A reported prepayment comes last so that it replaces the derived one.
  if (rpi_given(r->prepamt)) m->mpl_prepamt = r->prepamt / base;
  copy_if(m->mpl_intpmt, r->intpmt);
  convert_shortfalls(m, r, base);
  copy_if(m->mpl_ym, r->ym);
  copy_if(m->mpl_ym_factor, r->ym_factor);
  copy_if(m->mpl_preppen, r->preppen);
  copy_if(m->mpl_fc_profit, r->fc_profit);
}

void convert_delinquency(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  // months_delinquent tests a bit of these flags, so they are copied first.
  copy_if(m->mpl_delinq_avail, r->delinq_avail);
  const double factor = m->mpl_factors ? m->mpl_factors[0] : 0.0;
  if (!r->delinq) {
    mpl_wl_status *s = m->mpl_wlrec;
    // Without a delinquency code only an override refreshes a status, and only one that already
    // holds a balance; its state stays as it is.
    if (!c.override_flag || !s || !rpi_given(s->wl_balance) || s->wl_balance == 0) return;
    if (factor > 0) s->wl_balance = factor * m->mpl_factor_base;
    else if (rpi_given(c.raw->netloss)) s->wl_balance = c.raw->netloss;
    return;
  }
  m->mpl_given_flags[0] = 1;
  const int32_t months = months_delinquent(m, r);
  // The presence mark and months are stored before the state is chosen, because the functions
  // below may reset the months or free the record. The pointer must not be used after them.
  mpl_wl_status *s = wl_status(m);
  s->wl_present = 1;
  s->wl_mos_delinq = months;
  if (factor > 0) live_loan_state(m, r->delinq, months);
  else closed_loan_state(c);
}

void convert_attributes(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  copy_if(m->mpl_orig_ltv, r->orig_ltv);
  copy_if(m->mpl_cur_ltv, r->cur_ltv);
  copy_if(m->mpl_actfactor, r->actfactor);
  copy_if(m->mpl_actbal, r->actbal);
  copy_fixed_text(m->mpl_zip, r->zipcode, 10);
  copy_fixed_text(m->mpl_property, r->property, 10);
  const struct {
    char *to;
    const char *from;
  } codes[] = {{m->mpl_occupancy, r->occupancy},     {m->mpl_loantype, r->loantype},
               {m->mpl_purpose, r->purpose},         {m->mpl_source, r->source},
               {m->mpl_feature, r->feature},         {m->mpl_doc, r->doc},
               {m->mpl_recourse, r->recourse},       {m->mpl_lendertype, r->lendertype},
               {m->mpl_buydown, r->buydown},         {m->mpl_insurance, r->insurance},
               {m->mpl_insurcode, r->insurcode},     {m->mpl_capitalized, r->capitalized},
               {m->mpl_lien, r->lien},               {m->mpl_times30, r->times30},
               {m->mpl_grade, r->grade}};
  // Each target needs room for five characters and the closing NUL. An empty raw code leaves the
  // earlier one in place.
  for (const auto &code : codes) copy_fixed_text(code.to, code.from, 5);
  copy_if(m->mpl_drawterm, r->drawterm);
  copy_if(m->mpl_curdraw, r->curdraw);
  copy_if(m->mpl_maxdraw, r->maxdraw);
  // The speed histories are kept in the deal's pool record, so a request without one ends here.
  if (!m->mpl_pip) return;
  const double psa[] = {r->psa_1mo, r->psa_3mo, r->psa_6mo, r->psa_9mo, r->psa_12mo, r->psa_life};
  const double cpr[] = {r->cpr_1mo, r->cpr_3mo, r->cpr_6mo, r->cpr_9mo, r->cpr_12mo, r->cpr_life};
  // Both arrays hold six speeds, from one month to life, in the order of the history slots; the
  // history length must not exceed six.
  for (int32_t i = 0; i < CMO_PI_HIST_LEN; ++i) {
    if (rpi_given(psa[i])) m->mpl_pip->pi_psa_hist[i] = static_cast<float>(psa[i]);
    if (rpi_given(cpr[i])) m->mpl_pip->pi_cpr_hist[i] = static_cast<float>(cpr[i]);
  }
}

void convert_loan_data(rpi_conversion &c) {
  mpl *m = c.m;
  const rpi *r = c.raw;
  if (!r->loandata_list || !r->loandata_dpp) return;
  if (history_request_kind(m->mpl_request_kind)) {
    cmo_loandata_item *items = nullptr;
    // The new items are collected in a list of their own and then hung on the end of the
    // connection's list, so items already there keep their place.
    pool_dpp_to_ldp(m, r->loandata_dpp, r->loandata_list, &items, data_adjustment_callback_fcn);
    cmo_loandata_item **end = &m->mpl_ldp;
    while (*end) end = &(*end)->next;
    *end = items;
    return;
  }
  if (!m->mpl_pip) return;
  loanattr *la = cm_pars_make_loanattrp(mpl_ldp_deal(m), m->mpl_pip);
  if (!la) return;
  pool *loan = cm_loan_pip(m->mpl_pip);
  const pi_internal *block = cm_pi_internal_is_private(loan) ? loan->pi_internalp : nullptr;
  // The packed form is used only if the loan attributes point at the very data of the pool's
  // private block; otherwise the items go into the attributes' own list.
  if (block && block->pint_loandata && la->la_loandata == block->pint_loandata)
    pool_dpp_to_packed_ldp(m, r->loandata_dpp, r->loandata_list, loan);
  else
    pool_dpp_to_ldp(m, r->loandata_dpp, r->loandata_list, &la->la_loandata, nullptr);
  // Runs after either way of storing, so the marks reflect the new loan data.
  take_loan_data_marks(m, la->la_loandata);
}

void convert_asset_classes(rpi_conversion &c) {
  // Whole-business, student-loan, reverse-mortgage and arrearage records hang on the deal; the
  // deals of other asset classes have none of them.
  const mpl *m = c.m;
  const rpi *r = c.raw;
  if (rpi_deal_asset_class(m, RPI_CLASS_WHOLE_BUSINESS))
    mpl_not_supported("The whole-business records of POOLPIPE pools");
  if (rpi_deal_asset_class(m, RPI_CLASS_STUDENT_LOAN, true))
    mpl_not_supported("The student-loan records of POOLPIPE pools");
  // A reverse-mortgage deal is stopped only when the raw record names a type.
  if (rpi_deal_asset_class(m, RPI_CLASS_REVERSE_MORTGAGE, true) && r->rm_type[0])
    mpl_not_supported("The reverse-mortgage records of POOLPIPE pools");
  if (m->mpl_ocmop && m->mpl_pip && (r->arrearage_bal > 0 || r->arrearage_pmt > 0))
    mpl_not_supported("The arrearage of POOLPIPE pools through the deal handle");
}

void convert_accrual_days(rpi_conversion &c) {
  mpl *m = c.m;
  rpi *r = c.raw;
  // The upper bound limits the month index that place_accrual_days writes to 12. Values from -1 to
  // 0 are let through and put all days in the first month.
  if (m->mpl_nmon2nextpay >= -1 && m->mpl_nmon2nextpay <= 12 &&
      rpi_given(r->nextpay_accrue_ndays))
    place_accrual_days(m, r->nextpay_accrue_ndays);
  copy_if(m->mpl_collect_int_adj, r->collect_int_adj);
  copy_if(m->mpl_collect_princ_adj, r->collect_princ_adj);
  copy_if(m->mpl_accreted_factor, r->accreted_factor);
  copy_if(m->mpl_cdocollat_use_intsched, r->cdocollat_use_intsched);
  copy_if(m->mpl_pik_rate, r->pik_rate);
  copy_if(m->mpl_pik_startbal, r->pik_startbal);
  copy_if(m->mpl_cdo_curbal_incl_pik, r->cdo_curbal_incl_pik);
  copy_if(m->mpl_cdo_curbal_is_stale, r->cdo_curbal_is_stale);
  copy_if(m->mpl_cdo_curbal_use_orvex, r->cdo_curbal_use_orvex);
  copy_if(m->mpl_deferint, r->deferint);
}
