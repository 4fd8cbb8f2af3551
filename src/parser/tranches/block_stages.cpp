// Block stages: placement, names, dated and WHEN stages, the stage keywords, the floating-term
// reset and the stage copy.
#include "parser/tranches/block_stages.h"

#include <cstdio>
#include <cstring>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/items/block_records.h"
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
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/reference/index_refs.h"
#include "parser/tranches/block_floaters.h"
#include "parser/tranches/coupon_terms.h"
#include "parser/tranches/keyword_checks.h"
#include "parser/validation/schedule_refs.h"

// Reads the NEXTSTAGE part of a block into a linked list of stages and copies stages between
// blocks. cmo_pars_blk_stages loops: it links a new stage, reads an optional name and a start date
// or WHEN, then hands each keyword to its handler until the record, END_STAGE_INFO or the next
// NEXTSTAGE ends the stage. A stage_call carries the deal, block, mode and list head through these
// steps. Each keyword sets a given mark on its stage; repeat checks, the default multiplier and
// cm_copy_block_stage all rely on those marks. A keyword's position in this list is its code.
const char *const stage_keyword_list[] = {
    "NEXTSTAGE",            // 0
    "DAYCOUNT",             // 1
    "BUSINESS_DAY",         // 2
    "FREQ",                 // 3
    "COUPON_FORMULA",       // 4
    "COUPON_INDEX",         // 5
    "COUPON_MULTIPLIER",    // 6
    "COUPON_MARGIN",        // 7
    "COUPON_CEILING",       // 8
    "COUPON_FLOOR",         // 9
    "COUPON_INDEX_CEILING", // 10
    "COUPON_INDEX_FLOOR",   // 11
    "COUPON_FIX",           // 12
    "WHEN",                 // 13
    "ANCHOR",               // 14
    "TRIGGERED_STAGES",     // 15
    "NEXT",                 // 16
    "CONTINUED",            // 17
    nullptr,
};

