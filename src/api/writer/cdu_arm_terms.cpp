// The ARM chain of a collateral line: STEPUP, ARM and SUBPOOL words, their keywords, the
// NEXTARM records of the later links and the NEXTSTAGE records of a loan's servicing stages,
// in the positional forms the collateral parser reads.
#include "api/writer/cdu_arm_terms.h"

#include <cmath>
#include <cstring>
#include <string>

#include "api/ocmo.h"
#include "api/ocmo_queries.h"
#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_write_state.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/amort_info.h"
#include "parser/collateral/arm_keywords.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/features/amortisation_terms.h"
#include "parser/lexer/keywords.h"
#include "api/writer/cdu_block_record.h"
#include "deal/items/pool_side_records.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

const char CMO_MSG_WCDU_BAD_ROUNDING[] =
    "ARM rounding rule of target %d and method %d cannot be written";

namespace {

constexpr int32_t kAssetTypeCdo = 20;
constexpr int32_t kRoundingRules = 4; // the rounding kind of a record with ROUNDING rules

// The word of a rounding rule's target or method, which the rule stores as its position in the
// list plus 1; NULL for a code outside the list.
const char *rounding_word(const char *const *list, int32_t code) {
  for (int32_t i = 0; code >= 1 && list[i]; ++i)
    if (i == code - 1) return list[i];
  return nullptr;
}
constexpr int32_t kStepUpIndex = -1;

// " %.<digits>f" of the value with its trailing zeros and point removed.
std::string trimmed(const char *format, double value) {
  return " " + cdu_trimmed(cdu_format(format, value));
}

// The index multiplier as the ARM word writes it: nothing for 1 (and for 0 or unset).
bool plain_multiplier(double mult) {
  return mult == 0.0 || mult == -1e20 || std::fabs(mult - 1.0) < 1e-9;
}

// The index name and, when one was given, its sub-name in parentheses. An index without a name
// is reported rather than written as an empty word.
std::string index_text(OCMO *handle, const pi_arm &a) {
  const char *name = ocmo_index_name(handle, a.piarm_index_code, 0);
  if (!name) {
    cm_index_errdieno(handle->ocmo_cmop, a.piarm_index_code);
    return "";
  }
  std::string text = name;
  const char *sub = a.piarm_index_name;
  if (sub[0] && std::strcmp(sub, "NONAME") != 0 && std::strncmp(sub, "LOOKBK", 6) != 0)
    text += cdu_format("(%s)", sub);
  return text;
}

// A life cap or floor: with the gross add-on when positive, else 0.
double life_limit(double value, double addon) { return value > 0.0 ? value + addon : 0.0; }

struct arm_context {
  OCMO *handle;
  const pool &p;
  double addon;      // the gross add-on of margins, caps and floors
  double next_addon; // what the next rate is written with, on the basis its reader takes it
};

// NEXTRATE is read gross in whole-loan deals and net in the others, whatever the coupon's form;
// net means net of the whole servicing fee on a gross line (which the reader keeps as it
// stands) and net of the line's own fee on a net line (which loses the add-on fee as the
// coupon does). The pool converted for writing holds its next rate net of the line's own fee,
// so a gross line of another deal writes it without the add-on fee: with the gross add-on it
// would read back higher by the whole fee on every write and read.
double next_rate_addon(OCMO *handle, const pool &p, double addon, bool gross_line) {
  if (handle->ocmo_deal_category == CMO_CATEGORY_WL) return addon;
  return gross_line ? -cm_addl_serv_fee(handle->ocmo_cmop, &p) : 0.0;
}

// The positional terms after the index: margin, the two resets with their frequencies, life
// cap, periodic cap (with the first record's periodic floor when it differs from the cap), life
// floor, maximum negative amortisation and look-back.
std::string rate_terms(const arm_context &c, const pi_arm &a, bool periodic_floor) {
  std::string text = trimmed("%.12f", a.piarm_margin + c.addon);
  text += cdu_format(" %d %d %d %d", a.piarm_ntill_intreset, a.piarm_intreset_freq,
                     a.piarm_ntill_pmtreset, a.piarm_pmtreset_freq);
  text += trimmed("%.12f", life_limit(a.piarm_life_cap, c.addon));
  text += trimmed("%.9f", a.piarm_reset_cap);
  if (periodic_floor && a.piarm_reset_floor != a.piarm_reset_cap && a.piarm_reset_floor >= 0.0)
    text += " :" + trimmed("%.9f", a.piarm_reset_floor);
  text += trimmed("%.12f", life_limit(a.piarm_life_floor, c.addon));
  text += trimmed("%.12f", a.piarm_max_negam);
  return text + cdu_format(" %d", a.piarm_lookback);
}

// " STEPUP coupon month" or, with a step schedule, one STEPUP or NEXTSTEP per step.
std::string stepup_piece(const arm_context &c, const pi_arm &a) {
  if (a.arm_nsteps <= 0 || !a.arm_step_months || !a.arm_step_coupons)
    return cdu_format(" STEPUP %.5f %d ", a.piarm_reset_cap,
                      c.p.pi_wala + a.piarm_ntill_pmtreset - 1);
  std::string text;
  for (int32_t k = 0; k < a.arm_nsteps; ++k) {
    text += cdu_format(" %s %.5f", k == 0 ? "STEPUP" : "NEXTSTEP", a.arm_step_coupons[k]);
    if (a.arm_step_servs && a.arm_step_servs[k] != 0.0)
      text += cdu_format(" {#VERCOMP}{3.4a}{SERV %.5f}{}", a.arm_step_servs[k]);
    text += cdu_format(" %d ", a.arm_step_months[k]);
  }
  return text;
}

// The positional ARM statement of the first record: multiplier, index and the rate terms.
std::string arm_piece(const arm_context &c, const pi_arm &a) {
  std::string text = plain_multiplier(a.piarm_index_mult)
                         ? " ARM "
                         : cdu_format(" ARM %.5f * ", a.piarm_index_mult);
  return text + index_text(c.handle, a) + rate_terms(c, a, true);
}

std::string negam_limit_action(const pi_arm &a) {
  const int32_t code = a.piarm_negam_limit_action;
  if (code <= 0 || code > 1) return "";
  return cdu_format(" NEGAM_LIMIT_ACTION %s", negam_limit_list[code]);
}

std::string recast(const pi_arm &a) {
  if (a.piarm_recast > 0 && a.piarm_init_recast > 0)
    return cdu_format(" INIT_RECAST %d RECAST %d", a.piarm_init_recast, a.piarm_recast);
  return a.piarm_recast > 0 ? cdu_format(" RECAST %d", a.piarm_recast) : "";
}

std::string minimum_payment(const arm_context &c, const pi_arm &a) {
  if (c.p.pi_amort_type != CMO_AMORT_MINPMT || a.piarm_minpmt_pct == 0.0) return "";
  return " MINPMT_PCT" + trimmed("%.12f", a.piarm_minpmt_pct);
}

std::string payment_cap_floor(const pi_arm &a) {
  std::string text;
  if (a.piarm_pmt_cap > 0.0) text += " PMTCAP" + trimmed("%.12f", a.piarm_pmt_cap);
  if (a.piarm_pmt_floor > 0.0 && a.piarm_pmt_floor != a.piarm_pmt_cap)
    text += " PMTFLOOR" + trimmed("%.12f", a.piarm_pmt_floor);
  return text;
}

// ORIGRATE is read gross in whole-loan deals and net of the whole servicing fee in the others,
// where the reader adds the fee back. The pool converted for writing holds the add-on fee apart
// from its servicing fee, so both come off; the rate itself would read back higher by the fee.
double written_orig_rate(OCMO *handle, const pool &p, const pi_arm &a) {
  if (handle->ocmo_deal_category == CMO_CATEGORY_WL) return a.piarm_orig_rate;
  return a.piarm_orig_rate - p.pi_servfee - cm_addl_serv_fee(handle->ocmo_cmop, &p);
}

// The record's rounding kind as ROUNDRATE gives it: 4 with ROUNDING rules, else the ROUNDRATE
// code the line gave, which the record keeps apart from the rules' mark.
int32_t rounding_kind(const pi_arm &a) {
  return a.piarm_rounding_kind == kRoundingRules ? kRoundingRules : a.piarm_round_rate;
}

// The keywords after the first record's word, each written on its own.
void first_record_keywords(cdu_sink &out, const arm_context &c, const pi_arm &a) {
  const double servfee = c.p.pi_servfee;
  const bool wide = cm_wcdu_wide_category(c.handle->ocmo_deal_category);
  out.put(payment_cap_floor(a));
  if (a.piarm_rounding_kind == kRoundingRules && !out.deal->hdr.real_collat)
    for (const pi_arm_rounding *r = a.piarm_rounding; r; r = r->rnd_next) {
      const char *target = rounding_word(arm_rounding_target_list, r->rnd_target);
      const char *method = rounding_word(arm_rounding_method_list, r->rnd_method);
      if (!target || !method) {
        cm_errdief(out.deal, CMO_ERRCHK_FATAL, CMO_MSG_WCDU_BAD_ROUNDING, r->rnd_target,
                   r->rnd_method);
        return;
      }
      out.putf(" ROUNDING ( %s, %s, %.9f )", target, method, r->rnd_precision);
    }
  if (rounding_kind(a) > 0) out.putf(" ROUNDRATE %d", rounding_kind(a));
  if (a.piarm_orig_rate > servfee || (a.piarm_orig_rate > 0.0 && wide))
    out.put(" ORIGRATE" + trimmed("%.9f", written_orig_rate(c.handle, c.p, a)));
  if (a.piarm_next_rate > servfee)
    out.put(" NEXTRATE" + trimmed("%.9f", a.piarm_next_rate + c.next_addon));
  if (a.piarm_convertible) out.put(" CONV ");
  if (a.piarm_index_val1 > 0.0) {
    if (a.piarm_index_val2 > 0.0)
      out.putf(" INDEXVAL %.9f %.9f", a.piarm_index_val1, a.piarm_index_val2);
    else
      out.putf(" INDEXVAL %.9f", a.piarm_index_val1);
  }
  if (a.piarm_init_percap > 0.0) out.put(" INIT_PERCAP" + trimmed("%.9f", a.piarm_init_percap));
  if (a.piarm_init_resetper > 0) out.putf(" INIT_RESETPER %d", a.piarm_init_resetper);
  if (a.piarm_teaser) out.put(" TEASER");
  out.put(recast(a));
  out.put(minimum_payment(c, a));
  out.put(negam_limit_action(a));
}

// The positional terms and keywords of a later record of the chain, after its word and month.
std::string later_record_terms(const arm_context &c, const pi_arm &a) {
  std::string text = plain_multiplier(a.piarm_index_mult) ? " " : cdu_format(" %.5f * ", a.piarm_index_mult);
  text += index_text(c.handle, a) + rate_terms(c, a, false);
  if (a.piarm_init_percap > 0.0) text += " INIT_PERCAP" + trimmed("%.9f", a.piarm_init_percap);
  if (a.piarm_init_resetper > 0) text += cdu_format(" INIT_RESETPER %d", a.piarm_init_resetper);
  if (a.piarm_teaser) text += " TEASER";
  text += payment_cap_floor(a);
  text += minimum_payment(c, a);
  text += recast(a);
  text += negam_limit_action(a);
  if (a.piarm_stage_amort >= 1 && a.piarm_stage_amort <= 8)
    text += cdu_format(" NEXT_AMORT %s", pool_amort_namelist[a.piarm_stage_amort]);
  // The reader takes a later record's next rate as it takes the first record's: without it the
  // stage's known first rate would be lost on every write.
  if (a.piarm_next_rate > c.p.pi_servfee)
    text += " NEXTRATE" + trimmed("%.9f", a.piarm_next_rate + c.next_addon);
  return text;
}

// One later record of the chain: " NEXTARM month" with its own terms.
std::string nextarm_piece(const arm_context &c, const pi_arm &a) {
  return cdu_format(" NEXTARM %d", a.piarm_stage_start) + later_record_terms(c, a);
}

// Whether the record opens or continues the loan's servicing stages: once a loan uses
// NEXTSTAGE, every later record of its chain is a stage (the reader keeps NEXTARM and NEXTSTAGE
// apart on one loan), with or without a servicing record of its own.
bool stage_record(const pool &p, const pi_arm &a) {
  const cmpiserv *own = p.pi_cmpiservp;
  return a.piarm_cmpiservp || (own && (own->cmpiserv_flags & CMO_SERV_NEXTSTAGE));
}

// A business-day rule of a stage's DAYCOUNT, with its day number when the rule takes one.
std::string busday_text(const businessday *bd) {
  const int32_t conv = bd ? bd->convention : static_cast<int8_t>(BD_NONE);
  std::string text = cdu_format(" %s", blk_businessday_list[conv]);
  if (cm_wcdu_bd_takes_count(conv)) text += cdu_format(" %d", bd->count);
  return text;
}

// The stage's payment frequency and, when the loan takes its conventions by stage, its day count
// and business-day rule. Both are written whenever the stage has its own servicing record, so
// that the reader, which gives a new stage the frequency and conventions of the stage before
// it, keeps the stage's own (30/360 and NONE by name).
std::string stage_conventions(const pool &p, const cmpiserv &s) {
  std::string text;
  if (s.cmpiserv_pmts_per_year >= 1 && s.cmpiserv_pmts_per_year <= 12)
    text += cdu_format(" FREQ %s", format_freq(s.cmpiserv_pmts_per_year));
  if (!cm_pi_conventions_by_stage(&p)) return text;
  const daycount *dc = s.cmpiserv_daycount.get();
  const uint8_t method = dc ? dc->method : static_cast<uint8_t>(DC_30360);
  text += cdu_format(" DAYCOUNT %s", blk_daycount_list[method]);
  return text + busday_text(s.cmpiserv_businessday.get());
}

// One stage record: " NEXTSTAGE month ARM" with the record's positional terms and keywords as a
// NEXTARM record has them, then the stage's frequency and conventions. The start is written as
// the month from the loan's issue that the record holds, which the reader takes as it stands.
std::string stage_piece(const arm_context &c, const pi_arm &a) {
  std::string text = cdu_format(" NEXTSTAGE %d ARM", a.piarm_stage_start);
  text += later_record_terms(c, a);
  if (a.piarm_cmpiservp) text += stage_conventions(c.p, *a.piarm_cmpiservp);
  return text;
}

// What a stage's servicing record holds that its record cannot be written with.
const char *stage_unsupported(const cmpiserv *s) {
  if (!s) return nullptr;
  if (s->cmpiserv_expr_margin) return "margin formulas of servicing stages";
  if (s->cmpiserv_businessday2 ||
      (s->cmpiserv_businessday && s->cmpiserv_businessday->convention == BD_COMBINATION))
    return "second or combined business-day rules of servicing stages";
  const daycount *dc = s->cmpiserv_daycount.get();
  if (dc && (dc->bond || dc->method >= DC_VECTOR)) return "BOND day counts of servicing stages";
  return nullptr;
}

arm_context context_of(OCMO *handle, const pool &p, const pi_arm &arm, bool gross_line) {
  const double fee = arm.piarm_subpool_frac > 0.0 ? arm.piarm_subpool_servfee : p.pi_servfee;
  const double addon = gross_line ? fee : 0.0;
  return arm_context{handle, p, addon, next_rate_addon(handle, p, addon, gross_line)};
}

} // namespace

