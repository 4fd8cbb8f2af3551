// HEDGE records of deal and update files.
#include "parser/credit/hedge_section.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/deal_items.h"
#include "deal/items/definevar.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "parser/credit/credit_items.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/symvar_names.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/hedge_pseudo_tranches.h"
#include "parser/tranches/subseries_scope.h"
#include "symbols/functions/deal_callbacks.h"

// Turns a HEDGE record into a hedge with its legs, balance block and termination date variable.
// Control runs from cm_pars_hedge through read_record, which gets the hedge from header, sends
// each keyword to a reader and calls complete once the text is used up. Settings that depend on
// the whole record wait in hedge_call, because legs may still follow the keyword that gave them.
// In a deal file, completion generates a missing balance, pairs legs with termination legs and
// copies tranche block settings; in an update file the same keywords write to a hedge that must
// already exist.
const char CMO_MSG_HEDGE_DECLARED[] = "HEDGE \"%s\" already declared";
const char CMO_MSG_HEDGE_LEG_DECLARED[] = "HEDGE \"%s\" Leg \"%s\" already declared";
const char CMO_MSG_HEDGE_TWO_TERM_LEGS[] = "more than one TERMINATION leg defined per CF direction";
const char CMO_MSG_HEDGE_BAD_TRANCHE[] = "\"%s\" is not a valid tranche name";
const char CMO_MSG_HEDGE_BEFORE_TRANCHE[] =
    "For deal %.200s HEDGE \"%s\" should be declared after first tranche";
const char CMO_MSG_HEDGE_DUP_UNPAID[] =
    "For deal %.200s hedge leg \"%s\" has duplicated UNPAID_INT_RATE";
const char CMO_MSG_HEDGE_TERMDATE_KIND[] =
    "HEDGE_TERMDATE_STDVAR must be a HEDGE_TERMINATION_DATE type standardvar";
const char CMO_MSG_HEDGE_ON_TWICE[] = "HEDGE ON ... duplicated";
const char CMO_MSG_HEDGE_DUP_FULL_NAME[] = "Duplicated full name \"%s\" for HEDGEs \"%s\" and \"%s\"";
const char CMO_MSG_HEDGE_COUPON_BAL[] = " NOTIONAL COUPON_BAL is not supported for HEDGE BALANCE ";
const char CMO_MSG_HEDGE_NO_LEG[] = "HEDGE \"%s\" should have at least one leg";
const char CMO_MSG_HEDGE_MUST_BUILD[] =
    "HEDGE \"%s\" has leg \"%s\" which references another tranche and so the hedge must be "
    "built.  Remove the NO_BUILD_TRANCHE keyword";
const char CMO_MSG_HEDGE_ONE_DIRECTION[] = "ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS setting not "
                                           "allowed on hedge with only one direction";
const char CMO_MSG_HEDGE_TERMVAR_USED[] = "can't build default termination_date_stdvar for hedge "
                                          "\"%s\" because %s already used in CDI";
// This text and the long one below are used as formats by formatted_text, which passes one string,
// so each must keep exactly one %s.
const char CMO_TEXT_HEDGE_TERMDATE_DESC[] = "Termination date for hedge %s";
const char CMO_TEXT_HEDGE_TERMDATE_LONG_DESC[] =
    "Forecast the date (YYYYMMDD) that hedge %s is terminated";
const char CMO_MSG_HEDGE_NAME_CHAR[] = "Character \"%c\" not allowed in hedge name \"%s\" ";

