// Prepayment and default unit conversions: every unit of a prepayment or default assumption
// to the monthly fractions w_smm and w_mdr, the set-up of a run's prepayment type and curve
// record, and the rescaling of default rates given on the original balance.
#include "collateral/calculator/conversions.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/scenario_vectors.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"

const char *const cmbs_prp_unit_list[] = {
    "?NO_PREPAY?", "SMM", "CPR", "PSA", "ABS", "MHP", "HEP", "PPC", "CPY", "CPP",
    "?VBASE_PREPAY?", nullptr,
};

const cmbs_prp_unit_code cmbs_prp_unit_codes[] = {
    {"SMM", 11},     {"CPR", 12},     {"PSA", 13},     {"ABS", 14},        {"MHP", 15},
    {"HEP", 16},     {"PPC", 17},     {"CPY", 18},     {"CPP", 19},        {"SPR", 20},
    {"CPB", 21},     {"ORIGSMM", 22}, {"ORIGCPR", 23}, {"ORIGSPR", 24},    {"PSJ", 25},
    {"ORIGAGGSMM", 26}, {"HPC", 27},  {"HDC", 28},     {"SCRIPT", 80},     {nullptr, -1},
};

namespace {

// CPR (annual percent, compounded monthly) to SMM: 1 - (1 - cpr/100)^(1/12); all of the
// balance once the annual rate exceeds 100 per cent.
double cpr_to_smm(double cpr) {
  const double c = cpr / 100.0;
  return c > 1.0 ? 1.0 : 1.0 - std::pow(1.0 - c, 1.0 / 12.0);
}

// The default counterpart (CDR to MDR): all of the balance above 100 per cent.
double cdr_to_mdr(double cdr) { return cdr <= 100.0 ? 1.0 - std::pow(1.0 - cdr / 100.0, 1.0 / 12.0) : 1.0; }

// A ramp rising by `step` a month from `start` at age 1, flat at `top` from age `n` on. Below
// age 1 the line goes on downwards; the run option 3 floors it at 0.
double ramp(double start, double step, double top, int32_t n, int32_t age, const mb_work *w) {
  const double v = age < n ? start + step * (age - 1) : top;
  return v < 0 && w && w->fx.w_deal_opt1 == 3 ? 0.0 : v;
}

bool is_curve_type(int32_t t) {
  return t == CMBS_PRP_PPC || t == CMO_PRP_PPC || t == CMO_PRP_HPC || t == CMO_PRP_HDC ||
         t == CMBS_PRP_CURVE_PRPAGE;
}

double ppc_step_of(const mbs_ppc &c) {
  if (c.ppc_step != 0) return c.ppc_step;
  return c.ppc_n < 2 ? c.ppc_end - c.ppc_start : (c.ppc_end - c.ppc_start) / (c.ppc_n - 1);
}

// The monthly rate of a curve record at the rate multiple r (percent of the curve).
double curve_to_smm(int32_t type, double r, int32_t a1, int32_t a2, const mb_work *w) {
  const mbs_ppc *c = w ? w->w_ppcp : nullptr;
  if (!c) return 0.0;
  int32_t age = c->ppc_prp_age ? a2 : a1;
  if (type == CMBS_PRP_CURVE_PRPAGE) age = a2;
  else if (c->ppc_per_age >= 1) age = w->fx.w_per;
  double v;
  if (!c->ppc_vec) {
    v = age < c->ppc_n ? c->ppc_start + ppc_step_of(*c) * (age - 1) : c->ppc_end;
  } else {
    const int32_t i = age < c->ppc_n ? std::max(age, 0) : std::max(c->ppc_n - 1, 0);
    v = c->ppc_vec[i];
    if (c->ppc_unit != 2 && c->ppc_unit != 12) v *= r / 100.0;
  }
  if (c->ppc_unit == 2 || c->ppc_unit == 12) {
    if (type == CMBS_PRP_CURVE_PRPAGE) return 1.0 - std::pow(1.0 - r / 100.0 * v / 100.0, 1.0 / 12.0);
    double cpr = r / 100.0 * v;
    if (c->ppc_cap > 0 && cpr > c->ppc_cap) cpr = c->ppc_cap;
    return cpr_to_smm(cpr);
  }
  // A curve whose values are in a curve unit would read itself again without end.
  if (is_curve_type(c->ppc_unit)) return 0.0;
  return cmbs__prep_to_smm(c->ppc_unit, v, a1, a2, w);
}

// SPR: a rate per payment period, r per cent of F = payments a year x 100, compounded to a
// month; monthly prepayments take it as an annual simple rate.
double spr_to_smm(double r, const mb_work *w) {
  if (w && w->fx.w_prp_monthly) return r / 100.0 / 12.0;
  const double f = w ? w->fx.w_rate_div : 1200.0;
  return 1.0 - std::pow(1.0 - r / f, f / 100.0 / 12.0);
}

double prep_to_smm_uncapped(int32_t type, double r, int32_t a1, int32_t a2, const mb_work *w) {
  switch (type) {
  case CMBS_PRP_SMM: case CMO_PRP_SMM: case CMO_PRP_ORIGSMM: case CMO_PRP_ORIGAGGSMM:
    return r / 100.0;
  case CMBS_PRP_CPR: case CMBS_PRP_CPY: case CMBS_PRP_CPP: case CMO_PRP_CPR: case CMO_PRP_CPY:
  case CMO_PRP_CPP: case CMO_PRP_CPB: case CMO_PRP_ORIGCPR:
    return cpr_to_smm(r);
  case CMBS_PRP_PSA: case CMO_PRP_PSA: // PSA: 0.2% CPR at month 1 rising 0.2 a month to 6%
    return cpr_to_smm(r / 100.0 * ramp(0.2, 0.2, 6.0, 30, a2, w));
  case CMBS_PRP_MHP: case CMO_PRP_MHP: // manufactured housing: 3.7% rising 0.1 to 6% at 24
    return cpr_to_smm(r / 100.0 * ramp(3.7, 0.1, 6.0, 24, a2, w));
  case CMBS_PRP_HEP: case CMO_PRP_HEP: // home equity: 10% rising 10 to 100% at month 10
    return cpr_to_smm(r / 100.0 * ramp(10.0, 10.0, 100.0, 10, a1, w));
  case CMO_PRP_PSJ: // 100/60 a month to 100% at month 60
    return cpr_to_smm(r / 100.0 * ramp(100.0 / 60.0, 100.0 / 60.0, 100.0, 60, a1, w));
  case CMBS_PRP_ABS: case CMO_PRP_ABS: { // ABS: r% of the original count of loans a month
    const double d = 100.0 - r * (a1 - 1);
    return r > d ? 1.0 : r / d;
  }
  case CMO_PRP_SPR: case CMO_PRP_ORIGSPR:
    return spr_to_smm(r, w);
  case CMBS_PRP_PPC: case CMO_PRP_PPC: case CMO_PRP_HPC: case CMO_PRP_HDC:
  case CMBS_PRP_CURVE_PRPAGE:
    return curve_to_smm(type, r, a1, a2, w);
  case CMO_PRP_FCN: case CMO_PRP_SCRIPT: case CMBS_PRP_HOST:
    return w ? w->fx.w_smm : 0.0;
  default: // no prepayment, the vector base and unknown units
    return 0.0;
  }
}

// The prepayment types whose rate is held back before the prepayment age 1 and in the
// leading periods.
bool seasoned_type(int32_t t) {
  switch (t) {
  case 1: case 2: case 4: case 7: case 8: case 9: case 11: case 12: case 14: case 17: case 18:
  case 19: case 20: case 21: case 22: case 23: case 24: case 26:
    return true;
  default:
    return false;
  }
}

// Whether `per` is a coupon-reset period of an adjustable loan.
bool reset_period(const mb_work_fixed &f, int32_t per) {
  if (per == f.w_rate_reset_base) return true;
  return f.w_rate_reset_int > 0 && per > f.w_rate_reset_base &&
         (per - f.w_rate_reset_base) % f.w_rate_reset_int == 0;
}

// The default-curve age: the loan age less the graduation offset; nullopt-like -1 flag by
// `*zero` when the run options give no default at that age.
int32_t default_age(const mb_work_fixed &f, bool curve24, bool *zero) {
  int32_t a = f.w_per + f.w_loan_age - f.w_age_offset;
  *zero = false;
  const bool forward = f.w_fwd_pers > 0 && f.w_per <= f.w_fwd_pers;
  if (curve24 && forward) *zero = true;
  if (a < 1) {
    if (f.w_deal_opt2 == 0) *zero = true;
    else if (f.w_deal_opt2 == 1) a = 0;
  } else if (forward && f.w_deal_opt2 == 0) {
    *zero = true;
  }
  return a;
}

// Standard Default Assumption (PSA's SDA): 0.02% CDR a month of age to 0.6% at month 30, flat
// to month 60, falling 0.0095% a month to 0.03% at month 120, flat after. In percent at r = 1.
double sda_cdr(double r, int32_t a) {
  if (a <= 30) return r * a * 0.0002;
  if (a <= 60) return r * 0.006;
  if (a <= 120) return r * (0.006 - (a - 60) * 0.000095);
  return r * 0.0003;
}

// The built-in default curve of annual rates by loan year (type 24).
double curve24_cdr(double r, int32_t a) {
  struct row { int32_t upto; double mult; };
  static const row rows[] = {{12, 0.013}, {24, 0.0247}, {36, 0.0251}, {48, 0.022},
                             {60, 0.0213}, {72, 0.0146}, {84, 0.0126}, {96, 0.008},
                             {108, 0.0057}, {168, 0.005}, {240, 0.0025}};
  for (const row &x : rows)
    if (a <= x.upto) return r * x.mult;
  return 0.0;
}

int32_t vector_def_type(const mb *block, const mb_work_fixed &f) {
  const int32_t *v = block ? block->hd.mb_vdeftype : nullptr;
  if (!v || f.w_def_vlen < 1) return -1;
  return v[cmbs_scenario_idx(f.w_def_vlen, block->hd.mb_vec_base, std::max<int32_t>(f.w_per, 1))];
}

// Converts rate r of default type t; false when t keeps w_mdr as it is.
bool def_to_mdr(const mb_work_fixed &f, int32_t t, double r, double *mdr) {
  bool zero = false;
  switch (t) {
  case 0: case CMBS_DEF_ZERO:
    *mdr = 0.0;
    return true;
  case 1: case 11: case 19:
    *mdr = r / 100.0;
    break;
  case 2: case 12: case 20: case 5: case 15:
    *mdr = cdr_to_mdr(r);
    break;
  case 3: case 13: {
    const int32_t a = default_age(f, false, &zero);
    *mdr = zero ? 0.0 : cdr_to_mdr(sda_cdr(r, a));
    break;
  }
  case 4: case 14: case 22:
    // MDR on the original balance: the percentage is held within 0..999 before it becomes a
    // fraction; the rescaling to the current balance is cmbs_origmdr_to_mdr's.
    *mdr = std::clamp(r, 0.0, 999.0) / 100.0;
    return true;
  case 7: case 17: case 18:
    *mdr = r / 12.0 / 100.0;
    break;
  case CMBS_DEF_CURVE: {
    const int32_t a = default_age(f, true, &zero);
    *mdr = zero ? 0.0 : cdr_to_mdr(curve24_cdr(r, a));
    break;
  }
  default:
    return false;
  }
  *mdr = std::clamp(*mdr, 0.0, 1.0);
  return true;
}

} // namespace

