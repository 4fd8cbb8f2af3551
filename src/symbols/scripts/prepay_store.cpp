// What a PREPAY statement does to the loan for the current period: cm_store_loancf dispatches a
// keyword value to the work record of the pool's memory block or to the assumption vectors the
// loan calculator reads for that period (default, severity, draw and delinquency rates).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/work_setup.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "symbols/scripts/prepay_debug.h"
#include "symbols/scripts/prepay_tables.h"
#include "symbols/scripts/script_prepay.h"

const char CMO_MSG_PREPAY_LOSS_NOT_SET[] =
    "PrepayScript attempt to set a %s in period %d, but MDR/CDR/SDA loss rate not set, for deal "
    "%.200s";
const char CMO_MSG_PREPAY_USER_ERROR[] =
    "User-activated error in PrepayScript\n%s under %s\nCurmonth=%d ";

namespace {

const char kNoDefaults[] = "PrepayScript attempt to set a loss rate, but no "
                           "ocmo_cfassum.cfa_loss_vdefaults vector is given";
const char kShortDefaults[] = "PrepayScript attempt to set a loss rate for period %d, but "
                              "ocmo_cfassum.cfa_loss_vdefaults is only %d long";
const char kNoSeverity[] = "PrepayScript attempt to set a severity rate, but no "
                           "ocmo_cfassum.cfa_loss_vseverity vector is given";
const char kShortSeverity[] = "PrepayScript attempt to set a SEVERITY rate for period %d, but "
                              "ocmo_cfassum.cfa_loss_vseverity is only %d long";
const char kNoDraws[] = "PrepayScript attempt to set a draw rate, but no "
                        "ocmo_cfassum.cfa_vdraw_rates vector is given";
const char kShortDraws[] = "PrepayScript attempt to set a draw rate for period %d, but "
                           "ocmo_cfassum.cfa_vdraw_rates is only %d long";
const char kNoDelinq[] = "PrepayScript attempt to set a delinquency rate, but no "
                         "ocmo_cfassum.cfa_vdelinq_rates vector is given";
const char kShortDelinq[] = "PrepayScript attempt to set a delinquency rate for period %d, but "
                            "ocmo_cfassum.cmo_vdelinq_rates is only %d long";
const char kLagTooLong[] =
    "For deal %.200s Error in PrepayScript: RECOV_LAG (%d) exceeds max anticipated value (%d) ";
const char kLagPrefix[] = "Error in PrepayScript: RECOV_LAG (%d) + max remaining term (%d) = ";
const char kLagChanged[] =
    "Error in PrepayScript: can't change RECOV_LAG from period to period for loan/pool %s";

// The longest recovery lag a deal without a vector-size ceiling is expected to need.
constexpr int32_t kMaxAnticipatedLag = 120;

// Loss type codes of w_def_type that a script writes (the calculator's vector loss codes).
enum : uint8_t {
  kLossMdr = 11, kLossCdr = 12, kLossSda = 13, kLossOrigMdr = 14, kLossOrigCdr = 15,
  kLossSdr = 17, kLossOrigSdr = 18,
};

// One run of a statement: the loan context every keyword works on.
struct loan_ctx {
  cmop deal;
  scrhdlp h;
  scriptnodep node; // the statement's node (read by TABLE_FILE)
  pool *pip;
  mb *block;
  mb_work *w;
  int32_t p; // the loan's current period, 1 = first
};

// A value truncated toward zero as the statements count it, held to the 32-bit range so that no
// script value makes the conversion undefined.
int32_t truncated(double v) {
  if (!(v > INT32_MIN)) return v != v ? 0 : INT32_MIN;
  return v < INT32_MAX ? static_cast<int32_t>(v) : INT32_MAX;
}

void severity_rate(const loan_ctx &c, double v) {
  cm_loancf_chk_that_loss_set(c.deal, c.block, "SEVERITY rate");
  set_loancf_severity_rate(c.deal, c.block, v);
}

// The period's SMM of base-rate multiple (or, without scaling, rate) v in prepayment unit t.
// The loan's base assumption is put back afterwards: only w_smm changes.
void prepay_conversion(const loan_ctx &c, uint8_t type, double v, const mbs_ppc *seed = nullptr) {
  mb_work_fixed &f = c.w->fx;
  const uint8_t type0 = f.w_prp_type;
  const double rate0 = f.w_prp_rate;
  mbs_ppc *const curve0 = c.w->w_ppcp;
  mbs_ppc scratch = seed ? *seed : mbs_ppc{};
  f.w_prp_type = type;
  f.w_prp_rate = c.deal->pps.do_scale ? v * rate0 * 0.01 : v;
  c.w->w_ppcp = &scratch;
  cmbs_setup_ppc_prp_type(nullptr, c.block->mb_ppcp, c.w, 0);
  cmbs_prp_conv(c.w, c.p);
  f.w_prp_type = type0;
  f.w_prp_rate = rate0;
  c.w->w_ppcp = curve0;
}

// The curve of the pools without a DEFINE PREPAY PPC curve: 0.2% CPR rising 0.2 a month to 6%
// in month 30, by loan age (the PSA ramp).
constexpr int16_t kDefaultRise = 30;
constexpr double kDefaultStart = 0.2, kDefaultEnd = 6.0, kDefaultStep = 0.2;
constexpr uint8_t kCprUnit = 12; // CPR among the deal language's prepayment units

// Refreshes the loan's curve record from the curve that applies to its pool (cm_find_ppcp), or
// from the default curve when none does. A zero step is the even rise from start to end.
void refresh_loan_curve(const loan_ctx &c) {
  mbs_ppc *rec = c.w->w_ppcp;
  if (!rec) return;
  rec->ppc_type = c.w->fx.w_prp_type;
  const ppc *curve = cm_find_ppcp(c.deal, c.pip, 0);
  if (!curve) {
    rec->ppc_n = kDefaultRise;
    rec->ppc_start = kDefaultStart;
    rec->ppc_end = kDefaultEnd;
    rec->ppc_step = kDefaultStep;
    rec->ppc_vec = nullptr;
    rec->ppc_per_age = 0;
    rec->ppc_cap = 0.0;
    rec->ppc_unit = kCprUnit;
    return;
  }
  rec->ppc_n = static_cast<int16_t>(std::clamp(curve->ppc_rise_pers, 0, int32_t{INT16_MAX}));
  rec->ppc_start = curve->ppc_start;
  rec->ppc_end = curve->ppc_end;
  rec->ppc_step = curve->ppc_step;
  if (rec->ppc_step == 0.0)
    rec->ppc_step = curve->ppc_rise_pers < 2
                        ? curve->ppc_end - curve->ppc_start
                        : (curve->ppc_end - curve->ppc_start) / (curve->ppc_rise_pers - 1);
  rec->ppc_vec = curve->ppc_ramp;
  rec->ppc_per_age = static_cast<uint8_t>(curve->ppc_ignore_age != 0);
  rec->ppc_cap = curve->ppc_max;
  rec->ppc_unit = static_cast<uint8_t>(curve->ppc_speed_type);
}

// PPC: the conversion reads the refreshed curve. The other conversions start from an empty
// scratch curve that the calculator fills for their type; for a curve type it fills nothing,
// so the scratch starts as the loan's refreshed record (without one, as the others).
void ppc_conversion(const loan_ctx &c, double v) {
  refresh_loan_curve(c);
  prepay_conversion(c, CMO_PRP_PPC, v, c.w->w_ppcp);
}

// The recovery lag is fixed in the first period, where the vectors of the run must still be long
// enough for the longest loan plus the lag.
void recovery_lag(const loan_ctx &c, double v) {
  cm_loancf_chk_that_loss_set(c.deal, c.block, "RECOVERY lag");
  const int32_t lag = std::max(0, truncated(v + 0.5));
  mb_work &w = *c.w;
  if (lag == w.fx.w_recov_lag) return;
  if (c.p < 2) {
    cmop deal = c.deal;
    const int32_t remterm = deal->coll.max_remterm;
    const int32_t vectsize = std::max(deal->vect_len, deal->store.max_coll_nper);
    const int64_t needed = int64_t{lag} + remterm;
    if (needed > vectsize) {
      const bool no_max = cm_thread_get_matriarch_cmop(deal)->store.user_max_cf_vectsize ==
                          CMO_NO_USER_MAX_CF_VECTSIZE;
      if (no_max && lag > kMaxAnticipatedLag) {
        cm_errdief(deal, 0, kLagTooLong, deal->deal_name.c_str(), lag, kMaxAnticipatedLag);
        return;
      }
      char prefix[128];
      std::snprintf(prefix, sizeof prefix, kLagPrefix, lag, remterm);
      const auto total = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
      if (!cmo_max_cf_vectsize_err(deal, prefix, no_max, total)) return;
    }
  } else {
    cm_errdief(c.deal, 0, kLagChanged, cm_prepay_pool_name(c.pip));
    return;
  }
  if (c.block->mb_vlossprincipal && c.block->mb_vrecovprincipal)
    cmbs_init_lagged_vects(c.block, c.w, w.fx.w_recov_lag + 1, lag);
  w.fx.w_recov_lag = static_cast<int16_t>(std::min<int32_t>(lag, INT16_MAX));
}

void debug_code(const loan_ctx &c, double v, int32_t *code) {
  *code = truncated(v);
  if (*code == 999)
    cm_errdief(c.deal, 0, CMO_MSG_PREPAY_USER_ERROR, cm_prepay_pool_name(c.pip), "", c.p);
}

// A servicer-advance fraction given in percent.
double advance_fraction(double v) { return std::clamp(v * 0.01, 0.0, 1.0); }

void servicer_advance(const loan_ctx &c, int32_t keyword, double v) {
  mb_work &w = *c.w;
  switch (keyword) {
  case 23: // SERV_ADV_PRINC%
    cm_loancf_chk_that_loss_set(c.deal, c.block, "servicer advance Princ%");
    w.fx.w_servadv_p_frac = advance_fraction(v);
    break;
  case 24: // SERV_ADV_INT%
    cm_loancf_chk_that_loss_set(c.deal, c.block, "servicer advance Int%");
    w.fx.w_servadv_i_frac = advance_fraction(v);
    break;
  default: // SERV_ADV
    cm_loancf_chk_that_loss_set(c.deal, c.block, "servicer advancement method");
    w.fx.w_servadv_method = static_cast<uint8_t>(truncated(v + 0.1));
    w.fx.w_servadv_p_frac = w.fx.w_servadv_i_frac = 1.0;
    break;
  }
}

// The deal keeps no balloon-extension settings record of its own (only the assumptions' list of
// extensions), so the statements that set or reset it stop here.
void balloon_settings(const loan_ctx &c, int32_t keyword) {
  const std::string what = std::string("PREPAY statement ") + script_PREPAY_keyword_list[keyword] +
                           " on the deal's balloon-extension settings";
  cm_not_supported(c.deal, what.c_str(), "balloonext_pct_extend");
}

// Applies the keyword; returns false for DEBUG, whose value is not traced.
bool apply(const loan_ctx &c, int32_t keyword, double v, int32_t *code) {
  mb_work &w = *c.w;
  mb_work_fixed &f = w.fx;
  switch (keyword) {
  case 0: f.w_smm = v * f.w_prp_rate * 0.01; break;                         // SMM_FRAC
  case 1:                                                                   // SMM
    f.w_smm = c.deal->pps.do_scale ? v * f.w_prp_rate * 0.0001 : v * 0.01;
    break;
  case 2: prepay_conversion(c, CMBS_PRP_CPR, v); break;                     // CPR
  case 3: prepay_conversion(c, CMBS_PRP_PSA, v); break;                     // PSA
  case 4: prepay_conversion(c, CMBS_PRP_ABS, v); break;                     // ABS
  case 5: prepay_conversion(c, CMBS_PRP_MHP, v); break;                     // MHP
  case 6: prepay_conversion(c, CMBS_PRP_HEP, v); break;                     // HEP
  case 7: ppc_conversion(c, v); break;                                     // PPC
  case 8: set_loancf_loss_rate(c.deal, c.block, kLossMdr, v); break;        // MDR
  case 9: set_loancf_loss_rate(c.deal, c.block, kLossCdr, v); break;        // CDR
  case 10: set_loancf_loss_rate(c.deal, c.block, kLossSda, v); break;       // SDA
  case 11: set_loancf_loss_rate(c.deal, c.block, kLossOrigMdr, v); break;   // ORIG_MDR
  case 12: set_loancf_loss_rate(c.deal, c.block, kLossOrigCdr, v); break;   // ORIG_CDR
  case 13: severity_rate(c, v); break;                                      // SEVERITY
  case 14: recovery_lag(c, v); break;                                       // RECOV_LAG
  case 15: set_loancf_delinq_rate(c.deal, c.block, v); break;               // DELINQ
  case 16:                                                                  // TOPDEAL_DELINQ
    set_loancf_delinq_rate(cm_thread_get_matriarch_cmop(c.deal), c.block, v);
    break;
  case 17: set_loancf_draw_rate(c.deal, c.block, v, 11); break;             // DRAW_SMM
  case 18: set_loancf_draw_rate(c.deal, c.block, v, 12); break;             // DRAW_CPR
  case 19: case 20: balloon_settings(c, keyword); break;                    // BALLOON_EXTEND(%)
  case 21: debug_code(c, v, code); return false;                            // DEBUG
  case 22: c.deal->pps.do_scale = static_cast<uint8_t>(truncated(v)); break;  // DO_SCALE
  case 23: case 24: case 25: servicer_advance(c, keyword, v); break;        // SERV_ADV...
  case 26: // ZERO_LOSS_NEAR_BALLOON
    cm_loancf_chk_that_loss_set(c.deal, c.block, "Zero Loss Near Balloon");
    w.fx.w_zero_loss_near_balloon = v > 0.5 ? 16 : 0;
    break;
  case 27: prepay_conversion(c, CMBS_PRP_CPY, v); break;                    // CPY
  case 28: prepay_conversion(c, CMBS_PRP_CPP, v); break;                    // CPP
  case 29: prepay_conversion(c, CMO_PRP_SPR, v); break;                     // SPR
  case 30: set_loancf_loss_rate(c.deal, c.block, kLossSdr, v); break;       // SDR
  case 31:                                                                  // TABLE_FILE
    cm_script_table_file(c.deal, c.h, c.pip, c.node, v, code);
    break;
  case 32: set_loancf_loss_rate(c.deal, c.block, kLossOrigSdr, v); break;   // ORIG_SDR
  case 33: w.fx.w_monthly_prepay = truncated(v) != 0; break;  // ALLOW_MONTHLY_PREPAY
  case 34:                                                                  // ALLOW_MONTHLY_DEFAULT
    cm_loancf_chk_that_loss_set(c.deal, c.block, "default handling on non-monthly collateral");
    w.fx.w_monthly_default = truncated(v) != 0;
    break;
  default: break;
  }
  return true;
}

} // namespace