namespace {

constexpr int32_t kWholeWord = 2;
constexpr const char kSubname[] = "IAC";
constexpr int32_t kNotionalFormula = 5; // notional kind of NOTIONAL WITH FORMULA

// The hedge keyword table (index = code).
const char *const kHedgeKeywords[] = {
    "DESCR",            // 0
    "BY",               // 1
    "PREV_BY",          // 2
    "TYPE",             // 3
    "SWAPRATE",         // 4
    "COVERS",           // 5
    "STARTDATE",        // 6
    "ENDDATE",          // 7
    "LEG",              // 8
    "FULL_NAME",        // 9
    "BALANCE",          // 10
    "ID",               // 11
    "TRADEDATE",        // 12
    "DESCRIPTION",      // 13
    "NO_BUILD_TRANCHE", // 14
    "TERMINATION_DATE", // 15
    "ALLOW_TERMINATION_FORECASTING", // 16
    "ON",               // 17
    "ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS", // 18
    nullptr};
// The codes are positions in kHedgeKeywords, so both lists must change together: LEG stands at
// index 8 and K_LEG is 8. A keyword added to only one of them would shift every later code.
enum : int32_t {
  K_DESCR, K_BY, K_PREV_BY, K_TYPE, K_SWAPRATE, K_COVERS, K_STARTDATE, K_ENDDATE, K_LEG,
  K_FULL_NAME, K_BALANCE, K_ID, K_TRADEDATE, K_DESCRIPTION, K_NO_BUILD_TRANCHE,
  K_TERMINATION_DATE, K_ALLOW_TERMINATION_FORECASTING, K_ON, K_ALLOCATE_NEGATIVE,
};

// The order must match the enum below, whose values leg_keywords switches on.
const char *const kLegKeywords[] = {"CURRENCY", "UNPAID_INT_RATE", "INCLUDE_SHORTFALLS_IN_OPTIMAL",
                                    "EXCLUDE_FROM_PV", "TERMINATION_LEG", nullptr};
enum : int32_t { L_CURRENCY, L_UNPAID_INT_RATE, L_INCLUDE_SHORTFALLS, L_EXCLUDE_FROM_PV,
                 L_TERMINATION_LEG };

// update_file_leg tests the index directly: 0 is the shortfall, and the other entry is taken as
// the reported amount. Reordering the table would swap where the values go.
const char *const kUpdateLegKeywords[] = {"SHORTFALL", "REPORTED_PAID_AMT", nullptr};

// The only block keyword a BALANCE may carry.
const int32_t kBalanceKeys[] = {BLK_KW_NOTIONAL, -1};

// ALLOW_TERMINATION_FORECASTING as given: not given, NO, YES.
enum : int32_t { FORECAST_UNSET = -1, FORECAST_NO = 0, FORECAST_YES = 1 };

int read_balance(cmop deal, hedgep h, trp tranche);

// One record being read.
struct hedge_call {
  cmop deal;
  hedgep h;
  bool update;               // an update file
  bool has_balance = false;  // BALANCE was given
  bool no_build = false;     // NO_BUILD_TRANCHE in force
  // Kept here until complete_legs, since the flag must reach legs that are read after the keyword
  // as well as those before it.
  bool allocate_negative = false;
  int32_t forecast = FORECAST_UNSET;
};

// A tranche-style name read from the record. A long name's copy belongs to the deal's scratch
// name field, which the field shares: it is freed when the next name is read, not here.
struct read_name {
  cmo_itemname field;
  explicit read_name(cmop deal) { cm_pars_Xtrname(deal, &field); }
  const char *text() const { return cm_longname(&field); }
};

// Reads generated text in place of the record; the record's cursor comes back on every way out.
struct generated_text {
  cmop deal;
  char *saved;
  std::string text;
  // The old cursor is saved before it is replaced, and the new one points into this object's own
  // string. The object must therefore outlive the reading, and it can't be copied, as a copy would
  // restore the cursor a second time.
  generated_text(cmop d, std::string t) : deal(d), saved(d->rec_cursor), text(std::move(t)) {
    deal->rec_cursor = text.data();
  }
  ~generated_text() { deal->rec_cursor = saved; }
  generated_text(const generated_text &) = delete;
  generated_text &operator=(const generated_text &) = delete;
};

// A new block at the tail of the deal's list with the first block's basic settings, marked as a
// hedge's pseudo block of the kind that belongs to a tranche; NULL when an error came back.
blkp new_hedge_block(cmop deal, int8_t kind) {
  blkp b = cmo_append_block(deal);
  if (!b) return nullptr;
  // The number is the deal's block count as it stands after the append: with a count of 12 the new
  // block is number 12. Callers store it negated.
  b->blk_no = deal->items.cmo_nblocks;
  cm_init_current_stagep(deal, b);
  copy_basic_block_info(deal, b, nullptr);
  b->blk_pseudo_kind = kind;
  b->blk_tranche_linked = 1;
  return b;
}

// The block takes the tranche block's basic settings, day count and business-day convention.
void take_block_settings(cmop deal, blkp target, blkp source) {
  // The general settings come first, then the day count and business-day records. Those two are
  // owned by their stage, so the target gets copies of its own instead of the source's pointers.
  // The current stage is initialised last, once the base stage holds its final settings.
  copy_basic_block_info(deal, target, source);
  stage &base = target->blk_base_stage;
  base.stage_daycount = cm_cpymalloc_daycount(deal, source->blk_base_stage.stage_daycount.get());
  base.stage_busday = cm_cpymalloc_businessday(deal, source->blk_base_stage.stage_busday.get());
  cm_init_current_stagep(deal, target);
}

// Uses the block pointer of the tranche's first entry when it is set and otherwise looks the block
// up by number. A null tranche or one without blocks gives NULL, which callers must test.
blkp first_block(cmop deal, const tranche *t) {
  if (!t || !t->t_blocks) return nullptr;
  return t->t_blocks->blk ? t->t_blocks->blk : cmo_blockno_p(deal, t->t_blocks->blk_no);
}

// The leg's index dependencies from the expression just read in the current zone.
void leg_index_deps(cmop deal, hleg *leg, exprp e) {
  // Without an expression the leg's index fields stay as they were. Callers must call this before
  // they close the zone frame, because the dependencies are gathered from the current zone.
  if (!e) return;
  cm_symbl_check_in_expr(deal, CMO_CHECK_RECORD_INDEXES, e);
  cmo_check_zone_index_dependency(deal, &leg->hl_index_deps, &leg->hl_n_index_deps);
  // One dependency is stored as the index itself, several as -2: a list holding only 7 gives 7,
  // while 7 and 9 give -2. With none, hl_index is left alone and only the count tells.
  if (leg->hl_n_index_deps == 1) leg->hl_index = leg->hl_index_deps[0];
  else if (leg->hl_n_index_deps > 1) leg->hl_index = -2;
}

void unpaid_int_rate(hedge_call &r, hleg *leg) {
  cmop deal = r.deal;
  // A repeated UNPAID_INT_RATE is reported, and if the report returns, the earlier rate is dropped
  // with its formula, so the last one given wins.
  if (leg->hl_unpaid_int_rate) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_HEDGE_DUP_UNPAID, deal->deal_name.c_str(),
                      leg->hl_name);
    leg->hl_unpaid_int_rate.reset();
  }
  leg->hl_unpaid_int_rate = cmo_intrate_owner(std::make_unique<intrate>().release());
  cmo_zone_indref_frame zone(deal);
  intrate *rate = leg->hl_unpaid_int_rate.get();
  // The rate record owns its formula, and goes with the leg.
  exprp e = rate->value.expr = cm_pars_intrate(deal, rate, 0);
  cm_pars_end_expr(deal);
  leg_index_deps(deal, leg, e);
  zone.close();
}

