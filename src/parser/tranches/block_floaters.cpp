// Floater lines, coupon formulas, cap/floor schedules and inverse-floater pairs of blocks.
#include "parser/tranches/block_floaters.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/group_rates.h"
#include "deal/items/int_sets.h"
#include "deal/items/lookups.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/rectype.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_refs.h"
#include "parser/tranches/coupon_terms.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_CHAR_EXPECTED[] = "%c expected";
const char CMO_MSG_MARGIN_EXCEEDS[] = "For deal %.200s block %s COUPON_MARGIN %.0f exceeds %.0f";
const char CMO_MSG_LAG_WITH_NEXTSTAGE[] =
    "For deal %.200s tranche/block %s INDEX with lag could not be combined with NEXTSTAGE ";
const char CMO_MSG_BEYOND_FLOATER[] = "Nothing should be beyond floater formula";
const char CMO_MSG_CAPFLR_WITH_KEYWORDS[] =
    "For deal %.200s tranche/block %s  explicit coupon Ax+B or formula with explicit floor-cap "
    "pairs in CDI could not be combined with COUPON_FLOOR or COUPON_CEILING";
const char CMO_MSG_CAPFLR_FLOOR_LIMIT[] =
    "Deal %.200s block %s has COUPON_FLOOR %.0f. SHOULD use -9999 for NO LIMIT ";
const char CMO_MSG_CAPFLR_RESET_VARFREQ[] =
    "For deal %.200s block %s variable frequencies in NEXTSTAGE could not be combined with block "
    "cap/floor RESET ";
const char CMO_MSG_CAPFLR_RESET_MONTHLY[] =
    "For deal %.200s block %s non-monthly cap/floor reset is not supported ";
const char CMO_MSG_CAPFLR_PREV_VARFREQ[] =
    "For deal %.200s block %s variable frequencies in NEXTSTAGE could not be combined with PREV "
    "for block cap/floor ";
const char CMO_MSG_CAPFLR_PREV_MONTHLY[] =
    "For deal %.200s block %s non-monthly or delay>0 cap/floor PREV is not supported ";
// check_pair_terms sends the deal name and then the block name to whichever of this and the next
// three texts it picks, so their placeholders must keep that order.
const char CMO_MSG_PAIR_NEXTSTAGE[] =
    "For deal %.200s block %s NEXSTAGE could not be used for PAIR block. ";
const char CMO_MSG_PAIR_SCHEDULE[] =
    "For deal %.200s block %s COUPON_MARGIN SCHEDULE could not be used for PAIR block. ";
const char CMO_MSG_PAIR_INDEX_LIMITS[] =
    "For deal %.200s block %s COUPON_INDEX_CEILING and COUPON_INDEX_FLOOR could not be used for "
    "PAIR block. ";
const char CMO_MSG_PAIR_DUMMY[] =
    "For deal %s block %s COUPON_FIX or COUPON_INDEX DUMMY could not be used for PAIR block. ";
// check_pair_floater passes the block name as the sole argument to this and the next two texts.
const char CMO_MSG_PAIR_NO_CAPFLR[] =
    "Paired block %s must refer to the block with explicit coupon Ax+B with explicit floor-cap";
const char CMO_MSG_PAIR_FORMULA[] = "Paired block %s must not use floater algebraic expression.";
const char CMO_MSG_PAIR_PO[] = "Paired block %s must not be PO.";
const char CMO_MSG_PAIR_PASS_THRU[] = "! PASS_THRU_RATE needed for floater/inv pair calc";
const char CMO_MSG_PAIR_ZERO_BALANCE[] = "Can't calc floater pair. Block %s has $0 orig balance";
const char CMO_MSG_PAIR_COUPON[] =
    "Expecting original coupon  AT %f as result of  %f * %s + %f  calc for block %s";
const char CMO_MSG_PAIR_CAPFLR[] =
    "Calc floor of %f%%  and cap of %f%% as result of  %f * %s + %f  calc.  Check block %s";