void cm_loancf_chk_that_loss_set(cmop deal, mb *block, const char *what) {
  const mb_work_fixed &f = block->mb_workp->fx;
  if (f.w_def_type == 0)
    cm_errdief(deal, 0, CMO_MSG_PREPAY_LOSS_NOT_SET, what, f.w_per, deal->deal_name.c_str());
}

void set_loancf_loss_rate(cmop deal, mb *block, int32_t loss_type, double value) {
  mb_work &w = *block->mb_workp;
  const int32_t p = w.fx.w_per;
  if (!block->mb_vdefault) {
    cm_errdief(deal, 0, "%s", kNoDefaults);
    return;
  }
  w.fx.w_def_type = static_cast<uint8_t>(loss_type);
  const int32_t n = block->hd.mb_n_vdefault;
  if (p > n) {
    cm_errdief(deal, 0, kShortDefaults, p, n);
    return;
  }
  const int32_t last = cm_prepay_usable_last(w.fx.w_last_default_idx, n);
  block->mb_vdefault[cm_prepay_period_entry(block, p, last)] = value;
  w.fx.w_def_rate = value;
  set_loancf_severity_rate(deal, block, 0.0);
  w.fx.w_servadv_method = 1;
  w.fx.w_zero_loss_near_balloon = 0;
}