void leg_keywords(hedge_call &r, hleg *leg) {
  cmop deal = r.deal;
  for (;;) {
    // Reads keywords in any order until a word is not in the table. That word is left for the next
    // reader, which in deal_file_leg expects the leg's direction.
    const int32_t code = pars_ith_name_from_list2(deal, kLegKeywords, 0, 0, kWholeWord, -1);
    switch (code) {
    case L_CURRENCY: leg->hl_currency = cm_pars_currency(deal); break;
    case L_UNPAID_INT_RATE: unpaid_int_rate(r, leg); break;
    case L_INCLUDE_SHORTFALLS: leg->hl_flags |= CMO_HLEG_INCLUDE_SHORTFALLS_IN_OPTIMAL; break;
    case L_EXCLUDE_FROM_PV: leg->hl_flags |= CMO_HLEG_EXCLUDE_FROM_PV; break;
    case L_TERMINATION_LEG:
      // A termination leg is also kept out of the PV without the record saying so. The role must
      // be known before tranche_leg runs, which uses it to decide whether the tranche points back
      // to this leg.
      leg->hl_role = CMO_HLEG_TERMINATION;
      leg->hl_flags |= CMO_HLEG_EXCLUDE_FROM_PV;
      deal->items.records.has_termination_legs = 1;
      break;
    default: return;
    }
  }
}

void maybe_exclude_from_pv(cmop deal, hleg *leg) {
  if (pars_maybe_word(deal, "EXCLUDE_FROM_PV")) leg->hl_flags |= CMO_HLEG_EXCLUDE_FROM_PV;
}

