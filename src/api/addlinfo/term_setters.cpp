// The term and forbearance fields of OCMOADDLINFO_SET_PI_INFO.
#include "api/addlinfo/term_setters.h"

#include <cmath>

#include "api/addlinfo/addl_info_results.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/prefunding.h"

namespace {

// Checks a caller's new term or forbearance value and stores it on one loan. The term, balloon and
// interest-only setters first pass admit, which turns a reason from term_refusal into the failure
// message, and they write only after their own tests, so a refusal leaves the loan as it was. The
// forbearance setter skips that chain: it needs a deal with losses and keeps its state in the
// servicing record, where the first positive amount decides how later ones are read.
constexpr int8_t kTermLoan = 11; // pool category TERMLOAN
constexpr int32_t kMonthly = 12;

const char *field_name(int32_t field) {
  switch (field) {
  case SET_PI_REMTERM: return "SET_PI_REMTERM";
  case SET_PI_WALA: return "SET_PI_WALA";
  case SET_PI_BALLOON: return "SET_PI_BALLOON";
  // Any other field gets this name, so a new field that goes through admit needs its own case.
  default: return "SET_PI_NOAMORT_MOS";
  }
}

bool whole_business(const pool *pip) {
  return pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_piwbp;
}

// Why the loan's terms may not be set; NULL when they may.
const char *term_refusal(const cm_pi_setter &c) {
  const OCMO_ADDL_INFO *in = c.info;
  const pool *pip = c.pip;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (in->inpval_ptr) return "Invalid inpval_ptr value passed ";
  if (in->inpval_dbl != 0.0 || std::isnan(in->inpval_dbl))
    return "Invalid inpval_dbl value passed ";
  if (pip->pi_amort_type != LOAN_AMORT_REGULAR && pip->pi_amort_type != LOAN_AMORT_NONE)
    return "is allowed only for loans with pi_amort_type LOAN_AMORT_REGULAR or LOAN_AMORT_NONE ";
  if (s && s->cmpiserv_pistlp) return "is not allowed for student loans";
  if (pip->pi_category == kTermLoan) return "is not allowed for termloans";
  if (pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0) return "is not allowed for TBA loans";
  // A count of 0 passes as monthly; 4 payments a year is refused.
  if (s && s->cmpiserv_pmts_per_year > 0 && s->cmpiserv_pmts_per_year != kMonthly)
    return "is not allowed for non-monthly loans";
  return nullptr;
}

// The admission chain that every term field passes first: 0, or 1 with its message.
int admit(const cm_pi_setter &c) {
  // For these two fields a whole-business loan skips all of term_refusal, the inpval_ptr and
  // inpval_dbl tests included.
  const bool skips = (c.field == SET_PI_REMTERM || c.field == SET_PI_WALA) && whole_business(c.pip);
  const char *why = skips ? nullptr : term_refusal(c);
  if (!why) return 0;
  return cm_addlinfo_fail(c.deal, c.info, "OCMOADDLINFO_SET_PI_INFO %s: %s", field_name(c.field),
                          why);
}

} // namespace

int cm_set_pi_term(const cm_pi_setter &c) {
  if (admit(c)) return 1;
  pool *pip = c.pip;
  const bool prefunded = pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_prefund_nmos > 0;
  // Takes the prefunding shift off so that the plain value can be stored; the call with 0 puts it
  // back. Both depend on the one saved flag, so they stay paired.
  if (prefunded) cm_adjust_pi_for_prefund(c.deal, pip, 1);
  if (c.field == SET_PI_REMTERM) {
    pip->pi_remterm = c.info->inpval_int;
  } else {
    pip->pi_wala = c.info->inpval_int;
    pip->pi_age1 = c.info->inpval_int;
  }
  if (prefunded) cm_adjust_pi_for_prefund(c.deal, pip, 0);
  // Runs after the shift is back, so the copies and the sum use the stored values: 100 months
  // remaining at age 20 give an original term of 120.
  if (whole_business(pip)) {
    if (c.field == SET_PI_REMTERM)
      pip->pi_remterm2 = pip->pi_remterm;
    else
      pip->pi_age2 = pip->pi_wala;
    pip->pi_origterm = pip->pi_remterm + pip->pi_wala;
  }
  return 0;
}

int cm_set_pi_balloon(const cm_pi_setter &c) {
  if (admit(c)) return 1;
  pool *pip = c.pip;
  if (c.deal->hdr.real_collat)
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_SET_PI_INFO SET_PI_BALLOON: is not allowed for for deal with REAL_COLLAT ");
  const int32_t v = c.info->inpval_int;
  // Only a loan still short of its balloon month is held to this: at age 30 with balloon 84, a new
  // value of 30 is refused and 31 is taken.
  if (pip->pi_wala < pip->pi_balloon && v <= pip->pi_wala)
    return cm_addlinfo_fail(c.deal, c.info,
                            "OCMOADDLINFO_SET_PI_INFO SET_PI_BALLOON: is not allowed to set "
                            "pi_balloon = %d <= pi_wala = %d ",
                            v, pip->pi_wala);
  pip->pi_balloon = v;
  return 0;
}

int cm_set_pi_noamort_mos(const cm_pi_setter &c) {
  if (admit(c)) return 1;
  // Only a loan that has interest-only months can have them changed.
  if (c.pip->pi_noamort_mos <= 0)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "OCMOADDLINFO_SET_PI_INFO SET_PI_NOAMORT_MOS: is not allowed for "
                                 "loans with pi_noamort_mos = 0 ");
  // Storing 0 is final here, since the test above then refuses later changes.
  c.pip->pi_noamort_mos = c.info->inpval_int;
  return 0;
}

int cm_set_pi_forbearance_amt(const cm_pi_setter &c) {
  if (!c.deal->losses_flag)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "SET_PI_FORBEARANCE_AMT can't be set on deal without loss");
  cmpiserv *s = cm_setter_piserv(c);
  if (!s) return 0;
  const double v = c.info->inpval_dbl;
  if (s->serv_forb_amount > 0.0) {
    // A later amount scales the first one; the amount itself stays.
    const double factor = v / s->serv_forb_amount;
    // Measured against the first amount, not the previous one: after 10000, a request for 4000
    // gives 0.4 and then 2000 gives 0.2.
    s->serv_forb_factor = factor < 0.0 ? 0.0 : factor;
    return 0;
  }
  if (!(v > 0.0)) return 0;
  // The loan's own treatment wins, then the deal's default, then 2. With 0 on the loan and a
  // default of 1, the amount goes to serv_forb_loss.
  uint8_t treatment = s->serv_forb_treatment;
  if (treatment == 0) treatment = c.deal->coll.forb_default_treatment;
  if (treatment == 0) treatment = 2;
  (treatment == 1 ? s->serv_forb_loss : s->serv_forb_nonpbal) = v;
  // A positive amount here sends later requests to the scaling branch.
  s->serv_forb_amount = v;
  s->serv_forb_factor = 1.0;
  return 0;
}