void set_loancf_severity_rate(cmop deal, mb *block, double value) {
  mb_work &w = *block->mb_workp;
  const int32_t p = w.fx.w_per;
  if (!block->mb_vseverity) {
    cm_errdief(deal, 0, "%s", kNoSeverity);
    return;
  }
  const int32_t n = block->hd.mb_n_vseverity;
  if (p > n) {
    cm_errdief(deal, 0, kShortSeverity, p, n);
    return;
  }
  const int32_t last = cm_prepay_usable_last(w.fx.w_last_severity_idx, n);
  block->mb_vseverity[cm_prepay_period_entry(block, p, last)] = value;
  w.fx.w_severity = value;
}

void set_loancf_draw_rate(cmop deal, mb *block, double value, uint8_t draw_unit) {
  deal->pps.draw_rate_unit = draw_unit;
  const int32_t p = block->mb_workp->fx.w_per;
  cfassum *cfa = cm_active_cfassump(deal);
  if (!cfa || !cfa->cfa_draw_vrates) {
    cm_errdief(deal, 0, "%s", kNoDraws);
    return;
  }
  const int32_t n = cfa->cfa_draw_n_rates;
  if (p > n) {
    cm_errdief(deal, 0, kShortDraws, p, n);
    return;
  }
  cfa->cfa_draw_vrates[cm_prepay_period_entry(block, p, n)] = value;
}