namespace {

// Same order as stage_keyword_list, because the parser's list position is used directly as one of
// these codes. A new keyword needs an entry in the list, here, in the marks table of given() and
// in the switch of stage_keyword.
enum : int32_t {
  SK_NEXTSTAGE,
  SK_DAYCOUNT,
  SK_BUSINESS_DAY,
  SK_FREQ,
  SK_COUPON_FORMULA,
  SK_COUPON_INDEX,
  SK_COUPON_MULTIPLIER,
  SK_COUPON_MARGIN,
  SK_COUPON_CEILING,
  SK_COUPON_FLOOR,
  SK_COUPON_INDEX_CEILING,
  SK_COUPON_INDEX_FLOOR,
  SK_COUPON_FIX,
  SK_WHEN,
  SK_ANCHOR,
  SK_TRIGGERED_STAGES,
  SK_NEXT,
  SK_CONTINUED,
  SK_COUNT
};

constexpr const char *kDupName =
    "For deal %.200s tranche/block %s duplicated NEXTSTAGE name \"%s\" ";
constexpr const char *kDatedAfterWhen =
    "For deal %.200s tranche/block %s  NEXTSTAGE WHEN should be after last NEXSTAGE with date ";
constexpr const char *kNotIncreasing =
    "For deal %.200s tranche/block %s  NEXTSTAGE start date (%ld) is not increasing "
    "(previous=%ld)";
constexpr const char *kBadKeyword =
    "For deal %.200s tranche/block %s not a valid keyword %s  within NEXTSTAGE ";
constexpr const char *kDelayedBusday =
    "For deal %.200s tranche/block %s NEXTSTAGE with delay: non-standard payment business day "
    "method requires explicit business day method for the accrual period specified after DELAY n";
constexpr const char *kLagInStage =
    "For deal %.200s tranche/block %s INDEX with lag could not be used in NEXTSTAGE ";
constexpr const char *kFloorLimit =
    "Deal %.200s block %s has NEXTSTAGE COUPON_FLOOR %.0f. SHOULD use -9999 for NO LIMIT ";
constexpr const char *kWhenNeedsName =
    "For deal %.200s tranche/block %s NEXTSTAGE requires \"name\" before WHEN ";
constexpr const char *kWhenInCdu =
    "For deal %.200s tranche/block %s NEXTSTAGE WHEN not allowed in CDU ";
constexpr const char *kContinuedLast =
    "For deal %.200s block %s. CONTINUED could be used only as the last keyword on the line";
// The trailing blank keeps the number apart from whatever text follows it in the record.
constexpr const char *kFixRewrite = "COUPON_INDEX DUMMY COUPON_MARGIN %.12g ";

constexpr int32_t kMaxWord = 100;

// The state of one stage-list parse.
struct stage_call {
  // Lives for one call of cmo_pars_blk_stages. The tranche may be null, in which case trname()
  // gives null. name() returns a string by value, so its c_str() is good only inside the message
  // call that uses it.
  cmop deal;
  blkp b;
  trp t;
  int32_t mode;
  // The address of the list head, so that place_stage can store the first stage of an empty list
  // through it.
  stagep *head;
  // Set by the first WHEN stage and not cleared again in the call, which makes a later dated stage
  // an error.
  bool when_seen = false;
  std::string name() const { return dbgname_from_blockno(deal, b->blk_no); }
  const char *dealname() const { return deal->deal_name.c_str(); }
  const char *trname() const { return t ? cm_longname(&t->t_name) : nullptr; }
};

// Maps a keyword code to its mark on the stage. The table is indexed without a range check, so the
// code must be from 0 to SK_COUNT - 1 and the rows must keep the enum's order.
uint8_t *given(stage &s, int32_t code) {
  uint8_t *marks[SK_COUNT] = {
      &s.stage_nextstage_given,  &s.stage_daycount_given,      &s.stage_busday_given,
      &s.stage_freq_given,       &s.stage_formula_given,       &s.stage_index_given,
      &s.stage_mult_given,       &s.stage_margin_given,        &s.stage_ceiling_given,
      &s.stage_floor_given,      &s.stage_index_ceiling_given, &s.stage_index_floor_given,
      &s.stage_fix_given,        &s.stage_when_given,          &s.stage_anchor_given,
      &s.stage_trigstages_given, &s.stage_next_given,          &s.stage_continued_given};
  return marks[code];
}

// Works on a yyyymmdd integer: 20240315 / 100 is 202403, times 100 plus 1 gives 20240301.
int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The block becomes a floater whose base stage pays the block's coupon (through DUMMY).
void floating_conversion(stage_call &c) {
  blkp b = c.b;
  if (b->blk_float) return;
  b->blk_float = 1;
  // The block's original coupon is kept as the base stage's fixed rate, so turning the block into
  // a floater for a later stage does not lose what it pays before that stage.
  b->blk_base_stage.stage_fixed_cpn = 1;
  b->blk_base_stage.stage_fix_rate = b->blk_origcpn;
  // An index the base stage already has (0 or more) is left alone.
  if (b->blk_base_stage.stage_index < 0) b->blk_base_stage.stage_index = CMO_INDEX_DUMMY;
}

// Only reports; the handler that calls it still goes on to read the term if the report returns.
void float_check(stage_call &c, int32_t code) {
  if (!c.b->blk_float)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_NEEDS_FLOAT, c.dealname(),
                      c.name().c_str(), stage_keyword_list[code]);
}

// Looks at the formula mark of this stage alone, so a formula inherited from the previous stage
// does not trigger it.
void formula_check(stage_call &c, const stage &s, int32_t code) {
  if (s.stage_formula_given)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_NOT_AFTER_FORMULA, c.dealname(),
                      c.name().c_str(), "NEXTSTAGE", stage_keyword_list[code]);
}

