// The block keywords of a block's coupon: FLOAT, the COUPON_* terms of the base stage with their
// graded checks, the COUPON_FIX rewrite, COUPONCAP, INTSHORT_CAP, the shortfall compounding
// formulas, the deal-wide marks, NEXTSTAGE, and their completion steps.
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/int_sets.h"
#include "deal/items/lookups.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/runstate/index_subnames.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/front/function_args.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_refs.h"
#include "parser/tranches/block_floaters.h"
#include "parser/tranches/block_keyword_call.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_stages.h"
#include "parser/tranches/coupon_terms.h"
#include "parser/validation/schedule_refs.h"
#include "symbols/functions/deal_callbacks.h"

// The shortfall kinds (index = kind).
const char *const shortfall_name_list[] = {
    "INTEREST_LOSS",    "INTEREST",         "PRINCIPAL_LOSS", "PRINCIPAL",  "COUPONCAP",
    "NSINT_FULLPREPAY", "NSINT_PARTPREPAY", "NSINT_LOSS",     "NSINT_SSRA", "NSINT",
    "ALLOCATION",       "WDBALINT",         nullptr};

namespace {

constexpr const char *kFloorLimit =
    "Deal %.200s block %s has COUPON_FLOOR %.0f. SHOULD use -9999 for NO LIMIT ";
constexpr const char *kCpncapNeedsFloat =
    "Block must be floater to have COUPONCAP. (Put FLOAT before COUPONCAP)";
constexpr const char *kMultipleExprs =
    "For deal %.200s tranche/block %s multiple expressions given for %s %s";
constexpr const char *kWdbalintRate = "WDBALINT only allows SHORTFALL_COMPOUND RATE";
constexpr const char *kOldSyntax = "Old block syntax, don't use";
constexpr const char *kPairTooHigh =
    "For deal %.200s block %s FLOAT PAIR names block %d: only blocks 1 to 27 can be paired";
constexpr const char *kCpncapBusday =
    "For deal %.200s tranche/block %s COUPONCAP businessday method(%s) should be NONE or the "
    "same as block's businessday method (%s)";
constexpr const char *kCpncapAccrualBusday =
    "For deal %.200s tranche/block %s COUPONCAP businessday method(%s) should be NONE or the "
    "same as block's accrual period businessday method specified after DELAY n (%s)";
// The trailing space keeps COUPON_MARGIN apart from the number that followed COUPON_FIX in the
// record.
constexpr const char *kFixRewrite = "COUPON_INDEX DUMMY COUPON_MARGIN ";

// The compounding modes (index = mode).
const char *const sfc_mode_list[] = {"RATE", "AMT", "RESULT", nullptr};

// The highest block FLOAT PAIR can name: blk_float keeps 100 + n in a signed byte.
constexpr int32_t kMaxPairBlock = 27;
// Lifts a pair's value clear of the 1 and 2 that kw_float stores for other floaters: block 5 is
// kept as 105, and block 27 as 127, the top of a signed byte.
constexpr int32_t kPairBase = 100;
// Stored by kw_intshort_cap in place of a literal 0, so a cap given as zero still leaves a nonzero
// field.
constexpr double kIntshortCapZero = 1.234567e-14;

// The coupon terms and the checks each runs (the table of the keyword family).
struct term_rule {
  // Reports the term when COUPON_FORMULA came earlier. COUPON_CEILING and COUPON_FLOOR leave it
  // false, so they may follow a formula without a report.
  bool not_after_formula;
  // Set for COUPON_FORMULA, the mirror of not_after_formula: it reports a formula that follows an
  // index, multiplier, margin or index limit, so the clash is found in either order.
  bool combination;
  uint8_t stage::*mark; // the keyword's given-mark; NULL: no repeat check
  bool fix_form;        // a repeat after COUPON_FIX reads as the COUPON_FIX combination
};

// The rows are positional and follow the field order of term_rule, so a new or moved field has to
// be carried into each of them. Codes outside the table get a null mark, which blk_coupon_keyword
// uses to tell the checked terms from the other keywords.
term_rule rule_of(int32_t code) {
  switch (code) {
  case BLK_KW_COUPON_INDEX: return {true, false, &stage::stage_index_given, true};
  case BLK_KW_COUPON_MULTIPLIER: return {true, false, &stage::stage_mult_given, false};
  case BLK_KW_COUPON_MARGIN: return {true, false, &stage::stage_margin_given, true};
  case BLK_KW_COUPON_FORMULA: return {false, true, &stage::stage_formula_given, false};
  case BLK_KW_COUPON_CEILING: return {false, false, &stage::stage_ceiling_given, false};
  case BLK_KW_COUPON_FLOOR: return {false, false, &stage::stage_floor_given, false};
  case BLK_KW_COUPON_INDEX_CEILING: return {true, false, &stage::stage_index_ceiling_given, false};
  case BLK_KW_COUPON_INDEX_FLOOR: return {true, false, &stage::stage_index_floor_given, false};
  default: return {false, false, nullptr, false};
  }
}

// The graded MODERATE checks of a coupon term, before anything is stored.
void term_checks(blk_keys_call &c, int32_t code) {
  cmop deal = c.deal;
  // Nothing below stores anything, so leaving early changes no parsed value. The checks read the
  // marks left by earlier terms, which is why blk_coupon_keyword runs them before the handler sets
  // its own mark; after it, the first COUPON_MARGIN of a block would already count as a repeat.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const stage &s = c.b->blk_base_stage;
  const char *kw = blk_keyword_list[code];
  const std::string name = c.blockname();
  const term_rule r = rule_of(code);
  if (!c.b->blk_float)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_NEEDS_FLOAT, c.dealname(),
                      name.c_str(), kw);
  if (r.not_after_formula && s.stage_formula_given)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_NOT_AFTER_FORMULA, c.dealname(),
                      name.c_str(), "", kw);
  if (r.combination &&
      (s.stage_index_given || s.stage_margin_given || s.stage_index_ceiling_given ||
       s.stage_index_floor_given || s.stage_mult_given))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_FORMULA_COMBINATION, c.dealname(),
                      name.c_str(), "", kw);
  if (!r.mark || !(s.*r.mark)) return;
  // COUPON_FIX sets the index to DUMMY and gives a margin, so in "COUPON_FIX 5 COUPON_MARGIN 1"
  // the second margin finds its mark set and the index DUMMY, and is reported as a clash with
  // COUPON_FIX instead of as a duplicate.
  if (r.fix_form && s.stage_index == CMO_INDEX_DUMMY)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_WITH_COUPON_FIX, c.dealname(),
                      name.c_str(), "", kw);
  else
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_DUPLICATED, c.dealname(),
                      name.c_str(), "", kw);
}