// A leg of types 1-4: its tranche and, once the deal has tranches, its own block.
void tranche_leg(hedge_call &r, hleg *leg) {
  cmop deal = r.deal;
  read_name tr(deal);
  const trp t = get_tranche_trp_choice(deal, tr.text());
  if (!t) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_BAD_TRANCHE, tr.text());
    return;
  }
  leg->hl_tranche = t->t_trno;
  // Without tranches in the deal the leg gets no block of its own. It keeps its tranche number,
  // and complete_legs then has no block to fill for it.
  if (deal->items.cmo_ntranches < 1) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_HEDGE_BEFORE_TRANCHE,
                      deal->deal_name.c_str(), r.h->hg_name);
  } else if (blkp b = new_hedge_block(deal, CMO_PSEUDO_BLOCK_HEDGE_LEG)) {
    // The negative sign marks a block number: block 12 is stored as -12, and complete_legs negates
    // it again to find the block.
    leg->hl_block = -b->blk_no;
  }
  // Only an optimal interest leg goes on to the link back from the tranche and the trailing
  // EXCLUDE_FROM_PV. For the other tranche types that word is read only among the leg keywords
  // before the direction.
  if (leg->hl_type != CMO_HLEG_OPTIMAL_INTPMT) return;
  if (leg->hl_role != CMO_HLEG_TERMINATION) {
    // The tranche holds one hedge and one leg, so a later leg of this kind on the same tranche
    // replaces the link. Termination legs are left out so they can't displace the ordinary leg.
    t->t_hedge = r.h;
    t->t_hedge_leg = leg;
  }
  maybe_exclude_from_pv(deal, leg);
}

void formula_leg(hedge_call &r, hleg *leg) {
  cmop deal = r.deal;
  // The frame must be open while the formula is read, so that the index references found belong to
  // this leg, and it is closed only after leg_index_deps has collected them.
  cmo_zone_indref_frame zone(deal);
  leg->hl_formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
  cm_pars_end_expr(deal);
  leg_index_deps(deal, leg, leg->hl_formula);
  zone.close();
  maybe_exclude_from_pv(deal, leg);
}

bool other_termination_leg(const hedge *h, const hleg *leg) {
  // The direction is compared too, so a hedge may have one termination leg for what the deal pays
  // and another for what it receives. The leg itself is skipped because it is already in the list.
  for (const hleg *o = h->hg_legs; o; o = o->hl_next)
    if (o != leg && o->hl_role == CMO_HLEG_TERMINATION && o->hl_direction == leg->hl_direction)
      return true;
  return false;
}

void deal_file_leg(hedge_call &r) {
  cmop deal = r.deal;
  hleg *leg = nullptr;
  {
    // The name lives in a scope of its own because a long name's text lasts only until the next
    // name is read, and tranche_leg reads one. It must not be used after the leg is added.
    read_name name(deal);
    if (cm_hedge_leg_namep(deal, r.h, name.text())) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_LEG_DECLARED, r.h->hg_name, name.text());
      return;
    }
    leg = cm_add_hedge_leg(deal, r.h, name.text());
  }
  if (!leg) return;
  leg_keywords(r, leg);
  // The order of the reads is the order of the record: optional keywords, direction, type, then
  // what the type needs. The test for a second termination leg needs both role and direction, so
  // it can't come earlier.
  leg->hl_direction = pars_ith_name_from_list2(deal, cmo_hleg_direction_list, 0, 1, kWholeWord, 0);
  if (leg->hl_role == CMO_HLEG_TERMINATION && other_termination_leg(r.h, leg)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_TWO_TERM_LEGS);
    return;
  }
  leg->hl_type = pars_ith_name_from_list2(deal, cmo_hleg_type_list, 0, 1, kWholeWord, 0);
  if (leg->hl_type >= CMO_HLEG_OPTIMAL_INTPMT && leg->hl_type <= CMO_HLEG_CASHFLOW)
    tranche_leg(r, leg);
  else if (leg->hl_type == CMO_HLEG_FORMULA)
    formula_leg(r, leg);
}

// The deal's tranche built for the leg, or NULL.
trp leg_tranche(cmop deal, const hleg *leg) {
  // Searches by leg pointer over the whole tranche list. NULL is a normal result, for which
  // update_file_leg drops the reported amount.
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_hedge_legp == leg) return t;
  return nullptr;
}