// Placement of a new stage; returns it and sets *prev to the stage it follows.
stagep place_stage(stage_call &c, stagep *prev) {
  cmop deal = c.deal;
  stagep s = cmo_alloc_record<stage>(deal);
  if (!s) return nullptr;
  // Set at once, so that a stage with no index term does not appear to use index 0.
  s->stage_index = CMO_INDEX_NONE;
  if (c.mode == STAGES_FORECAST) {
    pars_exact(deal, "NEXTSTAGE");
    // The date is read here only to find the stage's place. The cursor then goes back, because
    // dated_stage reads the same date again.
    char *const at = deal->rec_cursor;
    s->stage_start_date = first_of_month(pars_date_chk_errlevel(deal, 0));
    deal->rec_cursor = at;
    // The list must not be empty in this mode, and the new stage never goes before the head. With
    // starts 20240101 and 20240601, a stage dated 20240315 starts 20240301 and lands between them.
    // The walk also stops at the first WHEN stage, which keeps dated stages ahead of those, and at
    // an equal start, so the new stage would precede its equal.
    stagep after = *c.head;
    while (after->stage_next && !after->stage_next->stage_when_expr &&
           after->stage_next->stage_start_date < s->stage_start_date)
      after = after->stage_next;
    s->stage_next = after->stage_next;
    after->stage_next = s;
    s->stage_inserted = 1;
    *prev = after;
    return s;
  }
  // The first stage of an empty list has no predecessor, so dated_stage has nothing to copy into
  // it.
  if (!*c.head) {
    *c.head = s;
    *prev = nullptr;
    return s;
  }
  stagep last = *c.head;
  while (last->stage_next)
    last = last->stage_next;
  last->stage_next = s;
  *prev = last;
  return s;
}

// The quoted name, held by the stage at once so that an error later in the stage leaves it to
// the stage's teardown (the copy of a dated stage never touches the name).
void pars_stage_name(stage_call &c, stagep s) {
  if (!pars_peek_char(c.deal, '"')) return;
  cm_pars_quoted_string(c.deal, &s->stage_name, 1, 1, "parsing NEXTSTAGE name ", "");
  // The stage is already linked, hence the test against itself. A duplicate is reported once and
  // the name stays on the stage.
  for (const stage *o = *c.head; o; o = o->stage_next)
    if (o != s && o->stage_name && s->stage_name &&
        std::strcmp(o->stage_name, s->stage_name) == 0) {
      cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, kDupName, c.dealname(), c.name().c_str(),
                        s->stage_name);
      break;
    }
}

void dated_stage(stage_call &c, stagep s, stagep prev) {
  cmop deal = c.deal;
  if (c.when_seen) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kDatedAfterWhen, c.dealname(), c.name().c_str());
    return;
  }
  // A stage read outside update-file mode starts as a full copy of its predecessor, and its
  // keywords then change only what differs. The copy brings no given marks, so repeat checks see
  // only this stage's own keywords.
  const bool copies = c.mode != STAGES_UPDATE_FILE && prev;
  if (copies) cm_copy_block_stage(deal, s, prev, STAGE_COPY_FULL);
  if (!s->stage_payday) s->stage_payday = c.b->blk_base_stage.stage_payday;
  // Must follow the copy, which would otherwise overwrite both dates with the predecessor's.
  s->stage_date = pars_date_chk_errlevel(deal, 0);
  s->stage_start_date = first_of_month(s->stage_date);
  // Starts are compared by month and must strictly increase: after a stage starting 20240301, the
  // date 20240315 also becomes 20240301 and is reported. The stage then takes the predecessor's
  // dates, so the list never steps backwards here.
  if (!copies || s->stage_start_date > prev->stage_start_date) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kNotIncreasing, c.dealname(), c.name().c_str(),
                    static_cast<long>(s->stage_start_date),
                    static_cast<long>(prev->stage_start_date));
  s->stage_start_date = prev->stage_start_date;
  s->stage_date = prev->stage_date;
}

// Must run before the keyword's mark is set, or every keyword would count as its own repeat.
// CONTINUED may occur any number of times. Since COUPON_FIX is rewritten to a DUMMY index and a
// margin, a further index or margin on a DUMMY stage gets the COUPON_FIX message instead of the
// duplicate one.
void repeat_check(stage_call &c, stage &s, int32_t code) {
  if (code == SK_CONTINUED || !*given(s, code)) return;
  const char *kw = stage_keyword_list[code];
  if (s.stage_index == CMO_INDEX_DUMMY && (code == SK_COUPON_INDEX || code == SK_COUPON_MARGIN))
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_WITH_COUPON_FIX, c.dealname(),
                      c.name().c_str(), "NEXTSTAGE", kw);
  else
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_DUPLICATED, c.dealname(),
                      c.name().c_str(), "NEXTSTAGE", kw);
}