// A formula read inside a zone of index references, with the block's sub-series in force: the
// indexes it names join the block's dependencies. The sub-series is cleared afterwards.
exprp pars_zone_formula(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  cmo_zone_indref_frame zone(deal);
  // The choice uses blk_delay as it stands when the formula is read; a delay stored later does not
  // change the sub-series already used.
  deal->blocks.cmo_idx_subseries = b->blk_delay != 0 ? "RDELAY" : "0DELAY";
  exprp e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_pars_end_expr(deal);
  if (b->blk_nindex_deps > 0) cm_symbl_check_in_expr(deal, CMO_CHECK_RECORD_INDEXES, e);
  cmo_check_zone_index_dependency(deal, &b->blk_index_deps, &b->blk_nindex_deps);
  // The block adopts the first index the formula names if it has none yet. The list is read before
  // the zone is closed, while it still belongs to this formula.
  if (!deal->cmo_indrefs.empty() && b->blk_index == CMO_INDEX_NONE)
    b->blk_index = deal->cmo_indrefs.front().index;
  zone.close();
  deal->blocks.cmo_idx_subseries = nullptr;
  return e;
}

// Leaves the kind of floater in blk_float: 1 for a plain one, 2 when a reset date is given by
// OFFSET PAYDATE or ANCHOR_DATE, and 100 + n for a pair. PAIR returns at once, so RESET and ROUND
// are not looked for after it.
void kw_float(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  b->blk_float = 1;
  b->blk_cur_stage->stage_fixed_cpn = 0;
  if (pars_maybe_word(deal, "PAIR")) {
    cm_pars_tmp_trname(deal);
    const int32_t n = trblkname_trno_blockno(deal, deal->items.tmp_trname.text, 1);
    // Block 28 would give 128, which a signed byte cannot hold. On this path blk_float keeps the 1
    // set above and no pair is recorded.
    if (n > kMaxPairBlock || n < 1) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kPairTooHigh, c.dealname(), c.blockname().c_str(), n);
      return;
    }
    b->blk_float = static_cast<int8_t>(kPairBase + n);
    return;
  }
  if (pars_maybe_word(deal, "RESET")) {
    if (pars_maybe_word(deal, "OFFSET")) {
      if (pars_maybe_word(deal, "PAYDATE")) {
        b->blk_float = 2;
        if (!b->blk_reset_dates) b->blk_reset_dates = cmo_alloc_record<cmo_reset_dates>(deal);
        if (b->blk_reset_dates) {
          b->blk_reset_dates->kind = 1;
          b->blk_reset_dates->date = pars_date_chk_errlevel(deal, 0);
        }
      } else {
        b->blk_reset_offset = pars_longint(deal);
      }
    } else if (pars_maybe_word(deal, "ANCHOR_DATE")) {
      b->blk_float = 2;
      b->blk_uses_prev_cpn = 1;
      if (!b->blk_reset_dates) b->blk_reset_dates = cmo_alloc_record<cmo_reset_dates>(deal);
      // Read before the record is tested, so the date's text is consumed even when the allocation
      // gave no record.
      const int32_t date = pars_date_chk_errlevel(deal, 0);
      if (b->blk_reset_dates) b->blk_reset_dates->date = date;
      deal->blocks.has_anchor_blocks = 1;
    }
    // The frequency is read after each RESET form, including a bare RESET, so it must stay outside
    // the branches above.
    b->blk_reset_freq = pars_freq_mos(deal, 1);
    c.reset_given = true;
    return;
  }
  // The rounding number is read to move the cursor past it, and its value is dropped.
  if (pars_maybe_word(deal, "ROUND")) pars_dbl(deal);
}