double cmbs__prep_to_smm(int32_t type, double rate, int32_t sched_age, int32_t prp_age,
                         const mb_work *w) {
  const double smm = prep_to_smm_uncapped(type, rate, sched_age, prp_age, w);
  return type != CMO_PRP_ORIGSMM && smm > 1.0 ? 1.0 : smm;
}

void cmbs_prp_conv(mb_work *w, int32_t per) {
  mb_work_fixed &f = w->fx;
  const int32_t t = f.w_prp_type;
  if (t == CMO_PRP_FCN || t == CMO_PRP_SCRIPT || t == CMBS_PRP_HOST) return;
  const int32_t a1 = f.w_loan_age + per - f.w_age_offset;
  int32_t a2 = f.w_prp_age + per;
  if (seasoned_type(t)) {
    if (a2 < 1) {
      if (f.w_deal_opt1 == 0) {
        f.w_smm = 0.0;
        return;
      }
      if (f.w_deal_opt1 == 1) a2 = 0;
    } else if (f.w_fwd_pers > 0 && per <= f.w_fwd_pers && f.w_deal_opt1 == 0) {
      f.w_smm = 0.0;
      return;
    }
    const bool cpb = t == CMO_PRP_CPB || (is_curve_type(t) && w->w_ppcp &&
                                          w->w_ppcp->ppc_unit == CMO_PRP_CPB);
    if (cpb && f.w_coupon_type == 2 && reset_period(f, per)) {
      // The CPR a deal configures for reset periods is a deal setting not built yet.
      if (f.w_user_cmop) {
        cm_not_supported(f.w_user_cmop, "Prepayment at a coupon reset of unit", "CPB");
        return;
      }
      f.w_smm = 1.0;
      return;
    }
  }
  f.w_smm = cmbs__prep_to_smm(t, f.w_prp_rate, a1, a2, w);
}