namespace {

// Balances below this count as zero: pair_balance then turns to the notional balance, and
// pair_blk_floater refuses to divide by one.
constexpr double kZeroBalance = 0.0005;
// The largest gap allowed between a pair's computed coupon and the one written for the block:
// 10.00002 against 10 differs by 0.00002 and is reported.
constexpr double kPairTolerance = 1e-5;

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

std::string block_name(cmop deal, blkp b) { return dbgname_from_blockno(deal, b->blk_no); }

// The index's name for messages: the environment's name of the number, else empty.
const char *index_text(cmop deal, int32_t index) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (env && env->env_vindex_names && index >= 0 && index <= env->env_nindexes)
    return env->env_vindex_names[index];
  return "";
}

const char *tranche_name(trp t) { return t ? cm_longname(&t->t_name) : nullptr; }

// The parse context of a coupon formula for as long as the object lives.
class coupon_context_scope {
public:
  // The old values are taken in the initialiser list, before the body overwrites them. Members are
  // initialised in declaration order, so f_ has to stay declared ahead of the saved fields that
  // read through it. Only the pointers are kept, so the sub-name and tranche name must outlive the
  // object.
  coupon_context_scope(cmop deal, blkp b, stagep s, const char *trname, const char *subname)
      : deal_(deal), f_(deal->blocks), saved_subseries_(f_.cmo_idx_subseries),
        saved_trname_(f_.cmo_pars_trname), saved_blkp_(deal->items.cmo_pars_blkp),
        saved_stagep_(f_.cmo_pars_stagep) {
    f_.cmo_idx_subseries = subname;
    f_.cmo_pars_trname = trname;
    deal->items.cmo_pars_blkp = b;
    f_.cmo_pars_stagep = s;
  }
  ~coupon_context_scope() {
    // The earlier values are put back instead of nulls, so a formula parsed while another context
    // is in force returns to that context.
    f_.cmo_idx_subseries = saved_subseries_;
    f_.cmo_pars_trname = saved_trname_;
    deal_->items.cmo_pars_blkp = saved_blkp_;
    f_.cmo_pars_stagep = saved_stagep_;
  }
  // A copy would restore the saved fields a second time, possibly over a newer context.
  coupon_context_scope(const coupon_context_scope &) = delete;
  coupon_context_scope &operator=(const coupon_context_scope &) = delete;

private:
  cmop deal_;
  cmo_block_fields &f_;
  const char *saved_subseries_;
  const char *saved_trname_;
  blkp saved_blkp_;
  stagep saved_stagep_;
};

// Requires the character next; a missing one is reported at MODERATE and passed over.
void expect_char(cmop deal, char c) {
  if (!pars_maybe_char(deal, c))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CHAR_EXPECTED, c);
}

// The Ax+B coupon line into the base stage.
void pars_linear_coupon(cmop deal, blkp b, trp tranche, char *subname) {
  stage &base = b->blk_base_stage;
  // The first number has two meanings, settled by the character after it. "1.5*X+0.25" gives
  // multiplier 1.5 and margin 0.25; "10-2*X" gives margin 10 and multiplier -2, with no second
  // margin to read.
  const double first = pars_dbl(deal);
  double margin = 0.0;
  double multiplier = 0.0;
  const bool inverse_form = pars_maybe_char(deal, '-');
  if (inverse_form) {
    margin = first;
    multiplier = -pars_dbl(deal);
    expect_char(deal, '*');
  } else {
    multiplier = first;
    expect_char(deal, '*');
  }
  base.stage_index = cm_pars_index_force(deal, subname, 1, &b->blk_index_lag);
  if (!inverse_form) {
    // A minus after the index makes the margin negative: "2*X-0.5" stores -0.5.
    if (pars_maybe_char(deal, '-')) {
      margin = -pars_dbl(deal);
    } else {
      expect_char(deal, '+');
      margin = pars_dbl(deal);
    }
    // Margins above CMO_SCHEDULE_CODE stand for schedules, as check_pair_terms reads them, so a
    // literal number that large would be taken for a schedule reference.
    if (margin >= CMO_SCHEDULE_CODE)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MARGIN_EXCEEDS, deal_name(deal),
                 block_name(deal, b).c_str(), margin, CMO_SCHEDULE_CODE);
  }
  base.stage_multiplier = multiplier;
  // inherit_base_terms and stage checks treat 0.0 as not set, so the margin goes through
  // cm_explicit_zero even when none was written.
  base.stage_margin.value = cm_explicit_zero(margin);
  cm_register_coupon_index(deal, b, base.stage_index, subname, tranche_name(tranche));
  cm_mark_index_history_need(deal, b);
  const int32_t lag = b->blk_index_lag;
  // Without an index there is no sub-name to store and no lag to check against later stages.
  if (base.stage_index == CMO_INDEX_NONE) return;
  cmo_release(deal, base.stage_index_subname);
  // The text is copied because subname is the caller's local buffer.
  if (subname[0]) base.stage_index_subname = cmo_copy_text(deal, subname);
  if (base.stage_next && lag != CMO_NO_INDEX_LAG)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LAG_WITH_NEXTSTAGE, deal_name(deal),
               block_name(deal, b).c_str());
}