void kw_coupon_index(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  stage &s = b->blk_base_stage;
  s.stage_index_given = 1;
  // The old sub-name is released first because both branches below may set a new one.
  cmo_release(deal, s.stage_index_subname);
  if (pars_maybe_word(deal, "DUMMY")) {
    s.stage_index = CMO_INDEX_DUMMY;
    s.stage_index_subname = cmo_copy_text(deal, "NONAME");
  } else {
    cm_pars_coupon_index_term(deal, b, &s, c.trname(), &b->blk_index_lag);
    cm_mark_index_history_need(deal, b);
  }
  // Zero means no multiplier was stored. A COUPON_MULTIPLIER read earlier is kept, and one read
  // later overwrites this 1.0. For DUMMY, blk_multiplier_default can still turn it into 0.
  if (s.stage_multiplier == 0.0) s.stage_multiplier = 1.0;
}

void kw_coupon_margin(blk_keys_call &c) {
  c.b->blk_base_stage.stage_margin_given = 1;
  cm_pars_coupon_margin_term(c.deal, c.b, &c.b->blk_base_stage);
}

void kw_coupon_formula(blk_keys_call &c) {
  stage &s = c.b->blk_base_stage;
  s.stage_formula_given = 1;
  cm_pars_coupon_formula_term(c.deal, c.b, &s, c.trname());
  // The formula gives the whole coupon, so the multiplier is set to the neutral 1.0.
  s.stage_multiplier = 1.0;
}

void kw_coupon_floor(blk_keys_call &c) {
  c.b->blk_base_stage.stage_floor_given = 1;
  cm_pars_coupon_floor_term(c.deal, c.b, &c.b->blk_base_stage, kFloorLimit);
}

void kw_coupon_index_ceiling(blk_keys_call &c) {
  stage &s = c.b->blk_base_stage;
  s.stage_index_ceiling_given = 1;
  // A schedule shares the field with a plain number: schedule 3 is stored as CMO_SCHEDULE_CODE +
  // 3, so readers must compare with that code before using the value as a rate.
  if (pars_maybe_word(c.deal, "SCHEDULE"))
    s.stage_index_ceiling = CMO_SCHEDULE_CODE + pars_schedno(c.deal);
  else
    s.stage_index_ceiling = pars_dbl(c.deal);
}

// COUPON_FIX x reads as COUPON_INDEX DUMMY COUPON_MARGIN x: the keyword is rewritten in the
// record and the loop reads the rewritten text from the keyword's start.
void kw_coupon_fix(blk_keys_call &c) {
  // With "COUPON_FIX 5.5" the keyword becomes "COUPON_INDEX DUMMY COUPON_MARGIN " and 5.5 stays
  // behind it as the margin. The cursor then goes back to the keyword's start, so both new
  // keywords pass through blk_coupon_keyword with their usual checks and marks.
  cm_pars_replace_tknp(c.deal, c.keyword_start, c.deal->rec_cursor, kFixRewrite,
                       static_cast<int32_t>(std::strlen(kFixRewrite)));
  c.deal->rec_cursor = c.keyword_start;
}