void set_loancf_delinq_rate(cmop deal, mb *block, double value) {
  const int32_t p = block->mb_workp->fx.w_per;
  std::vector<double> &rates = deal->pps.vdelinq_rates;
  const int32_t n = cm_prepay_delinq_length(deal);
  if (n <= 0) {
    cm_errdief(deal, 0, "%s", kNoDelinq);
    return;
  }
  if (p > n) {
    cm_errdief(deal, 0, kShortDelinq, p, n);
    return;
  }
  rates[static_cast<size_t>(cm_prepay_period_entry(block, p, n))] = value;
}

int32_t cm_prepay_period_entry(const mb *block, int32_t p, int32_t last) {
  return std::clamp(block->hd.mb_peroffset + p, 1, std::max(last, 1));
}

int32_t cm_prepay_usable_last(int16_t loan_limit, int32_t length) {
  return loan_limit > 0 ? std::min<int32_t>(loan_limit, length) : length;
}

int32_t cm_prepay_delinq_length(cmop deal) {
  const size_t size = deal->pps.vdelinq_rates.size();
  return size > 1 ? static_cast<int32_t>(size - 1) : 0;
}

void cm_store_loancf(cmop deal, scrhdlp h, pool *pip, int32_t keyword, scriptnodep node,
                     double value, int32_t *debug_code) {
  scrhdlp script = cm_outermost_script(h);
  auto *block = script->args.size() < 2 ? nullptr : static_cast<mb *>(script->args[1].v.p);
  if (!block || !block->mb_workp) {
    cm_errdie(deal, 0, nullptr, "CM_STORE_LOANCF: NULL mbp", nullptr, nullptr);
    return;
  }
  if (keyword < 0 || keyword >= CM_PREPAY_KEYWORDS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "CM_STORE_LOANCF: bad cftype %d", keyword);
    return;
  }
  int32_t *code =
      debug_code ? debug_code : &cm_thread_get_matriarch_cmop(deal)->pps.prepayscript_debug_code;
  const loan_ctx c{deal, script, node, pip, block, block->mb_workp, block->mb_workp->fx.w_per};
  if (!apply(c, keyword, value, code)) return;
  cm_trace_prepay_value(deal, pip, block, script_PREPAY_keyword_list[keyword], value);
}