void kw_business_day(stage_call &c, stage &s) {
  cmop deal = c.deal;
  // The stage may hold a business day inherited from its predecessor, which is released before the
  // new one is parsed.
  cmo_free_businessdayp(deal, &s.stage_busday);
  s.stage_busday = cmo_pars_businessday(deal, 1, nullptr);
  businessday *bd = s.stage_busday.get();
  if (!bd || bd->convention == BD_NONE) return;
  if (c.b->blk_delay != 0 && !c.b->blk_accrual_busday_given)
    cm_errdief(deal, CMO_ERRCHK_FATAL, kDelayedBusday, c.dealname(), c.name().c_str());
  cm_deal_clock_info_deal_paydd_businessdayp_qa(deal, c.b, bd);
  // Only update-file stages get their calendar here. The deal's center is the default; the first
  // stage of the block, base stage first, that has a convention replaces it with its own calendar.
  if (c.mode != STAGES_UPDATE_FILE) return;
  bd->calendar =
      cm_setup_bdcenter_TS(nullptr, deal, cm_deal_bdcenter(deal), SETUP_BDCENTER_ALLOW_NEW);
  for (const stage *o = &c.b->blk_base_stage; o; o = o->stage_next)
    if (o->stage_busday && o->stage_busday->convention != BD_NONE) {
      bd->calendar = o->stage_busday->calendar;
      break;
    }
}

void kw_freq(stage_call &c, stage &s, stagep prev) {
  s.stage_freq = static_cast<uint8_t>(pars_freq_mos(c.deal, 1));
  if (s.stage_freq > 1) {
    c.deal->clock.has_nonmonthly_blocks = 1;
    // blk_cur_freq only grows here, so it ends up no smaller than the longest period read. With a
    // predecessor at 1, FREQ 3 raises a current value of 1 to 3 and also marks the block as having
    // a variable frequency.
    if (c.b->blk_cur_freq < s.stage_freq) c.b->blk_cur_freq = s.stage_freq;
  }
  if (prev && prev->stage_freq != s.stage_freq) {
    c.b->blk_var_freq = 1;
    c.deal->blocks.cmo_var_freq_blocks = 1;
  }
}

void kw_coupon_formula(stage_call &c, stage &s) {
  cmop deal = c.deal;
  s.stage_fixed_cpn = 0;
  floating_conversion(c);
  // A coupon ceiling or floor may stand beside a formula; the multiplier, margin and index limits
  // may not. Only terms already read are seen here; those that come later are caught by
  // formula_check.
  if (s.stage_index_given || s.stage_mult_given || s.stage_margin_given ||
      s.stage_index_ceiling_given || s.stage_index_floor_given)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERM_FORMULA_COMBINATION, c.dealname(),
                      c.name().c_str(), "NEXTSTAGE", stage_keyword_list[SK_COUPON_FORMULA]);
  // The formula takes the place of the index, so an index inherited from the predecessor is
  // cleared before the formula is read.
  c.b->blk_index = s.stage_ref_index = s.stage_index = CMO_INDEX_NONE;
  cm_pars_coupon_formula_term(deal, c.b, &s, c.trname());
}

void kw_coupon_index(stage_call &c, stage &s) {
  cmop deal = c.deal;
  s.stage_fixed_cpn = 0;
  floating_conversion(c);
  formula_check(c, s, SK_COUPON_INDEX);
  // An index replaces a formula inherited from the predecessor, and the inherited subname is
  // released before a new one is stored.
  free_expr_unlink(s.stage_formula);
  s.stage_formula = nullptr;
  cmo_release(deal, s.stage_index_subname);
  s.stage_ref_index = CMO_INDEX_NONE;
  if (pars_maybe_word(deal, "DUMMY")) {
    s.stage_index = CMO_INDEX_DUMMY;
    s.stage_index_subname = cmo_copy_text(deal, "NONAME");
    return;
  }
  // Starts at the "no lag" value, so any other value after the call means the term stated a lag,
  // which a stage cannot have.
  int32_t lag = CMO_NO_INDEX_LAG;
  cm_pars_coupon_index_term(deal, c.b, &s, c.trname(), &lag);
  if (lag != CMO_NO_INDEX_LAG)
    cm_errdief(deal, CMO_ERRCHK_FATAL, kLagInStage, c.dealname(), c.name().c_str());
}