void kw_couponcap(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  if (!b->blk_float) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kCpncapNeedsFloat, "", "");
    return;
  }
  deal->blocks.cmo_has_cpncap = 1;
  if (pars_maybe_word(deal, "AMOUNT")) {
    b->blk_cpncap_amount = 1;
  } else {
    // The flag is kept apart from the pointer because a day count can be found while the pointer
    // is null; blk_cpncap_daycount_completion relies on that difference.
    int found = 0;
    b->blk_cpncap_daycount = cmo_pars_daycount(deal, nullptr, 0, &found);
    c.cpncap_daycount_given = found != 0;
    // Three cases share this field: -1 when no method is written, 0 when one is found without an
    // object, and otherwise the convention. blk_cpncap_busday_check looks at values above 0.
    b->blk_cpncap_busday = -1;
    int bd_found = 0;
    std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &bd_found);
    if (bd_found) b->blk_cpncap_busday = bd ? bd->convention : 0;
    if (pars_maybe_word(deal, "AMOUNT")) b->blk_cpncap_amount = 1;
  }
  if (b->blk_cpncap_expr)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kMultipleExprs, c.dealname(),
                      c.blockname().c_str(), "COUPONCAP", "");
  // A repeated COUPONCAP replaces the earlier expression. The field is cleared before the new
  // formula is read, so it does not point at the freed expression during the parse.
  free_expr_unlink(b->blk_cpncap_expr);
  b->blk_cpncap_expr = nullptr;
  b->blk_cpncap_expr = pars_zone_formula(c);
}

void kw_intshort_cap(blk_keys_call &c) {
  blkp b = c.b;
  free_expr_unlink(b->blk_intshort_cap_expr);
  b->blk_intshort_cap_expr = nullptr;
  // The helper returns an expression or fills the number. The test for zero applies when no
  // expression came back, so a formula is left alone.
  b->blk_intshort_cap_expr = cm_pars_num_or_expr(c.deal, &b->blk_intshort_cap);
  if (!b->blk_intshort_cap_expr && b->blk_intshort_cap == 0.0)
    b->blk_intshort_cap = kIntshortCapZero;
}

void kw_shortfall_compound(blk_keys_call &c, int32_t code) {
  cmop deal = c.deal;
  blkp b = c.b;
  // The kind is the position in shortfall_name_list and also the index into blk_sfc_mode and
  // blk_sfc_expr, so the order and length of that list are tied to those arrays.
  const int32_t kind = pars_ith_name_from_list2(deal, shortfall_name_list, 0, 1, 0, -1);
  if (kind < 0) return;
  // SHORTFALL_COMPOUND_RATE carries no mode word and keeps 0, which is RATE in sfc_mode_list.
  // "SHORTFALL_COMPOUND INTEREST AMT" gives kind 1 and mode 1.
  int32_t mode = 0;
  if (code == BLK_KW_SHORTFALL_COMPOUND) {
    mode = pars_ith_name_from_list2(deal, sfc_mode_list, 0, 1, 2, -1);
    if (mode < 0) return;
    if (kind == CMO_SHORTFALL_WDBALINT && mode != 0) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kWdbalintRate, "", "");
      return;
    }
  }
  b->blk_sfc_mode[kind] = static_cast<uint8_t>(mode);
  // A reference to the block's own slot, so the release, the clearing and the new formula below
  // all act on the block.
  exprp &slot = b->blk_sfc_expr[kind];
  if (slot)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kMultipleExprs, c.dealname(),
                      c.blockname().c_str(), blk_keyword_list[code], shortfall_name_list[kind]);
  free_expr_unlink(slot);
  slot = nullptr;
  slot = pars_zone_formula(c);
}

void kw_nextstage(blk_keys_call &c) {
  c.deal->blocks.cmo_has_nextstage = 1;
  c.b->blk_base_stage.stage_triggered = 1;
  // The stage list starts in the block itself. A local pointer is handed over by address, so if
  // the stage parser moves it, the block's base stage stays where it is.
  stagep head = &c.b->blk_base_stage;
  cmo_pars_blk_stages(c.deal, c.b, c.t, &head, 0);
}

const char *method_name(int32_t m) {
  // Numbers outside the list, such as the -1 of an unwritten method, read as NONE instead of
  // indexing past the table.
  return m >= 0 && m <= BD_COMBINATION ? blk_businessday_list[m] : "NONE";
}

} // namespace