// Later stages without a WHEN condition take the base stage's terms they did not set.
void inherit_base_terms(cmop deal, blkp b) {
  const stage &base = b->blk_base_stage;
  for (stagep s = base.stage_next; s; s = s->stage_next) {
    // A stage with a WHEN condition keeps exactly what it was given.
    if (s->stage_when_expr) continue;
    // The stage gets its own expression instead of the base's pointer. cm_pars_coupon_formula
    // frees a stage's formula when it reads a new one, which would leave a sharing stage with a
    // freed expression.
    if (!s->stage_formula && base.stage_formula)
      s->stage_formula = cm_pars_expr_str(deal, base.stage_formula);
    if (base.stage_index != CMO_INDEX_NONE) {
      if (s->stage_index == CMO_INDEX_NONE) {
        s->stage_index = base.stage_index;
        cmo_release(deal, s->stage_index_subname);
        s->stage_index_subname = cmo_copy_text(deal, base.stage_index_subname);
      }
      // Each term is filled separately. With a base of 1.5*X+0.25, a stage that set just a margin
      // of 0.5 ends as 1.5*X+0.5. Zero is the sign of an unset term here, and a margin held as an
      // expression also counts as set.
      if (s->stage_multiplier == 0.0) s->stage_multiplier = base.stage_multiplier;
      if (s->stage_margin.value == 0.0 && !s->stage_margin.expr)
        s->stage_margin.value = base.stage_margin.value;
    }
    if (s->stage_ref_index == CMO_INDEX_NONE) s->stage_ref_index = base.stage_ref_index;
  }
}

// ---- The cap/floor line ----

enum class capflr_form { undated, prev, dated };

bool stage_has_explicit_limits(const stage &s) {
  // A floor of 0 or CMO_EXPLICIT_ZERO and a ceiling of 0 or CMO_NO_CEILING do not count as limits,
  // so they raise no conflict with a cap/floor line. An expression counts whatever its value.
  const double f = s.stage_floor.value, c = s.stage_ceiling.value;
  return (f != 0.0 && f != CMO_EXPLICIT_ZERO) || (c != CMO_NO_CEILING && c != 0.0) ||
         s.stage_ceiling.expr || s.stage_floor.expr;
}

capflr_form line_form(cmop deal) {
  if (pars_peek_len(deal, "PREV")) return capflr_form::prev;
  // Classifying the first token moves the cursor, so it is put back for pars_capflr_entry to read
  // the same token again.
  char *const start = deal->rec_cursor;
  const int32_t kind = pars_typint(deal);
  deal->rec_cursor = start;
  return kind == CMO_TYPINT_DATE ? capflr_form::dated : capflr_form::undated;
}

// One limit: a PREV form after the word PREV, else a number.
double pars_limit(cmop deal, blkp b, const char *bound_word, uint8_t *prev, double *step) {
  if (!pars_maybe_len(deal, "PREV")) return pars_dbl(deal);
  // Starts at zero because pars_capflr_prev leaves the bound untouched for a bare PREV. The
  // separate flag is needed for the same reason: a bare PREV has step 0, which looks like a plain
  // number's step.
  double bound = 0.0;
  *step = pars_capflr_prev(deal, bound_word, &bound);
  *prev = 1;
  // Tells pars_capflr_line to run the checks on frequency and delay that PREV limits need.
  b->blk_uses_prev_cpn = 1;
  return bound;
}