void cmbs_def_conv(mb_work *w, const mb *block) {
  mb_work_fixed &f = w->fx;
  int32_t t = f.w_def_type;
  if (t == CMBS_DEF_VMIX) {
    t = vector_def_type(block, f);
    if (t < 0 || t == CMBS_DEF_VMIX) {
      f.w_mdr = 0.0;
      return;
    }
  }
  double mdr;
  if (def_to_mdr(f, t, f.w_def_rate, &mdr)) f.w_mdr = mdr;
}

double cmbs_origmdr_to_mdr(const mb *block, const mb_work *w, int32_t type, double mdr,
                           double balance) {
  const mb_work_fixed &f = w->fx;
  switch (type) {
  case 4: case 5: case 14: case 15: case 18: case 22: {
    double o = f.w_orig_bal;
    if (type == 22 && w->w_wadp && w->w_wadp->wad_draw_bal > 0) o = w->w_wadp->wad_draw_bal;
    if (balance <= 0) return 0.0;
    return mdr * o >= balance ? 1.0 : mdr * o / balance;
  }
  case 19: case 20: {
    const double d = f.w_rec_div != 0 ? f.w_perf_frac / f.w_rec_div : 0.0;
    if (d <= 0) return 0.0;
    return mdr > d ? 1.0 : mdr / d;
  }
  case CMBS_DEF_VMIX: {
    const int32_t t = vector_def_type(block, f);
    return t < 0 || t == CMBS_DEF_VMIX ? mdr : cmbs_origmdr_to_mdr(block, w, t, mdr, balance);
  }
  default:
    return mdr;
  }
}