void kw_coupon_margin(stage_call &c, stage &s) {
  float_check(c, SK_COUPON_MARGIN);
  formula_check(c, s, SK_COUPON_MARGIN);
  cm_pars_coupon_margin_term(c.deal, c.b, &s);
}

void kw_coupon_floor(stage_call &c, stage &s) {
  float_check(c, SK_COUPON_FLOOR);
  cm_pars_coupon_floor_term(c.deal, c.b, &s, kFloorLimit);
}

// COUPON_FIX x: the keyword and its number become COUPON_INDEX DUMMY COUPON_MARGIN x in the
// record, read from the start of the replacement.
void kw_coupon_fix(stage_call &c, stage &s, char *keyword_start) {
  cmop deal = c.deal;
  // For COUPON_FIX 5.25 the record then reads COUPON_INDEX DUMMY COUPON_MARGIN 5.25, and the
  // keyword loop handles those two terms as if written. The 80 bytes are enough: the fixed text
  // takes 34 characters and a %.12g number at most 19.
  s.stage_fix_rate = pars_dbl(deal);
  floating_conversion(c);
  char text[80];
  const int n = std::snprintf(text, sizeof text, kFixRewrite, s.stage_fix_rate);
  cm_pars_replace_tknp(deal, keyword_start, deal->rec_cursor, text, n);
  deal->rec_cursor = keyword_start;
}

void kw_when(stage_call &c, stage &s) {
  cmop deal = c.deal;
  if (!s.stage_name) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kWhenNeedsName, c.dealname(), c.name().c_str());
    return;
  }
  if (c.mode == STAGES_UPDATE_FILE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kWhenInCdu, c.dealname(), c.name().c_str());
    return;
  }
  free_expr_unlink(s.stage_when_expr);
  // Cleared before the parse, so the stage does not keep a pointer to the freed expression if the
  // parse fails.
  s.stage_when_expr = nullptr;
  s.stage_when_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_pars_end_expr(deal);
}

void mark_var_freq(stage_call &c) {
  c.b->blk_var_freq = 1;
  c.deal->blocks.cmo_var_freq_blocks = 1;
}

void kw_triggered_stages(stage_call &c) {
  cmop deal = c.deal;
  // Commas between names are optional. Each name marks the first stage with that name in the
  // block's own list after the base stage, so a stage not yet linked there is not found; an
  // unmatched name passes without a message.
  while (pars_peek_char(deal, '"')) {
    char *name = nullptr;
    cm_pars_quoted_string(deal, &name, 1, 1, "parsing TRIGGERED_STAGES name ", "");
    for (stagep o = c.b->blk_base_stage.stage_next; o; o = o->stage_next)
      if (o->stage_name && name && std::strcmp(o->stage_name, name) == 0) {
        o->stage_triggered = 1;
        break;
      }
    cmo_release(deal, name);
    pars_maybe_char(deal, ',');
  }
}