capflr_entry pars_capflr_entry(cmop deal, blkp b, capflr_form form) {
  capflr_entry e;
  if (form == capflr_form::dated) e.capflr_date = pars_date_chk_errlevel(deal, 0);
  // The first limit always goes into the floor field, even if the line is written from the cap
  // downwards; pars_capflr_line puts plain numbers in order afterwards.
  e.capflr_floor = pars_limit(deal, b, "MIN", &e.capflr_floor_prev, &e.capflr_floor_step);
  if (form == capflr_form::undated && !e.capflr_floor_prev && e.capflr_floor < -100.0 &&
      e.capflr_floor != CMO_NO_FLOOR)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CAPFLR_FLOOR_LIMIT, deal_name(deal),
                      block_name(deal, b).c_str(), e.capflr_floor);
  if (form != capflr_form::dated)
    while (pars_maybe_len(deal, ">=") || pars_maybe_len(deal, "<=") ||
           pars_maybe_word(deal, "COUPON")) {
    }
  e.capflr_cap = pars_limit(deal, b, "MAX", &e.capflr_cap_prev, &e.capflr_cap_step);
  // The reset is optional. A row that ends after the cap avoids the frequency checks below, which
  // concern a reset that is present.
  if (!pars_data_remains(deal)) return e;
  e.capflr_reset = pars_dbl(deal);
  const std::string name = block_name(deal, b);
  if (b->blk_var_freq)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CAPFLR_RESET_VARFREQ, deal_name(deal), name.c_str());
  if (b->blk_cur_stage->stage_freq > 1)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CAPFLR_RESET_MONTHLY, deal_name(deal),
                      name.c_str());
  return e;
}

void store_schedule(cmop deal, blkp b, const std::vector<capflr_entry> &entries) {
  // The old schedule goes first and the count drops to zero with it. The count is raised again
  // after the copy, so an empty list or a failed allocation leaves a count of 0, never a count
  // without an array.
  cmo_release(deal, b->blk_capflr);
  b->blk_n_capflr = 0;
  if (entries.empty()) return;
  b->blk_capflr = cmo_alloc_vector<capflr_entry>(deal, static_cast<int64_t>(entries.size()));
  if (!b->blk_capflr) return;
  for (size_t i = 0; i < entries.size(); ++i)
    b->blk_capflr[i] = entries[i];
  b->blk_n_capflr = static_cast<int32_t>(entries.size());
}

void pars_capflr_line(cmop deal, blkp b) {
  cmo_release(deal, b->blk_capflr);
  b->blk_n_capflr = 0;
  for (const stage *s = &b->blk_base_stage; s; s = s->stage_next) {
    if (!stage_has_explicit_limits(*s)) continue;
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CAPFLR_WITH_KEYWORDS, deal_name(deal),
                      block_name(deal, b).c_str());
    // One report per block is enough, however many stages carry limits.
    break;
  }
  cm_drive_next_record(deal);
  // The previous coupons start from the original coupon, which gives PREV limits a value to work
  // from before a coupon has been calculated.
  b->blk_prev_cpn = b->blk_prev_cpn2 = b->blk_origcpn;
  const capflr_form form = line_form(deal);
  std::vector<capflr_entry> entries;
  if (form != capflr_form::dated) {
    entries.push_back(pars_capflr_entry(deal, b, form));
  } else {
    // A 9999 line ends the dated rows, and so does a nonzero result from cm_drive_next_record. If
    // 9999 comes first, the list stays empty and store_schedule leaves the block without a
    // schedule.
    while (!pars_peek_len(deal, "9999")) {
      entries.push_back(pars_capflr_entry(deal, b, form));
      if (cm_drive_next_record(deal)) break;
    }
  }
  // FLOAT RESET ANCHOR_DATE sets this flag too, so the checks also reach a block whose rows
  // contain no PREV.
  if (b->blk_uses_prev_cpn) {
    const std::string name = block_name(deal, b);
    if (b->blk_var_freq)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CAPFLR_PREV_VARFREQ, deal_name(deal),
                 name.c_str());
    if (b->blk_cur_stage->stage_freq > 1 || b->blk_delay > 0)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CAPFLR_PREV_MONTHLY, deal_name(deal),
                        name.c_str());
  }
  for (capflr_entry &e : entries)
    if (!e.capflr_cap_prev && !e.capflr_floor_prev && e.capflr_floor > e.capflr_cap)
      std::swap(e.capflr_floor, e.capflr_cap);
  store_schedule(deal, b, entries);
}