bool cm_wcdu_bd_takes_count(int32_t conv) {
  return conv == BD_ABSOLUTE || conv == BD_OFFSET || conv == BD_CD_OFFSET ||
         conv == BD_CD_OFFSET_30360 || conv == BD_FOLLOWING_OFFSET;
}

const char *cm_wcdu_arm_unsupported(const OCMO *handle, const pool &p, const pi_arm *arm) {
  if (handle->ocmo_asset_type == kAssetTypeCdo &&
      handle->ocmo_cmop->hdr.cdu.cmo_cdu_variance_kind == CMO_CDU_VARIANCE_EECOL)
    return "the EECOL form of adjustable-rate terms";
  if (p.pi_internalp && p.pi_internalp->pint_stages)
    return "servicing stages without ARM terms (NEXTSTAGE records)";
  for (const pi_arm *a = arm; a; a = a->piarm_next)
    if (const char *stage = stage_unsupported(a->piarm_cmpiservp)) return stage;
  return nullptr;
}

void cm_wcdu_write_arm_terms(cdu_sink &out, OCMO *handle, const pool &p, const pi_arm &arm,
                             bool gross_line) {
  const arm_context c = context_of(handle, p, arm, gross_line);
  if (arm.piarm_index_code == kStepUpIndex) out.put(stepup_piece(c, arm));
  else out.put(arm_piece(c, arm));
  first_record_keywords(out, c, arm);
  if (arm.piarm_subpool_frac > 0.0) {
    out.putf(" SUBPOOL %.12f %.9f %.9f", arm.piarm_subpool_frac, arm.piarm_subpool_wac + c.addon,
             arm.piarm_subpool_servfee);
    return;
  }
  for (const pi_arm *a = arm.piarm_next; a && !stage_record(p, *a); a = a->piarm_next)
    out.put(nextarm_piece(c, *a));
}

void cm_wcdu_write_stage_records(cdu_sink &out, OCMO *handle, const pool &p, const pi_arm &arm,
                                 bool gross_line) {
  if (arm.piarm_subpool_frac > 0.0) return;
  const arm_context c = context_of(handle, p, arm, gross_line);
  const pi_arm *a = arm.piarm_next;
  while (a && !stage_record(p, *a)) a = a->piarm_next;
  for (; a; a = a->piarm_next) out.put(stage_piece(c, *a));
}