// One keyword's action.
void stage_keyword(stage_call &c, stage &s, stagep prev, int32_t code, char *keyword_start) {
  cmop deal = c.deal;
  switch (code) {
  case SK_DAYCOUNT:
    cmo_free_daycountp(deal, &s.stage_daycount);
    s.stage_daycount = cmo_pars_daycount(deal, nullptr, 1, nullptr);
    return;
  case SK_BUSINESS_DAY: kw_business_day(c, s); return;
  case SK_FREQ: kw_freq(c, s, prev); return;
  case SK_COUPON_FORMULA: kw_coupon_formula(c, s); return;
  case SK_COUPON_INDEX: kw_coupon_index(c, s); return;
  case SK_COUPON_MULTIPLIER:
    float_check(c, code);
    formula_check(c, s, code);
    s.stage_multiplier = cm_explicit_zero(pars_dbl(deal));
    return;
  case SK_COUPON_MARGIN: kw_coupon_margin(c, s); return;
  case SK_COUPON_CEILING:
    float_check(c, code);
    cm_pars_exprdbl(deal, &s.stage_ceiling, 0);
    return;
  case SK_COUPON_FLOOR: kw_coupon_floor(c, s); return;
  case SK_COUPON_INDEX_CEILING:
    float_check(c, code);
    formula_check(c, s, code);
    // One field holds either a rate or a schedule, the latter as CMO_SCHEDULE_CODE plus its
    // number, so readers must tell the two apart by value.
    s.stage_index_ceiling =
        pars_maybe_word(deal, "SCHEDULE") ? CMO_SCHEDULE_CODE + pars_schedno(deal) : pars_dbl(deal);
    return;
  case SK_COUPON_INDEX_FLOOR:
    float_check(c, code);
    formula_check(c, s, code);
    // NA stores a plain 0.0, the value cm_init_stage_float_parameters also resets to, while a
    // written number goes through cm_explicit_zero.
    s.stage_index_floor = pars_maybe_word(deal, "NA") ? 0.0 : cm_explicit_zero(pars_dbl(deal));
    return;
  case SK_COUPON_FIX: kw_coupon_fix(c, s, keyword_start); return;
  case SK_WHEN: kw_when(c, s); return;
  case SK_ANCHOR: {
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    // An update file stores the anchor as a period number and leaves the anchor date and the
    // variable-frequency marks untouched.
    if (c.mode == STAGES_UPDATE_FILE) {
      s.stage_anchor_per = cm_deal_paydate_to_curper(deal, date);
      return;
    }
    s.stage_anchor_date = date;
    mark_var_freq(c);
    return;
  }
  case SK_TRIGGERED_STAGES: kw_triggered_stages(c); return;
  case SK_NEXT: {
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    s.stage_nextpay = date;
    // For 20240325 the pay day is 25. Only the year and month are compared with the base stage:
    // 202403 against 202402 marks the frequency as variable, while another day in the same month
    // does not.
    s.stage_payday = static_cast<uint8_t>(date % 100);
    if (date / 100 != c.b->blk_base_stage.stage_nextpay / 100) mark_var_freq(c);
    return;
  }
  case SK_CONTINUED:
    if (pars_data_remains(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kContinuedLast, c.dealname(), c.name().c_str());
    // Brings in the next record, on which the loop in stage_keywords carries on with the same
    // stage.
    cm_rdrec_v3(deal, 1, 3, nullptr);
    return;
  default: return;
  }
}

// Supplies a multiplier only when this stage named an index without one; otherwise the inherited
// multiplier stays. The mark 2 tells this default from a written multiplier (1), yet is still
// nonzero, so cm_copy_block_stage copies the value.
void end_of_stage(stage &s) {
  if (!s.stage_index_given || s.stage_mult_given) return;
  s.stage_multiplier = s.stage_index == CMO_INDEX_DUMMY ? 0.0 : 1.0;
  s.stage_mult_given = 2;
}

// What ends a stage's keywords.
enum class stage_end { record, end_stage_info, next_stage };

stage_end stage_keywords(stage_call &c, stage &s, stagep prev) {
  cmop deal = c.deal;
  while (pars_data_remains(deal)) {
    if (pars_maybe_word(deal, "END_STAGE_INFO")) return stage_end::end_stage_info;
    char *const start = deal->rec_cursor;
    const int32_t code = pars_ith_name_from_list2(deal, stage_keyword_list, 0, 0, 2, -1);
    // The unknown word is read only for the message. Returning record ends the whole stage list,
    // not just this stage.
    if (code < 0) {
      char word[kMaxWord + 1];
      cm_pars_word(deal, word, kMaxWord, 1);
      cm_errdief(deal, CMO_ERRCHK_FATAL, kBadKeyword, c.dealname(), c.name().c_str(), word);
      return stage_end::record;
    }
    // In update-file mode NEXTSTAGE does not end the stage: it only sets its mark, so one call
    // reads one stage. In forecast mode the cursor goes back because place_stage expects the word;
    // otherwise the word stays consumed and the next stage begins at its name or date.
    if (code == SK_NEXTSTAGE && c.mode != STAGES_UPDATE_FILE) {
      if (c.mode == STAGES_FORECAST) deal->rec_cursor = start; // the next stage reads the word
      return stage_end::next_stage;
    }
    if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) repeat_check(c, s, code);
    *given(s, code) = 1;
    stage_keyword(c, s, prev, code, start);
  }
  return stage_end::record;
}