void blk_coupon_keyword(blk_keys_call &c, int32_t code) {
  cmop deal = c.deal;
  stage &s = c.b->blk_base_stage;
  // COUPON_FIX has no mark of its own and is named here so that it too gets the floater check. Its
  // repeat checks come when the rewritten COUPON_INDEX and COUPON_MARGIN are read.
  if (rule_of(code).mark || code == BLK_KW_COUPON_FIX) term_checks(c, code);
  switch (code) {
  case BLK_KW_FLOAT: kw_float(c); return;
  case BLK_KW_COUPON_INDEX: kw_coupon_index(c); return;
  case BLK_KW_COUPON_MULTIPLIER:
    s.stage_mult_given = 1;
    // A bare 0.0 counts as not set: kw_coupon_index would replace it with 1.0. The number
    // therefore goes through cm_explicit_zero before it is stored.
    s.stage_multiplier = cm_explicit_zero(pars_dbl(deal));
    return;
  case BLK_KW_COUPON_MARGIN: kw_coupon_margin(c); return;
  case BLK_KW_COUPON_FORMULA: kw_coupon_formula(c); return;
  case BLK_KW_COUPON_CEILING:
    s.stage_ceiling_given = 1;
    cm_pars_exprdbl(deal, &s.stage_ceiling, 0);
    return;
  case BLK_KW_COUPON_FLOOR: kw_coupon_floor(c); return;
  case BLK_KW_COUPON_INDEX_CEILING: kw_coupon_index_ceiling(c); return;
  case BLK_KW_COUPON_INDEX_FLOOR:
    s.stage_index_floor_given = 1;
    s.stage_index_floor = cm_explicit_zero(pars_dbl(deal));
    return;
  case BLK_KW_COUPON_FIX: kw_coupon_fix(c); return;
  case BLK_KW_COUPONCAP: kw_couponcap(c); return;
  case BLK_KW_INTSHORT_CAP: kw_intshort_cap(c); return;
  case BLK_KW_SHORTFALL_COMPOUND_RATE:
  case BLK_KW_SHORTFALL_COMPOUND: kw_shortfall_compound(c, code); return;
  case BLK_KW_EVAL_COUPON_WITH_CF: c.b->blk_eval_cpn_with_cf = 2; return;
  // This and the next two keywords write the same deal-wide field, so the last one read, in
  // whichever block, decides the mode.
  case BLK_KW_NO_NEG_SPREAD: deal->blocks.cmo_no_neg_mode = 'S'; return;
  case BLK_KW_NO_NEG_COLL_I: deal->blocks.cmo_no_neg_mode = 'I'; return;
  case BLK_KW_NO_NEG_ACCOUNT: deal->blocks.cmo_no_neg_mode = 'A'; return;
  case BLK_KW_NO_INTSHORT_ACCUM_COMPOUND:
  case BLK_KW_NO_INTSHORT_ACCUM:
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s %s", kOldSyntax, blk_keyword_list[code]);
    return;
  case BLK_KW_NEXTSTAGE: kw_nextstage(c); return;
  default: return;
  }
}

// Fills in a default day count when COUPONCAP named one but the parse returned no object. It needs
// the base stage's day count and next stage to be known, so it belongs after the block's keywords.
void blk_cpncap_daycount_completion(blk_keys_call &c) {
  blkp b = c.b;
  if (c.cpncap_daycount_given && !b->blk_cpncap_daycount &&
      (b->blk_base_stage.stage_daycount || b->blk_base_stage.stage_next))
    b->blk_cpncap_daycount = std::make_unique<daycount>();
}

void blk_cpncap_busday_check(blk_keys_call &c) {
  blkp b = c.b;
  const int32_t cap = b->blk_cpncap_busday;
  if (cap <= 0 || !cm_errchk_applies(c.deal, CMO_ERRCHK_SERIOUS)) return;
  // The cap is compared with the accrual method when one was given for the block, else with the
  // base stage's method, and the message text follows the same choice.
  const businessday *own = b->blk_accrual_busday_given ? b->blk_accrual_busday.get()
                                                       : b->blk_base_stage.stage_busday.get();
  if (own && own->convention == cap) return;
  const char *fmt = b->blk_accrual_busday_given ? kCpncapAccrualBusday : kCpncapBusday;
  cm_graded_errdief(c.deal, CMO_ERRCHK_SERIOUS, fmt, c.dealname(), c.blockname().c_str(),
                    method_name(cap), own ? method_name(own->convention) : "NONE");
  // After a mismatch the cap falls back to 0, so processing that continues past the report does
  // not keep the conflicting method.
  b->blk_cpncap_busday = 0;
}

void blk_multiplier_default(stagep s) {
  if (!s->stage_index_given || s->stage_mult_given) return;
  // A DUMMY index must add nothing, so its multiplier is 0: COUPON_FIX 5.5 becomes 0 * index +
  // 5.5. This replaces the 1.0 that kw_coupon_index may have put there.
  s->stage_multiplier = s->stage_index == CMO_INDEX_DUMMY ? 0.0 : 1.0;
  // The value 2 marks a default, against the 1 of a written COUPON_MULTIPLIER. Being nonzero, it
  // also makes a second call return early.
  s->stage_mult_given = 2;
}