// The balance a pair weighs a block by: the current balance, or the notional one without it.
double pair_balance(blkp b) {
  return b->blk_curbal < kZeroBalance ? b->blk_notional_bal : b->blk_curbal;
}

// The fatal checks of a paired block's terms, in order.
void check_pair_terms(cmop deal, blkp inverse, blkp paired) {
  const stage &p = paired->blk_base_stage;
  // The messages name the inverse block, the one that asked for the pair, although the terms
  // tested belong to the paired block. The first failing test picks the message.
  const std::string name = block_name(deal, inverse);
  const char *msg = nullptr;
  if (p.stage_next)
    msg = CMO_MSG_PAIR_NEXTSTAGE;
  else if (p.stage_margin.value > CMO_SCHEDULE_CODE)
    msg = CMO_MSG_PAIR_SCHEDULE;
  else if (p.stage_index_ceiling > 0.0 || p.stage_index_floor != 0.0)
    msg = CMO_MSG_PAIR_INDEX_LIMITS;
  else if (p.stage_index == CMO_INDEX_DUMMY)
    msg = CMO_MSG_PAIR_DUMMY;
  if (msg) cm_errdief(deal, CMO_ERRCHK_FATAL, msg, deal_name(deal), name.c_str());
}

void check_pair_floater(cmop deal, blkp paired) {
  const std::string name = block_name(deal, paired);
  const char *msg = nullptr;
  // The pair needs the paired block's cap/floor rows to derive its own. A block whose coupon came
  // from keywords has none, because pars_blk_floater clears the schedule in that case.
  if (paired->blk_n_capflr <= 0)
    msg = CMO_MSG_PAIR_NO_CAPFLR;
  else if (paired->blk_base_stage.stage_formula)
    msg = CMO_MSG_PAIR_FORMULA;
  else if (paired->blk_origcpn == 0.0)
    msg = CMO_MSG_PAIR_PO;
  if (msg) cm_errdief(deal, CMO_ERRCHK_FATAL, msg, name.c_str());
}

} // namespace

// Works from the list of index references gathered in the current zone, so pars_blk_floater calls
// it before closing that zone. It settles the index of the block and the stage, and an empty list
// leaves both as they were.
void cm_stage_index_dependency_pass(cmop deal, blkp b, stagep s) {
  cmo_check_zone_index_dependency(deal, &b->blk_index_deps, &b->blk_nindex_deps);
  const indref_list &refs = deal->cmo_indrefs;
  if (refs.empty()) return;
  const indref &first = refs.front();
  if (b->blk_index == CMO_INDEX_NONE) b->blk_index = first.index;
  if (s->stage_index == CMO_INDEX_NONE) {
    // With no index yet, a single reference gives its own index and a longer list gives
    // CMO_INDEX_SEVERAL. A stage that already has one keeps it only while the references all
    // agree: index 3 with references 3 and 5 becomes CMO_INDEX_SEVERAL.
    s->stage_index = refs.size() == 1 ? first.index : CMO_INDEX_SEVERAL;
  } else if (s->stage_index >= 0) {
    for (const indref &r : refs)
      if (r.index != s->stage_index) s->stage_index = CMO_INDEX_SEVERAL;
  }
  if (s->stage_ref_index == CMO_INDEX_NONE) {
    s->stage_ref_index = first.index;
    s->stage_ref_lag = first.lag_code;
    // Here the block's index follows the stage's reference index even if an earlier formula, such
    // as a COUPONCAP, had already set it.
    b->blk_index = first.index;
  }
}