// Frees the formula terms of a stage being overwritten.
void drop_formula(stagep s) {
  free_expr_unlink(s->stage_formula);
  s->stage_formula = nullptr;
}

// Both stages must be distinct, as the target's subname is released before the source's is copied.
// Each ends up owning its own text.
void copy_index_terms(cmop deal, stagep t, const stage *s) {
  t->stage_index = s->stage_index;
  t->stage_ref_index = s->stage_ref_index;
  t->stage_ref_lag = s->stage_ref_lag;
  cmo_release(deal, t->stage_index_subname);
  t->stage_index_subname = cmo_copy_text(deal, s->stage_index_subname);
}

void copy_formula_terms(cmop deal, stagep t, const stage *s, int32_t mode) {
  t->stage_ref_index = s->stage_ref_index;
  t->stage_ref_lag = s->stage_ref_lag;
  drop_formula(t);
  // The target gets an expression of its own, since each stage frees its formula separately.
  if (s->stage_formula) t->stage_formula = cm_pars_expr_str(deal, s->stage_formula);
  // A full copy has already taken the index terms through copy_index_terms.
  if (mode == STAGE_COPY_FULL) return;
  t->stage_index = s->stage_index;
  cmo_release(deal, t->stage_index_subname);
  t->stage_index_subname = cmo_copy_text(deal, s->stage_index_subname);
}

} // namespace

// In forecast mode the cursor must stand on NEXTSTAGE and the list must hold a stage; in the other
// modes it stands just after the word. A block with an index lag cannot have stages and is
// rejected before anything is allocated.
void cmo_pars_blk_stages(cmop deal, blkp b, trp tranche, stagep *head, int32_t mode) {
  stage_call c{deal, b, tranche, mode, head};
  if (b->blk_index_lag != CMO_NO_INDEX_LAG) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LAG_WITH_NEXTSTAGE, c.dealname(), c.name().c_str());
    return;
  }
  for (;;) {
    stagep prev = nullptr;
    stagep s = place_stage(c, &prev);
    if (!s) return;
    pars_stage_name(c, s);
    if (!pars_peek_len(deal, "WHEN")) {
      dated_stage(c, s, prev);
    } else {
      // WHEN is only peeked at, so stage_keywords reads it as an ordinary keyword. Such a stage
      // gets no copy of its predecessor's terms.
      c.when_seen = true;
    }
    const stage_end end = stage_keywords(c, *s, prev);
    end_of_stage(*s);
    if (end != stage_end::next_stage) return;
  }
}

// Frees each expression before its holder is overwritten. The ceiling then needs its own "none"
// value, because the reset leaves it at that of an empty exprdbl.
void cm_init_stage_float_parameters(cmop, stagep s) {
  s->stage_multiplier = 1.0;
  for (exprdbl *p : {&s->stage_margin, &s->stage_ceiling, &s->stage_floor}) {
    free_expr_unlink(p->expr);
    *p = exprdbl{};
  }
  s->stage_ceiling.value = CMO_NO_CEILING;
  s->stage_index_ceiling = 0.0;
  s->stage_index_floor = 0.0;
}