void update_file_leg(hedge_call &r) {
  cmop deal = r.deal;
  hleg *leg = nullptr;
  {
    read_name name(deal);
    leg = cm_hedge_leg_namep(deal, r.h, name.text());
  }
  const int32_t what = pars_ith_name_from_list2(deal, kUpdateLegKeywords, 0, 1, kWholeWord, -1);
  if (what < 0) return;
  // The number is read before the leg is tested, so that the cursor moves past it even when the
  // leg's name is unknown and the value is dropped.
  const double value = pars_dbl(deal);
  if (!leg) return;
  if (what == 0) {
    leg->hl_cdu_shortfall = value;
    // The as-of value is stored for whichever update is being read, but the leg's main shortfall
    // changes only when that update is the latest one. Reading an older update thus leaves the
    // main value alone.
    if (deal->clock.cdu_date == deal->clock.latest_cdu_date) leg->hl_shortfall = value;
  } else if (trp t = leg_tranche(deal, leg)) {
    t->t_reported_paid_amt = value;
  }
}

// The quoted text replaces the slot's (the reader frees the old one).
void quoted_text(hedge_call &r, char *&slot, const char *label) {
  pars_skip_blanks(r.deal);
  cm_pars_quoted_string(r.deal, &slot, 1, 1, "parsing", label);
}

void full_name(hedge_call &r) {
  quoted_text(r, r.h->hg_full_name, " HEDGE FULL_NAME ");
  const char *name = r.h->hg_full_name;
  if (!name) return;
  // The severity depends on the deal's age as judged by the vintage check. The hedge itself is
  // excluded from the loop, and each other hedge with an equal full name is reported separately.
  const int32_t level = cm_vintage_check_level(r.deal, CMO_DUP_FULLNAME_CUTOFF);
  for (const hedge *o = r.deal->items.records.hedges; o; o = o->hg_next)
    if (o != r.h && o->hg_full_name && std::strcmp(o->hg_full_name, name) == 0)
      cm_graded_errdief(r.deal, level, CMO_MSG_HEDGE_DUP_FULL_NAME, name, o->hg_name,
                        r.h->hg_name);
}

void allow_forecasting(hedge_call &r) {
  cmop deal = r.deal;
  if (pars_maybe_word(deal, "NO")) {
    r.forecast = FORECAST_NO;
    return;
  }
  if (pars_maybe_word(deal, "YES")) {
    r.forecast = FORECAST_YES;
    return;
  }
  // Else the declared variable that forecasts the termination date (USING may stand before it):
  // it must be a standardized variable of type HEDGE_TERMINATION_DATE.
  pars_maybe_word(deal, "USING");
  // A negative slot means no variable was obtained, and the hedge keeps the termination variable
  // it had.
  const int32_t slot = cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
  if (slot < 0) return;
  definevar *std = nullptr;
  cm_definevarp_from_bucketno(deal, slot, nullptr, &std);
  if (!std || std->std_type != CMO_STD_HEDGE_TERMINATION_DATE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_TERMDATE_KIND);
    return;
  }
  r.h->hg_termdate_var = std;
}

void on_items(hedge_call &r) {
  hedgep h = r.h;
  if (h->hg_n_on > 0) {
    cm_errdief(r.deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_ON_TWICE);
    return;
  }
  // An earlier ON that yielded no items passes the test above, so its arrays are released before
  // the pointers are filled again.
  cmo_release(r.deal, h->hg_on_types);
  cmo_release(r.deal, h->hg_on_numbers);
  h->hg_n_on = pars_on_items(r.deal, &h->hg_on_types, &h->hg_on_numbers, 0);
}

void keyword(hedge_call &r, int32_t code) {
  cmop deal = r.deal;
  hedgep h = r.h;
  switch (code) {
  case K_DESCR:
  case K_DESCRIPTION: quoted_text(r, h->hg_descr, " HEDGE DESCRIPTION "); return;
  case K_BY: quoted_text(r, h->hg_by, " HEDGE BY "); return;
  case K_PREV_BY: quoted_text(r, h->hg_prev_by, " HEDGE PREV_BY "); return;
  case K_TYPE: {
    const int32_t t = pars_ith_name_from_list2(deal, cmo_hedge_type_list, 0, 1, kWholeWord, -1);
    // An unmatched word leaves the earlier type in place instead of storing -1.
    if (t >= 0) h->hg_type = t;
    return;
  }
  case K_SWAPRATE: h->hg_swaprate = pars_dbl(deal); return;
  case K_COVERS: {
    const int32_t c = pars_ith_name_from_list2(deal, cmo_hedge_covers_list, 0, 1, kWholeWord, -1);
    if (c >= 0) h->hg_covers = c;
    return;
  }
  case K_STARTDATE: h->hg_startdate = pars_date_chk_errlevel(deal, 0); return;
  case K_ENDDATE: h->hg_enddate = pars_date_chk_errlevel(deal, 0); return;
  case K_LEG:
    if (r.update) update_file_leg(r);
    else deal_file_leg(r);
    return;
  case K_FULL_NAME: full_name(r); return;
  case K_BALANCE:
    r.has_balance = true;
    // A zero result means there is no block to write to in an update file. The cursor then jumps
    // to the end of the record, so the balance text is not mistaken for hedge keywords.
    if (!read_balance(deal, h, nullptr)) deal->rec_cursor += std::strlen(deal->rec_cursor);
    return;
  case K_ID: quoted_text(r, h->hg_id, " HEDGE ID "); return;
  case K_TRADEDATE: h->hg_tradedate = pars_date_chk_errlevel(deal, 0); return;
  case K_NO_BUILD_TRANCHE: r.no_build = true; return;
  case K_TERMINATION_DATE: h->hg_termination_date = pars_date_chk_errlevel(deal, 0); return;
  case K_ALLOW_TERMINATION_FORECASTING: allow_forecasting(r); return;
  case K_ON: on_items(r); return;
  case K_ALLOCATE_NEGATIVE: r.allocate_negative = true; return;
  default: return;
  }
}