namespace {

// Fills the curve record with a ramp of the table of cmbs_setup_ppc_prp_type.
void set_ramp(mbs_ppc *c, int16_t n, double start, double end, double step, uint8_t prp_age) {
  c->ppc_n = n;
  c->ppc_start = start;
  c->ppc_end = end;
  c->ppc_step = step;
  c->ppc_unit = 12;
  c->ppc_prp_age = prp_age;
  c->ppc_vec = nullptr;
}

void set_from_block(mbs_ppc *c, const mbppc &b) {
  c->ppc_n = static_cast<int16_t>(b.mbppc_periods);
  c->ppc_start = b.mbppc_start;
  c->ppc_end = b.mbppc_end;
  c->ppc_step = b.mbppc_step;
  c->ppc_vec = b.mbppc_ramp;
  c->ppc_prp_age = 0;
}

} // namespace

void cmbs_setup_ppc_prp_type(void *, const mbppc *bc, mb_work *w, int flag) {
  mb_work_fixed &f = w->fx;
  const int32_t old = f.w_prp_type;
  mbs_ppc *c = w->w_ppcp;
  mbs_ppc r{};
  r.ppc_type = old;
  int32_t to = old;
  switch (old) {
  case CMBS_PRP_PSA: case CMO_PRP_PSA:
    set_ramp(&r, 30, 0.2, 6.0, 0.2, 1);
    to = old == CMBS_PRP_PSA ? int32_t{CMBS_PRP_PPC} : int32_t{CMO_PRP_PPC};
    break;
  case CMBS_PRP_MHP: case CMO_PRP_MHP:
    set_ramp(&r, 24, 3.7, 6.0, 0.1, 1);
    to = old == CMBS_PRP_MHP ? int32_t{CMBS_PRP_PPC} : int32_t{CMO_PRP_PPC};
    break;
  case CMBS_PRP_HEP: case CMO_PRP_HEP:
    set_ramp(&r, 10, 10.0, 100.0, 10.0, 0);
    to = old == CMBS_PRP_HEP ? int32_t{CMBS_PRP_PPC} : int32_t{CMO_PRP_PPC};
    break;
  case CMO_PRP_PSJ:
    set_ramp(&r, 60, 100.0 / 60.0, 100.0, 100.0 / 60.0, 0);
    to = CMO_PRP_PPC;
    break;
  case CMBS_PRP_PPC: case CMO_PRP_PPC:
    if (!flag) return;
    if (bc) {
      set_from_block(&r, *bc);
      r.ppc_per_age = static_cast<uint8_t>(bc->mbppc_ignore_age);
      r.ppc_cap = bc->mbppc_max;
      r.ppc_unit = static_cast<uint8_t>(bc->mbppc_speed_type);
    } else {
      set_ramp(&r, 30, 0.2, 6.0, 0.2, 1); // the PSA ramp
    }
    break;
  case CMO_PRP_HPC: case CMO_PRP_HDC:
    if (bc) {
      set_from_block(&r, *bc);
      r.ppc_unit = 12;
    } else {
      c = nullptr; // nothing to fill without the block's curve
    }
    to = CMO_PRP_PPC;
    break;
  default:
    return;
  }
  if (c) {
    if (r.ppc_step == 0) r.ppc_step = ppc_step_of(r);
    *c = r;
  }
  f.w_prp_type = static_cast<uint8_t>(to);
}