// STAGE_COPY_FULL takes every term handled here; the other modes take mainly the terms whose given
// mark is set on the source. Name, WHEN expression, given marks and list link are left to the
// caller. Dates and anchor period are copied in every mode.
void cm_copy_block_stage(cmop deal, stagep t, const stage *s, int32_t mode) {
  const bool full = mode == STAGE_COPY_FULL;
  t->stage_start_date = s->stage_start_date;
  t->stage_date = s->stage_date;
  t->stage_anchor_per = s->stage_anchor_per;
  if (mode != STAGE_COPY_OVERLAY || s->stage_next_given) {
    t->stage_nextpay = s->stage_nextpay;
    t->stage_payday = s->stage_payday;
  }
  if (mode != STAGE_COPY_OVERLAY) t->stage_first_pay_per = s->stage_first_pay_per;
  // A full copy leaves the anchor date out, so a stage that starts from its predecessor does not
  // inherit its ANCHOR.
  if (!full) t->stage_anchor_date = s->stage_anchor_date;
  if (full || mode == STAGE_COPY_UPDATE || s->stage_freq_given) t->stage_freq = s->stage_freq;
  if (full || s->stage_daycount_given)
    t->stage_daycount =
        s->stage_daycount ? std::make_unique<daycount>(*s->stage_daycount) : nullptr;
  if (full || s->stage_busday_given)
    t->stage_busday = s->stage_busday ? std::make_unique<businessday>(*s->stage_busday) : nullptr;
  // The floating terms of a target that paid a fixed coupon are reset when the source does not.
  auto reset_if_fixed = [&] {
    // Has to run before the new floating terms are copied, or it would wipe them. The index branch
    // then updates the target's fixed flag, so the formula branch does not reset a second time.
    if (!full && t->stage_fixed_cpn == 1 && s->stage_fixed_cpn != 1)
      cm_init_stage_float_parameters(deal, t);
  };
  if (full || s->stage_fix_given) {
    t->stage_fix_rate = s->stage_fix_rate;
    t->stage_fixed_cpn = s->stage_fixed_cpn;
  }
  if (full || s->stage_index_given) {
    reset_if_fixed();
    copy_index_terms(deal, t, s);
    // A new index displaces the target's old formula; in a full copy copy_formula_terms replaces
    // the formula anyway.
    if (!full) drop_formula(t);
    t->stage_fixed_cpn = s->stage_fixed_cpn;
  }
  if (full || s->stage_formula_given) {
    reset_if_fixed();
    copy_formula_terms(deal, t, s, mode);
    t->stage_fixed_cpn = s->stage_fixed_cpn;
  }
  if (full || s->stage_mult_given) t->stage_multiplier = s->stage_multiplier;
  if (full || s->stage_margin_given) cm_cpy_exprdbl(deal, &t->stage_margin, &s->stage_margin);
  if (full || s->stage_ceiling_given) cm_cpy_exprdbl(deal, &t->stage_ceiling, &s->stage_ceiling);
  if (full || s->stage_floor_given) cm_cpy_exprdbl(deal, &t->stage_floor, &s->stage_floor);
  if (full || s->stage_index_ceiling_given) t->stage_index_ceiling = s->stage_index_ceiling;
  if (full || s->stage_index_floor_given) t->stage_index_floor = s->stage_index_floor;
}

// Appends to whatever stages the target already has and does not copy the base stage. If an
// allocation fails, the stages copied so far stay linked.
void cm_copy_stage_list(cmop deal, blkp target, const block &source, int32_t mode) {
  stagep *tail = &target->blk_base_stage.stage_next;
  while (*tail) tail = &(*tail)->stage_next;
  for (const stage *s = source.blk_base_stage.stage_next; s; s = s->stage_next) {
    stagep copy = cmo_alloc_record<stage>(deal);
    if (!copy) return;
    *tail = copy;
    tail = &copy->stage_next;
    cm_copy_block_stage(deal, copy, s, mode);
    // cm_copy_block_stage leaves out the name and WHEN expression, so they are duplicated here. Of
    // the given marks only the one for FREQ is carried over.
    copy->stage_name = cmo_copy_text(deal, s->stage_name);
    copy->stage_freq_given = s->stage_freq_given;
    if (s->stage_when_expr) copy->stage_when_expr = cm_pars_expr_str(deal, s->stage_when_expr);
  }
}