// The balance of cm_pars_hedge_balance; the block keywords are read with the tranche given (the
// leg's tranche of a generated default balance) or, in an update file, the hedge's own.
int read_balance(cmop deal, hedgep h, trp tranche) {
  const bool update = deal->rec_file_kind != CMO_PARSE_DEAL_FILE;
  blkp b = nullptr;
  trp t = tranche;
  if (!update) {
    // The sign of hg_balance_block tells what it holds: 0 is no balance yet, a negative value is a
    // negated block number, and CMO_HEDGE_NO_BUILD marks a hedge without one. A second BALANCE in
    // a deal file therefore continues with the same block. In update files a positive value is a
    // tranche number.
    if (h->hg_balance_block == 0) {
      b = new_hedge_block(deal, CMO_PSEUDO_BLOCK_HEDGE_BALANCE);
      if (!b) return 1;
      h->hg_balance_block = -b->blk_no;
    } else if (h->hg_balance_block < 0 && h->hg_balance_block != CMO_HEDGE_NO_BUILD) {
      b = cmo_blockno_p(deal, -h->hg_balance_block);
    }
  } else if (h->hg_balance_block > 0) {
    t = cmo_trancheno_p(deal, h->hg_balance_block);
    b = first_block(deal, t);
  }
  if (!b) return update ? 0 : 1;
  if (pars_maybe_word(deal, "STARTING")) {
    const double value = pars_dbl(deal);
    // The number is always consumed, but an update file changes the starting balance only if the
    // block has a notional end. STARTING also ends the read, so any block keywords need a further
    // call.
    if (!update || b->blk_notional_end) b->blk_origbal = value;
    return 1;
  }
  cmo_pars_blk_keys(deal, b, kBalanceKeys, t, BLK_KEYS_UNTIL_OTHER);
  if (b->blk_cpnbal_notional)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_COUPON_BAL);
  return 1;
}

// The generated balance of a hedge whose first leg follows a tranche's optimal interest.
void default_balance(hedge_call &r) {
  cmop deal = r.deal;
  const hleg *first = r.h->hg_legs;
  // Only the first leg decides whether a balance is generated. Any BALANCE in the record prevents
  // it, whatever that keyword managed to read.
  if (r.has_balance || !first || first->hl_type != CMO_HLEG_OPTIMAL_INTPMT) return;
  const trp t = cmo_trancheno_p(deal, first->hl_tranche);
  if (!t) return;
  const blkp b = t->t_nblocks == 1 ? first_block(deal, t) : nullptr;
  // The tranche's own formula is reused only if the tranche has exactly one block and no notional
  // end; in the other cases the hedge balance follows the tranche by name.
  if (b && b->blk_notional == kNotionalFormula && !b->blk_notional_end) {
    char text[400];
    // Two reads are needed because read_balance returns after STARTING. For an original balance of
    // 1000000 the first text is "STARTING 1000000.00 "; it creates the block, and the second read
    // finds that block again through its negated number.
    std::snprintf(text, sizeof text, "STARTING %.2f ", b->blk_origbal);
    {
      generated_text g(deal, text);
      read_balance(deal, r.h, t);
    }
    // The handle is the formula's kept text.
    const char *formula = b->blk_notional_begin ? b->blk_notional_begin : "";
    generated_text g(deal, std::string("NOTIONAL WITH FORMULA BEGIN ") + formula + " ");
    read_balance(deal, r.h, t);
    return;
  }
  generated_text g(deal, std::string("NOTIONAL WITH TRANCHE \"") + cm_longname(&t->t_name) + "\" ");
  read_balance(deal, r.h, t);
}