int cmbs_init_prp_type(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  f.w_prp_type = f.w_prp_type0 = h.mb_prp_type;
  if (w->w_ppc_ext) {
    w->w_ppcp = w->w_ppc_ext;
  } else {
    w->w_ppcp = &w->w_ppc;
    cmbs_setup_ppc_prp_type(nullptr, block->mb_ppcp, w, 1);
  }
  // The rate follows the type the curve set-up left (a ramp type is a curve type by now).
  const int32_t t0 = f.w_prp_type;
  switch (t0) {
  case 1: case 2: case 4: case 7: case 8: case 9:
    f.w_prp_rate = h.mb_prp_rate;
    break;
  case 0:
    f.w_prp_rate = 0.0;
    break;
  case 11: case 12: case 14: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
  case 24: case 26: case CMO_PRP_SCRIPT: case CMBS_PRP_HOST:
    if (h.mb_prp_vlen < 1 || !h.mb_vprprate) {
      f.w_prp_rate = 0.0;
      break;
    }
    f.w_prp_rate = h.mb_vprprate[cmbs_scenario_idx(h.mb_prp_vlen, h.mb_vec_base, 1)];
    if (h.mb_prp_vlen == 1 && t0 >= 11 && t0 <= 19 && t0 != 13 && t0 != 15 && t0 != 16)
      f.w_prp_type = static_cast<uint8_t>(f.w_prp_type - 10);
    break;
  default:
    break;
  }
  cmbs_prp_conv(w, 1);
  if (f.w_fwd_pers <= 0) {
    const mbs_ppc *c = w->w_ppcp;
    const int32_t t = f.w_prp_type;
    const bool by_age_curve = t == CMBS_PRP_PPC && c && c->ppc_per_age == 0 &&
                              (c->ppc_unit == 1 || c->ppc_unit == 2 || c->ppc_unit == 8 ||
                               c->ppc_unit == 9) && f.w_prp_age >= c->ppc_n;
    const bool flat_unit = (t == 1 || t == 2 || t == 8 || t == 9) &&
                           (f.w_prp_age >= 1 || f.w_deal_opt1 != 0);
    if (by_age_curve || flat_unit) f.w_prp_type = CMO_PRP_FCN;
  }
  return 0;
}