void cm_pars_coupon_formula(cmop deal, blkp b, stagep s, const char *trname, char *subname) {
  coupon_context_scope context(deal, b, s, trname, subname);
  free_expr_unlink(s->stage_formula);
  // The stage is reachable through cmo_pars_stagep during the parse, so its formula is cleared
  // first and does not expose the freed expression.
  s->stage_formula = nullptr;
  s->stage_formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_symbl_check_in_expr(deal, CMO_CHECK_RECORD_INDEXES, s->stage_formula);
  cm_pars_end_expr(deal);
}

void pars_blk_floater(cmop deal, blkp b, trp tranche) {
  if (!b->blk_float) return;
  stage &base = b->blk_base_stage;
  // The coupon was already given by keywords, so no floater lines are read from the input. The
  // block's own schedule is emptied, and one blank entry for the deal is allocated the first time
  // this happens and reused for later blocks.
  if (base.stage_index >= 0 || base.stage_formula) {
    cmo_release(deal, b->blk_capflr);
    b->blk_n_capflr = 0;
    if (!deal->blocks.cmo_capflr_none)
      deal->blocks.cmo_capflr_none = cmo_alloc_vector<capflr_entry>(deal, 1);
    return;
  }
  char subname[CMO_INDEX_SUBNAME_SIZE];
  cm_delay_subname(b, subname);
  {
    cmo_zone_indref_frame zone(deal);
    cm_drive_next_record(deal);
    pars_skip_blanks(deal);
    // An opening parenthesis marks an algebraic formula; other text is read as Ax+B. The blanks
    // are skipped first so that this single character decides.
    if (*deal->rec_cursor == '(') {
      cm_pars_coupon_formula(deal, b, &base, tranche_name(tranche), subname);
      // inherit_base_terms gives the base multiplier to later stages whose own is zero. A formula
      // sets none itself, so 1.0 is stored for them to take.
      if (base.stage_next) base.stage_multiplier = 1.0;
    } else {
      pars_linear_coupon(deal, b, tranche, subname);
    }
    if (pars_data_remains(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_BEYOND_FLOATER);
    cm_stage_index_dependency_pass(deal, b, &base);
    zone.close();
  }
  // This runs after the dependency pass, because a formula's index is known only from there and
  // the index and multiplier are passed on only when the base has an index. The cap/floor line
  // comes last since it moves the input to the next record.
  inherit_base_terms(deal, b);
  pars_capflr_line(deal, b);
}

// Reads what follows the word PREV. "+2 MAX 12" returns step 2 with bound 12, and "-1 MIN 3"
// returns step -1 with bound 3. Without a sign it returns 0 and does not write the bound, so the
// caller must initialise it.
double pars_capflr_prev(cmop deal, const char *bound_word, double *bound) {
  double step = 0.0;
  if (pars_maybe_char(deal, '+'))
    step = pars_dbl(deal);
  else if (pars_maybe_char(deal, '-'))
    step = -pars_dbl(deal);
  else
    return 0.0;
  pars_exact(deal, bound_word);
  *bound = pars_dbl(deal);
  return step;
}

// Solves the paired block's coupon for the index and puts that index into the inverse's terms.
// With a paired block of 1*X+0.5 and an inverse of -2*X+20, a coupon of 5.5 means X = 5, giving
// 10. The paired multiplier must not be zero, and the inverse's multiplier and margin must already
// be set.
double pair_expect_coupon(double c, blkp inverse, blkp paired) {
  const stage &p = paired->blk_base_stage;
  const stage &i = inverse->blk_base_stage;
  return (c - p.stage_margin.value) / p.stage_multiplier * i.stage_multiplier +
         i.stage_margin.value;
}

void pair_blk_floater(cmop deal, blkp inverse, blkp paired, trp tranche) {
  // Checks come first because the terms are then copied and inverted as a plain Ax+B, which later
  // stages, schedules or index limits would not fit.
  check_pair_terms(deal, inverse, paired);
  copy_basic_block_info(deal, inverse, paired);
  stage &inv = inverse->blk_base_stage;
  const stage &p = paired->blk_base_stage;
  inv.stage_index = p.stage_index;
  inv.stage_ref_index = p.stage_ref_index;
  if (p.stage_index_subname) {
    cmo_release(deal, inv.stage_index_subname);
    inv.stage_index_subname = cmo_copy_text(deal, p.stage_index_subname);
  }
  cm_register_coupon_index(deal, inverse, inv.stage_index, inv.stage_index_subname,
                           tranche_name(tranche));
  inverse->blk_uses_prev_cpn = paired->blk_uses_prev_cpn;
  check_pair_floater(deal, paired);
  // Repeats two conditions as a guard for when control comes back from a report: without rows
  // there is nothing to convert, and a zero multiplier would be a divisor in pair_expect_coupon.
  if (paired->blk_n_capflr <= 0 || p.stage_multiplier == 0.0) return;

  const double rate = cm_pass_thru_rate(deal, inverse->blk_groupno, 0, CMO_MSG_PAIR_PASS_THRU);
  const double b1 = pair_balance(inverse), b2 = pair_balance(paired);
  if (b1 < kZeroBalance || b2 < kZeroBalance) {
    const std::string name = block_name(deal, b2 < kZeroBalance ? paired : inverse);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PAIR_ZERO_BALANCE, name.c_str());
    return;
  }
  // The terms make the balance-weighted coupons add up to the pass-through rate. With inverse
  // balance 100, paired balance 200, rate 7 and a paired coupon of 1*X+0.5, the multiplier is
  // -200/100 = -2 and the margin is (300*7 - 200*0.5)/100 = 20. At X = 5 the coupons are 5.5 and
  // 10, and 200*5.5 + 100*10 = 2100 = 300*7.
  const double m1 = -(b2 * p.stage_multiplier) / b1;
  const double s1 = ((b1 + b2) * rate - b2 * p.stage_margin.value) / b1;
  inv.stage_multiplier = m1;
  inv.stage_margin.value = s1;
  const char *index = index_text(deal, inv.stage_index);
  const std::string name = block_name(deal, inverse);
  const double c = pair_expect_coupon(paired->blk_origcpn, inverse, paired);
  // A block marked for calculation takes the computed coupon and loses the mark; otherwise the
  // written coupon must agree with it within kPairTolerance. Either way the computed value is
  // stored below.
  if (inverse->blk_calc_cpn)
    inverse->blk_calc_cpn = 0;
  else if (std::fabs(c - inverse->blk_origcpn) > kPairTolerance)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PAIR_COUPON, c, m1, index, s1, name.c_str());
  inverse->blk_origcpn = inverse->blk_init_cpn = c;

  std::vector<capflr_entry> entries(paired->blk_capflr, paired->blk_capflr + paired->blk_n_capflr);
  for (capflr_entry &e : entries) {
    // The sides cross over: when the paired coupon is at its cap, a negative multiplier puts the
    // inverse at its floor. Both results are computed before either field is written, since each
    // needs the old value of the other side. With the terms -2 and 20, a paired floor of 0.5 and
    // cap of 10.5 become a floor of 0 and a cap of 20.
    const double floor = pair_expect_coupon(e.capflr_cap, inverse, paired);
    const double cap = pair_expect_coupon(e.capflr_floor, inverse, paired);
    e.capflr_floor = floor;
    e.capflr_cap = cap;
    // The inverse may not go below zero, apart from a small rounding allowance, nor above its
    // margin, which is its coupon at an index of 0. In the same example a paired cap of 11.5 gives
    // a floor of -2 and is reported.
    if (m1 < 0.0 && (floor < -1e-6 || cap > s1))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PAIR_CAPFLR, floor, cap, m1, index, s1,
                 name.c_str());
  }
  // The converted rows become the inverse block's own array, so the paired block's schedule is
  // left unchanged.
  store_schedule(deal, inverse, entries);
}