// Each leg's flags and termination leg; the blocks of tranche legs take their tranche's settings.
void complete_legs(hedge_call &r) {
  cmop deal = r.deal;
  hedgep h = r.h;
  bool pays = false, receives = false, first_tranche_leg = true;
  for (hleg *leg = h->hg_legs; leg; leg = leg->hl_next) {
    if (r.allocate_negative) leg->hl_flags |= CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE;
    pays |= leg->hl_direction == CMO_HLEG_DEAL_PAYS;
    receives |= leg->hl_direction == CMO_HLEG_DEAL_RECEIVES;
    leg->hl_termination_leg = nullptr;
    // The search includes the leg itself, so a termination leg points to itself. It runs here
    // because a termination leg may be declared after the legs it serves.
    for (hleg *o = h->hg_legs; o; o = o->hl_next)
      if (o->hl_role == CMO_HLEG_TERMINATION && o->hl_direction == leg->hl_direction)
        leg->hl_termination_leg = o;
    if (leg->hl_type < CMO_HLEG_OPTIMAL_INTPMT || leg->hl_type > CMO_HLEG_CASHFLOW) continue;
    const trp t = cmo_trancheno_p(deal, leg->hl_tranche);
    const blkp source = first_block(deal, t);
    if (!source) continue;
    if (r.no_build) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_HEDGE_MUST_BUILD, h->hg_name,
                        leg->hl_name);
      // One leg with a tranche block is enough to cancel NO_BUILD_TRANCHE, and clearing the flag
      // also keeps the report from being repeated for later legs.
      r.no_build = false; // the hedge is built whatever the check level
    }
    // The balance block takes its settings from the first leg whose tranche has a block.
    // default_balance must have run before, or a generated balance block would not exist yet.
    if (first_tranche_leg && h->hg_balance_block < 0)
      if (blkp b = cmo_blockno_p(deal, -h->hg_balance_block)) take_block_settings(deal, b, source);
    first_tranche_leg = false;
    if (leg->hl_block < 0)
      if (blkp b = cmo_blockno_p(deal, -leg->hl_block)) take_block_settings(deal, b, source);
  }
  if (r.allocate_negative && !(pays && receives))
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_ONE_DIRECTION);
}

void complete_deal_file(hedge_call &r) {
  if (!r.h->hg_legs) {
    cm_errdief(r.deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_NO_LEG, r.h->hg_name);
    return;
  }
  // The balance comes first, since complete_legs copies tranche settings into its block.
  default_balance(r);
  complete_legs(r);
}

bool forecasting_allowed(const hedge_call &r) {
  // An explicit answer beats the type: type 5 with YES is allowed, type 5 without the keyword is
  // not, and NO refuses for all types.
  if (r.forecast != FORECAST_UNSET) return r.forecast == FORECAST_YES;
  const int32_t type = r.h->hg_type;
  return type != 4 && type != 5 && type != 6; // CURRENCY, TRS and CDS end by their terms
}

void complete(hedge_call &r) {
  hedgep h = r.h;
  if (!r.update) complete_deal_file(r);
  // Tested only after the deal file's completion, which may have cleared the flag. The block is
  // handed over before its number is overwritten with the marker, as the number is lost
  // afterwards.
  if (r.no_build) {
    cm_keep_hedge_block(r.deal, h->hg_balance_block); // a BALANCE block gets no tranche
    h->hg_balance_block = CMO_HEDGE_NO_BUILD;
  }
  // A known date of 1 or more takes precedence and drops even a variable named in the record.
  // Otherwise a named variable is kept, and a default one is built only in a deal file.
  if (h->hg_termination_date >= 1) {
    h->hg_termdate_var = nullptr;
  } else if (!h->hg_termdate_var && forecasting_allowed(r) && !r.update) {
    cm_build_default_hedge_termination_date_stdvarp(r.deal, h);
  }
}

// The hedge the record names: created or kept in the deal file, NULL when passed over (an
// update file's unknown hedge) or an error came back.
hedgep header(cmop deal, bool update) {
  read_name name(deal);
  hedgep h = cm_hedge_namep(deal, name.text());
  if (update) return h;
  if (!h) return cm_add_new_hedge(deal, name.text());
  // A hedge that exists but has no legs is accepted and filled by this record; legs are what make
  // it count as declared.
  if (h->hg_legs) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_DECLARED, name.text());
    return nullptr;
  }
  return h;
}

void read_record(cmop deal) {
  const bool update = deal->rec_file_kind != CMO_PARSE_DEAL_FILE;
  hedgep h = header(deal, update);
  if (!h) return;
  hedge_call r{deal, h, update};
  while (pars_data_remains(deal)) {
    const int32_t code = pars_ith_name_from_list2(deal, kHedgeKeywords, 0, 1, kWholeWord, -1);
    // Returning here skips complete, so the hedge keeps what was read so far without its final
    // steps.
    if (code < 0) return;
    keyword(r, code);
  }
  complete(r);
}

// A character a variable name may hold: letters, digits and " # $ % & . @ _ ~.
bool varname_char(char c) {
  // strchr would also match a terminating zero, so callers must stop before the end of the text,
  // as the loop over the name does.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
         std::strchr("\"#$%&.@_~", c) != nullptr;
}

// An owned copy of the format filled with one text.
char *formatted_text(cmop deal, const char *format, const char *text) {
  // The first call only measures, the second writes. With the label "A1" the short description
  // needs 29 characters, and the size passed is 30 for the terminator. A failed measurement gives
  // an empty text.
  const int n = std::snprintf(nullptr, 0, format, text);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, text);
  return cmo_copy_text(deal, out.c_str());
}

// The CONSTANT variable whose value forecasts the hedge's termination date: a standardized
// variable of type HEDGE_TERMINATION_DATE with its two texts, named after the hedge.
void make_termination_date_var(cmop deal, hedgep h, const std::string &name) {
  const int32_t slot = cm_addnew_symvar(deal, name.c_str(), 0.0);
  definevar *dv = cm_addnew_definevar(deal, nullptr);
  if (!dv) return;
  dv->kind = CMO_DEFVAR_CONSTANT;
  dv->symvar_slot = slot;
  // The symbol and its definition refer to each other, by slot one way and by pointer the other,
  // so both sides must be set.
  if (symvar *sv = cm_symvar_entry(deal, slot)) sv->sv_definevar = dv;
  cm_add_definevar_as_standardvar(deal, dv, CMO_STD_HEDGE_TERMINATION_DATE);
  const char *label = h->hg_full_name ? h->hg_full_name : h->hg_name;
  dv->std_desc = formatted_text(deal, CMO_TEXT_HEDGE_TERMDATE_DESC, label);
  dv->std_long_desc = formatted_text(deal, CMO_TEXT_HEDGE_TERMDATE_LONG_DESC, label);
  h->hg_termdate_var = dv;
}

} // namespace

int cm_pars_hedge(cmop deal, int32_t) {
  cm_with_idx_subseries(deal, kSubname, [&] { read_record(deal); });
  return 0;
}

void cm_pars_optional_hleg_keywords(cmop deal, hedgep h, hleg *leg) {
  // The temporary call lasts only for this read; leg_keywords writes its results to the leg and
  // the deal, so nothing in it needs to be carried back.
  hedge_call r{deal, h, deal->rec_file_kind != CMO_PARSE_DEAL_FILE};
  leg_keywords(r, leg);
}

// Returns 0 only when an update file has no balance block to write to. Nothing has been read then,
// so the caller must step over the text itself.
int cm_pars_hedge_balance(cmop deal, hedgep h) { return read_balance(deal, h, nullptr); }

void cm_build_default_hedge_termination_date_stdvarp(cmop deal, hedgep h) {
  // A hedge named SWAP1 gets the variable #_TERMDATE_SWAP1. If that name is already taken, the
  // clash is reported and the hedge is left without a default variable.
  const std::string name = std::string("#_TERMDATE_") + h->hg_name;
  if (cm_symvar_lookup(deal, name.c_str()) >= 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_HEDGE_TERMVAR_USED, h->hg_name,
                      name.c_str());
    return;
  }
  // The name is checked only where the extended level applies, and only the first bad character is
  // reported, such as the hyphen in SWAP-1. If the report returns, the variable is still built.
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
    for (const char *c = name.c_str(); *c; ++c)
      if (!varname_char(*c)) {
        cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_HEDGE_NAME_CHAR, *c, h->hg_name);
        break;
      }
  make_termination_date_var(deal, h, name);
}
