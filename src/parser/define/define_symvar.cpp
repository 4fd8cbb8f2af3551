// DEFINE of a symbol variable (see parser/define/define_symvar.h).
#include "parser/define/define_symvar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/item_name.h"
#include "deal/items/loanval_store.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/collat_sum_shortcut.h"
#include "parser/define/define_phase.h"
#include "parser/define/stdvar_clauses.h"
#include "parser/define/stdvar_value_lists.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/shifting_interest.h"
#include "parser/sections/symvar_names.h"
#include "symbols/functions/deal_callbacks.h"
#include "util/text.h"
#include "util/restore_on_exit.h"

// Parses one DEFINE statement for a `#` variable, or withdraws a variable with UNDEF. A
// `statement` on the stack carries what has been read through a fixed series of steps, which share
// the cursor `deal->rec_cursor` and so must run in the order of the text. The record is made
// before the second options and the name, because those steps write into it; a plain static
// variable has none and keeps its value in the symbol table alone. Checks, clipping and storing
// follow the value, and registration as a standard variable comes last.
const char *const cmo_collat_definevar_list[] = {"SUM", "WT_BY_PREVBAL", "WT_BY_CURBAL", "WT_BY",
                                                 "AVG", "MIN", "MAX", "LOANVAL", "STSUM",
                                                 nullptr};
const char *const cmo_dynamic_definevar_list[] = {"SLIPPERY", "STICKY", "PERIOD_STICKY", nullptr};
const char *const cmo_loanval_cluster_list[] = {"SUM", "WAVG", "SEPARATE", nullptr};
const char *const cmo_collat_eval_mode_list[] = {"???", "AT_PARSE_ONLY", "AT_PMT2PMT_MODE_ONLY",
                                                 "AT_TIMESERIES_MODE_ONLY", nullptr};

const char CMO_MSG_DYNAMIC_NO_MODE[] =
    "define DYNAMIC #var requires explicit {SLIPPERY|STICKY} keyword";
const char CMO_MSG_VAR_NO_HASH[] = "DEFINE var must start with # : %.200s";
const char CMO_MSG_VAR_TWICE[] = "var %s defined more than once";
const char CMO_MSG_ROLLING_CELL[] = "ROLLING array #var not allowed to have structure other than cell[0]";
const char CMO_MSG_IMPORT_NO_HASH[] = "! DEFINE IMPORT var must reference to a #var of a child deal";
const char CMO_MSG_RANGE_START[] =
    "for deal %.200s, %s has starting value (%f) outside a defined HARD MIN or HARD MAX range";
const char CMO_MSG_PERIOD_STICKY_LOAN[] =
    " LOAN(\"%s\") cannot be referenced in PERIOD_STICKY #var %s. Please, use STICKY instead";
const char CMO_MSG_SYMVAR_TRANCHE_LOAN[] = " symvar tranche \"%s\" cannot reference LOAN(\"%s\")";
const char CMO_MSG_AFTER_ASSIGNMENT[] = "Unexpected characters in record after assignment to %s";
const char CMO_MSG_ORIG_COLL_BAL_TWICE[] = "Multiple definitions of ORIG_COLL_BAL for GROUP %d";

namespace {

constexpr int32_t kPrefix = 0, kPrefixThenToken = 1, kWholeWord = 2;
// An INIT_VAL equal to this number is treated as if the clause had not been given.
constexpr double kInitValUnset = 9999999.0;
// Passed to `cm_vintage_check_level` to choose how severely a DYNAMIC variable without a mode is
// reported.
constexpr int32_t kDynamicModeCutoff = 20051101;
// Stands in for a zero or negative original balance, so that the group's balance stays above zero.
constexpr double kOrigCollBalFloor = 1e-20;
constexpr uint8_t kSymvarUndefined = 1; // sv_state of a withdrawn variable
// The standard type whose GROUP number must name an existing group; `make_record` checks it.
constexpr int32_t kStdExcessInterest = 23;

// One statement: what it has read so far and what it still owns.
struct statement {
  cmop deal;
  cmo_stdvar_clauses clauses;
  int32_t kind = CMO_DEFVAR_STATIC;
  // The two meanings come from different name lists whose positions overlap, so test `kind` along
  // with it. It stays -1 for the other kinds.
  int32_t aggregation = -1; // COLLAT aggregation or DYNAMIC mode
  bool loanval_static = false;
  bool has_init = false;
  double start = 0.0;
  // How many values a MIN or MAX keeps: `MAX_3` gives 3, while plain `MAX` and `MAX_0` both give
  // 1.
  int32_t minmax_n = 1;
  // Null for a plain static variable, so steps shared by all kinds test it first.
  definevar *dv = nullptr;
  // Stays -1 until `read_name` has resolved the name.
  int32_t slot = -1;

  explicit statement(cmop d) : deal(d), clauses(d) {}
  bool collat_loanval() const { return kind == CMO_DEFVAR_COLLAT && aggregation == CMO_COLLAT_LOANVAL; }
  // Weights, ranks and value formulas all come through here, so they are parsed with the same
  // switches; `dont_optimize_rules` turns the optimising one off. The cursor is left behind the
  // expression, and the caller decides whether `cm_pars_end_expr` must follow.
  exprp formula() {
    return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
  }
};

// Looks the name up as a reference, not as a definition. Only `sv_state` changes: the table entry
// and its link to a define-variable record stay in place.
void undef(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t slot = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 0, 0, 0);
  // Built-in variables occupy the slots below `CMO_N_BUILTIN_SYMVARS` and cannot be withdrawn. For
  // them, and for a slot without an entry, the name is merely stepped over.
  if (symvar *e = slot >= CMO_N_BUILTIN_SYMVARS ? cm_symvar_entry(deal, slot) : nullptr) {
    e->sv_state = kSymvarUndefined;
    return;
  }
  deal->rec_cursor += cm_varname_len(deal, deal->rec_cursor);
}

// Called twice for a COLLAT variable, before the aggregation word and after the last option, so
// INIT_VAL may stand in either place; if both are given, the later one wins.
void read_init_val(statement &st) {
  if (!pars_maybe_token(st.deal, "INIT_VAL")) return;
  const double v = pars_dbl(st.deal);
  if (v == kInitValUnset) return;
  // A separate flag, because an explicit INIT_VAL of 0 must still count as given.
  st.has_init = true;
  st.start = v;
  st.deal->define.symvar_init_flag = 1; // loan periods start their PHASEVAL variables from 0
}

// The options read before the record exists.
void first_options(statement &st) {
  cmop deal = st.deal;
  pars_skip_blanks(deal);
  switch (st.kind) {
  case CMO_DEFVAR_STATIC:
  // Must be known before `make_record`, since LOANVAL is what gives a STATIC variable a record at
  // all.
  case CMO_DEFVAR_STANDARDSTATIC: st.loanval_static = pars_maybe_token(deal, "LOANVAL"); return;
  case CMO_DEFVAR_COLLAT:
    // Each loan adds into the variable period by period: the loans run with their per-period
    // callback.
    deal->run.loanlevel_sym_flags |= 1;
    read_init_val(st);
    pars_skip_blanks(deal);
    st.aggregation = pars_ith_name_from_list2(deal, cmo_collat_definevar_list, 0, 1, kPrefix, -1);
    return;
  case CMO_DEFVAR_DYNAMIC:
    st.aggregation =
        pars_ith_name_from_list2(deal, cmo_dynamic_definevar_list, 0, 0, kPrefixThenToken, -1);
    // If the error routine returns, the statement goes on as SLIPPERY, so later steps see a valid
    // mode.
    if (st.aggregation < 0) {
      cm_graded_errdief(deal, cm_vintage_check_level(deal, kDynamicModeCutoff), "%s",
                        CMO_MSG_DYNAMIC_NO_MODE);
      st.aggregation = CMO_DYNAMIC_SLIPPERY;
    }
    return;
  default: return;
  }
}

// LOANVAL on a static variable is tested first, because `aggregation` is still -1 there and would
// not show it.
uint8_t subkind_of(const statement &st) {
  if (st.loanval_static) return CMO_STATIC_LOANVAL;
  if (st.kind == CMO_DEFVAR_COLLAT || st.kind == CMO_DEFVAR_DYNAMIC)
    return static_cast<uint8_t>(st.aggregation);
  return 0xff; // -1: no sub-kind
}

// The record of every variable but a plain STATIC one.
void make_record(statement &st) {
  cmop deal = st.deal;
  // Leaves `st.dv` null; the value then goes straight to the symbol table through `set_value`.
  if (st.kind == CMO_DEFVAR_STATIC && !st.loanval_static) return;
  definevar *dv = cm_addnew_definevar(deal, nullptr);
  if (!dv) return;
  st.dv = dv;
  // Points the deal at the record being read; the guard in `cm_pars_symvar_define` puts the former
  // pointer back.
  deal->items.symvar_in_def = dv;
  cm_stdvar_fill_record(st.clauses, dv);
  dv->kind = static_cast<uint8_t>(st.kind);
  dv->subkind = subkind_of(st);
  dv->dv_in_update_file = deal->rec_file_kind == CMO_PARSE_UPDATE_FILE;
  if (st.clauses.type == kStdExcessInterest) {
    if (!cm_group_at(deal, st.clauses.groupno)) cm_group_errdieno(deal, st.clauses.groupno);
  }
}

// The slot a new loan-value variable takes among the deal's earlier ones of its sort.
int32_t loanval_slot(cmop deal, const definevar *self, bool collat) {
  // The slot is the number of records of the same sort ahead of `self`: after two COLLAT LOANVAL
  // variables the next one gets slot 2. The walk has to stop at `self`, which already carries its
  // kind and sub-kind and would otherwise count itself.
  int32_t n = 0;
  for (const definevar *r = deal->definevars; r && r != self; r = r->next) {
    const bool r_collat = r->kind == CMO_DEFVAR_COLLAT && r->subkind == CMO_COLLAT_LOANVAL;
    // COLLAT is ruled out because its sub-kind byte holds an aggregation code, which is numbered
    // independently of the static one.
    const bool r_static = r->subkind == CMO_STATIC_LOANVAL && r->kind != CMO_DEFVAR_COLLAT;
    if (collat ? r_collat : r_static) ++n;
  }
  return n;
}

// Counts a loan-value variable's slot into the deal's store of its sort, made with the first
// such variable: the COLLAT store over the collateral periods known so far (its filler sizes it
// for the run's periods), the STATIC store with one row per loan.
void count_loanval_slot(cmop deal, int32_t slot, bool collat) {
  // A reference to the deal's own pointer, so the store created below is kept in the deal.
  cm_loanval_anchor *&a = collat ? deal->define.definevar_loanval_anchor
                                 : deal->define.definevar_staticloanval_anchor;
  if (!a) a = cm_new_loanval_anchor(deal, 0, collat ? deal->vect_len + 1 : 1);
  // The count covers the highest slot seen and never shrinks: slot 2 raises it to at least 3.
  if (a) a->count = std::max(a->count, slot + 1);
}

void collat_options(statement &st) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  switch (st.aggregation) {
  case CMO_COLLAT_WT_BY:
    dv->dv_weight_expr = st.formula();
    cm_pars_end_expr(deal);
    break;
  case CMO_COLLAT_MIN:
  case CMO_COLLAT_MAX:
    // The number follows the word directly, as in `MIN_2`; anything below 1 is raised to 1.
    if (pars_maybe_char(deal, '_')) st.minmax_n = std::max(1, pars_longint(deal));
    if (pars_maybe_token(deal, "OF")) {
      // Without OF the rank expression stays unset, and `finish_kind` uses that to decide which
      // vectors to allocate.
      dv->dv_rank_expr = st.formula();
      cm_pars_end_expr(deal);
    }
    // `dv_count` holds the number of values here but a store slot for LOANVAL below, so read it
    // together with the sub-kind.
    dv->dv_count = st.minmax_n;
    break;
  case CMO_COLLAT_LOANVAL:
    if (pars_maybe_token(deal, "CLUSTER"))
      dv->cluster_method = static_cast<uint8_t>(
          pars_ith_name_from_list2(deal, cmo_loanval_cluster_list, 0, 1, kPrefix, 0));
    dv->dv_count = loanval_slot(deal, dv, true);
    count_loanval_slot(deal, dv->dv_count, true);
    break;
  default: break;
  }
  pars_skip_blanks(deal);
  const int32_t mode = pars_ith_name_from_list2(deal, cmo_collat_eval_mode_list, 0, 0, kWholeWord, 0);
  dv->eval_kind = static_cast<uint8_t>(mode < 0 ? 0 : mode);
  if (pars_maybe_token(deal, "GROUP")) dv->group = cm_pars_group(deal);
  read_init_val(st);
}

// The options read once the record exists.
void second_options(statement &st) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  if (!dv) return;
  pars_skip_blanks(deal);
  // A PHASEVAL variable takes just a phase name here; its formula is read after the variable's
  // name.
  if (st.kind == CMO_DEFVAR_PHASEVAL) {
    dv->dv_phaseno = cm_pars_phase_name(deal, 0);
    return;
  }
  if (st.kind == CMO_DEFVAR_CONSTANT && pars_maybe_token(deal, "END_OF_PARSE")) {
    // Makes `read_value` keep the formula instead of evaluating it on the spot.
    dv->eval_kind = 1;
    deal->pseudo.cmo_has_constant_definevars = 1;
    return;
  }
  if (st.loanval_static) {
    // CLUSTER is mandatory for a static loan-value variable, whereas `collat_options` treats it as
    // optional.
    pars_exact(deal, "CLUSTER");
    pars_skip_blanks(deal);
    const int32_t mode = pars_ith_name_from_list2(deal, cmo_loanval_cluster_list, 0, 1, kPrefix, 0);
    dv->cluster_method = static_cast<uint8_t>(mode < 0 ? 0 : mode);
    dv->dv_count = loanval_slot(deal, dv, false);
    count_loanval_slot(deal, dv->dv_count, false);
    return;
  }
  if (st.kind == CMO_DEFVAR_COLLAT) collat_options(st);
}

// The variable's name, linked with the record.
void read_name(statement &st) {
  cmop deal = st.deal;
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '#') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VAR_NO_HASH, deal->rec_cursor);
    return;
  }
  // STSUM differs twice: the name reader gets another switch, and a list of key expressions
  // follows the name.
  const bool stsum = st.kind == CMO_DEFVAR_COLLAT && st.aggregation == CMO_COLLAT_STSUM;
  st.slot = cm_pars_varname2(deal, 1, CMO_VARNAME_DEFINE, stsum ? 0 : 1, 0, 0);
  symvar *e = cm_symvar_entry(deal, st.slot);
  if (!e) return;
  if (st.dv) {
    // An entry bound to another record means a second definition. A plain static variable has no
    // record and so does not reach this test.
    if (e->sv_definevar && e->sv_definevar != st.dv) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VAR_TWICE, cm_show_varname(deal, st.slot));
      return;
    }
    e->sv_definevar = st.dv;
    st.dv->symvar_slot = st.slot;
  }
  // A non-zero base that differs from the variable's own slot means the name denotes a cell other
  // than the first of a rolling array.
  if (e->sv_rolling_base != 0 && e->sv_rolling_base != st.slot) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ROLLING_CELL);
    return;
  }
  if (stsum) cm_pars_expr_vector(deal, &st.dv->n_stsum_keys, &st.dv->dv_expr_vector);
}

// An upper-case copy of an item name read at the cursor.
char *upper_item(cmop deal, const char *label) {
  // The name is read into a local, so the text has to be copied into the deal before returning. A
  // failed copy comes back as null.
  cmo_itemname name;
  cm_pars_item_name(deal, &name, 20, CMO_KEEP_NONE, label);
  char *copy = cmo_copy_text(deal, cm_longname(&name));
  if (copy) upcasestr(copy);
  return copy;
}

// Reads `= #VAR (CHILD)`: the variable's name in the child deal, then that deal's name in
// parentheses. Both are stored in upper case.
void import_value(statement &st) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  pars_exact_char(deal, '=');
  pars_skip_blanks(deal);
  dv->dv_import_var = upper_item(deal, "IMPORT variable");
  if (!dv->dv_import_var || dv->dv_import_var[0] != '#') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_IMPORT_NO_HASH);
    return;
  }
  pars_exact_char(deal, '(');
  {
    // The item-name reader stops at blanks and quotes only: the name ends at the ")".
    char *close = std::strchr(deal->rec_cursor, ')');
    const char kept = close ? *close : '\0';
    // Cuts the record text short for the duration of one read. `restore` puts the character back
    // when the inner block ends, which must happen before the `)` is matched below. With no `)` in
    // the text nothing is changed.
    if (close) *close = '\0';
    struct restore_close {
      char *at;
      char c;
      ~restore_close() {
        if (at) *at = c;
      }
    } restore{close, kept};
    dv->dv_import_deal = upper_item(deal, "IMPORT deal");
  }
  pars_exact_char(deal, ')');
  // Records the child deal among the deal's references, marked as needed for an import.
  cm_addto_dealref(deal, dv->dv_import_deal, nullptr, nullptr, DEALREF_KIND_IMPORT);
}

// The value or formula after the name.
void read_value(statement &st) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  if (st.loanval_static) {
    // The formula is optional here: a static loan-value variable may end after its name.
    if (pars_data_remains(deal) && pars_maybe_char(deal, '=')) dv->formula = st.formula();
    return;
  }
  switch (st.kind) {
  case CMO_DEFVAR_STATIC:
  case CMO_DEFVAR_STANDARDSTATIC:
    pars_exact_char(deal, '=');
    // Evaluated at once and kept only as the starting value; the record, which may be null here,
    // is not touched.
    st.start = cm_pars_eval_free_expr(deal);
    return;
  case CMO_DEFVAR_COLLAT:
  case CMO_DEFVAR_DYNAMIC:
  case CMO_DEFVAR_PHASEVAL:
    pars_exact_char(deal, '=');
    dv->formula = st.formula();
    // An INIT_VAL read earlier survives as the starting value; the formula itself is not evaluated
    // here.
    if (!st.has_init) st.start = 0.0;
    return;
  case CMO_DEFVAR_CONSTANT:
    pars_exact_char(deal, '=');
    // An END_OF_PARSE constant keeps its formula, and its starting value remains 0 for now.
    if (dv->eval_kind == 1) {
      dv->formula = st.formula();
      return;
    }
    st.start = cm_pars_eval_free_expr(deal);
    // The record gets the value as parsed; a later range clip changes `st.start`, not this field.
    dv->value = st.start;
    return;
  case CMO_DEFVAR_EXPORT:
    deal->pseudo.cmo_has_export_definevars = 1;
    pars_exact_char(deal, '=');
    // With FORMULA the expression is stored in the record; without it the expression is evaluated
    // now and just its result is kept.
    if (pars_maybe_token(deal, "FORMULA")) {
      dv->formula = st.formula();
      cm_pars_end_expr(deal);
    } else {
      st.start = cm_pars_eval_free_expr(deal);
    }
    return;
  case CMO_DEFVAR_IMPORT: import_value(st); return;
  default: return;
  }
}

// LOAN() in a PERIOD_STICKY formula or in that of a variable a symbol-variable tranche
// bears the name of.
void check_loan_use(statement &st) {
  cmop deal = st.deal;
  if (st.kind != CMO_DEFVAR_DYNAMIC || !st.dv || !st.dv->formula) return;
  // Tested before the lookup and the walk through the formula, which are needed solely for this
  // message.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const tranche *t = get_tranche_trp_choice(deal, cm_show_varname(deal, st.slot));
  const bool symvar_tranche = t && t->t_kind == CMO_TK_SYMVAR;
  const bool period_sticky = st.aggregation == CMO_DYNAMIC_PERIOD_STICKY;
  if (!period_sticky && !symvar_tranche) return;
  // `check_found_name` is how the symbol check hands back its finding. It is cleared beforehand so
  // that an older name is not mistaken for a hit, and copied before being cleared again.
  deal->syms.check_found_name = nullptr;
  cm_symbl_check_in_expr(deal, CMO_CHECK_POOL_SYMBOLS, st.dv->formula);
  const std::string found = deal->syms.check_found_name ? deal->syms.check_found_name : "";
  deal->syms.check_found_name = nullptr;
  if (found.empty()) return;
  // If both conditions hold, the PERIOD_STICKY message alone is given. The two texts take the loan
  // name in different positions, hence the different argument order.
  if (period_sticky)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PERIOD_STICKY_LOAN, found.c_str(),
                      cm_show_varname(deal, st.slot));
  else
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SYMVAR_TRANCHE_LOAN,
                      cm_longname(&t->t_name), found.c_str());
}

// The starting value within the hard range.
void clip_to_range(statement &st) {
  // Runs before `finish_record`, so that the clipped value is what reaches the symbol table.
  cmop deal = st.deal;
  if (!st.dv || !st.dv->dv_ranges) return;
  if (st.kind == CMO_DEFVAR_DYNAMIC) {
    if (!st.dv->formula) return;
    // A DYNAMIC variable's formula is evaluated here just to obtain a value to test, so without
    // ranges its starting value remains 0.
    st.start = cm_eval_expr(deal, st.dv->formula);
  }
  // With a hard maximum of 10 and a start of 12, `clipped` is 10: the message reports 12, and 10
  // is stored afterwards.
  const double clipped = cm_apply_stdvar_range_list(st.dv->dv_ranges, st.start);
  if (clipped != st.start)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_RANGE_START, deal->deal_name.c_str(),
                      cm_show_varname(deal, st.slot), st.start);
  st.start = clipped;
}

void set_value(cmop deal, int32_t slot, double v) {
  // Current and initial value are set together, so they agree at the start; a slot without an
  // entry is ignored.
  if (symvar *e = cm_symvar_entry(deal, slot)) e->sv_value = e->sv_init_value = v;
}

// The end of the record.
void finish_record(statement &st) {
  cmop deal = st.deal;
  // Stores the value before the rest of the record is examined, so trailing text does not prevent
  // the assignment.
  set_value(deal, st.slot, st.start);
  cm_pars_end_expr(deal);
  pars_reduce_shift_when(deal);
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  pars_skip_blanks(deal);
  // The end of the text or a `!` may follow; other characters are reported when serious checks
  // apply.
  if (*deal->rec_cursor && *deal->rec_cursor != '!')
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_AFTER_ASSIGNMENT,
                      cm_show_varname(deal, st.slot));
}

void orig_coll_bal(statement &st) {
  cmop deal = st.deal;
  group *g = cm_group_at(deal, st.dv->group);
  if (!g) {
    cm_group_errdieno(deal, st.dv->group);
    return;
  }
  // A non-zero balance alone does not prove a second definition, so the registered standard
  // variables are searched for another of this type and group. Child deals skip the search.
  if (g->gp_orig_bal != 0.0 && !deal->parent && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std)
      if (r != st.dv && r->std_type == CMO_STD_ORIG_COLL_BAL && r->group == st.clauses.groupno)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_ORIG_COLL_BAL_TWICE, st.clauses.groupno);
  // A start of 0 or -5 becomes 1e-20, while NaN is let through unchanged. The symbol table has to
  // be written again because `finish_record` has already stored the unadjusted value.
  if (!(st.start > 0.0) && !std::isnan(st.start)) {
    st.start = kOrigCollBalFloor;
    set_value(deal, st.slot, st.start);
  }
  g->gp_orig_bal = st.start;
}

// What each kind needs once the record is read.
void finish_kind(statement &st) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  if (!dv) return;
  if (st.kind == CMO_DEFVAR_COLLAT && st.aggregation == CMO_COLLAT_SUM)
    cm_possible_setup_collat_sum_simple_loanfcn_sym(deal, dv);
  // These are COLLAT codes, so the result means something only together with the kind test below.
  const bool minmax = st.aggregation == CMO_COLLAT_MIN || st.aggregation == CMO_COLLAT_MAX;
  if (st.kind == CMO_DEFVAR_COLLAT && minmax) {
    // The single-value form without OF needs no vectors, and its count goes back from 1 to 0 to
    // mark that.
    if (!dv->dv_rank_expr && st.minmax_n == 1) {
      dv->dv_count = 0;
    } else {
      // `MAX_3` gets one vector of 3, `MAX_3 OF` gets two of 3, and `MAX OF` gets two of 1.
      dv->dv_minmax_vals = cmo_alloc_vector<int32_t>(deal, st.minmax_n);
      if (dv->dv_rank_expr) dv->dv_minmax_of_vals = cmo_alloc_vector<int32_t>(deal, st.minmax_n);
    }
  }
  if (st.kind == CMO_DEFVAR_CONSTANT && st.clauses.type == CMO_STD_ORIG_COLL_BAL) orig_coll_bal(st);
}

// The index references of the formulas, and the registration.
void close_statement(statement &st, cmo_zone_indref_frame &zone) {
  cmop deal = st.deal;
  definevar *dv = st.dv;
  // References gathered while the formulas were parsed are copied into deal memory while the zone
  // frame is still open, then the shared list is emptied. If the allocation fails, the list is
  // left as it was.
  if (dv && !deal->cmo_indrefs.empty()) {
    const auto n = static_cast<int32_t>(deal->cmo_indrefs.size());
    dv->dv_indrefs = cmo_alloc_vector<indref>(deal, n);
    if (dv->dv_indrefs) {
      std::copy(deal->cmo_indrefs.begin(), deal->cmo_indrefs.end(), dv->dv_indrefs);
      dv->dv_n_indrefs = n;
      deal->cmo_indrefs.clear();
    }
  }
  zone.close();
  // A negative type means the clauses named no standard variable, so there is nothing to register.
  if (!dv || st.clauses.type < 0) return;
  // Set before the registration below, so the record is complete when it is handed over.
  if (st.kind == CMO_DEFVAR_CONSTANT || st.loanval_static) dv->dv_flags |= CMO_DV_FLAG_CONSTANT_LIKE;
  cm_add_definevar_as_standardvar(deal, dv, st.clauses.type);
}

void define_statement(cmop deal) {
  statement st(deal);
  // The clauses come first because their type and system-variable flag decide how the kind is
  // settled.
  cm_pars_stdvar_clauses(deal, st.clauses);
  cmo_zone_indref_frame zone(deal);
  pars_skip_blanks(deal);
  // A system variable has no kind keyword to read, so it keeps the default STATIC.
  if (!st.clauses.systemvar)
    st.kind = pars_ith_name_from_list2(deal, cmo_definevar_list, 0, 0, kPrefixThenToken,
                                       CMO_DEFVAR_STATIC);
  // A static variable with a standard type changes kind here, which makes `make_record` give it a
  // record.
  if (st.kind == CMO_DEFVAR_STATIC && st.clauses.type >= 0) st.kind = CMO_DEFVAR_STANDARDSTATIC;
  first_options(st);
  make_record(st);
  // Needs the record, and runs before the second options so that what the statement itself says
  // there is written afterwards.
  if (st.dv && st.clauses.type >= 0)
    cm_stdvar_complete_from_idl(st.clauses, st.dv, st.loanval_static, st.collat_loanval());
  second_options(st);
  read_name(st);
  read_value(st);
  check_loan_use(st);
  clip_to_range(st);
  finish_record(st);
  finish_kind(st);
  close_statement(st, zone);
}

} // namespace

void cm_pars_symvar_define(cmop deal) {
  pars_skip_blanks(deal);
  // UNDEF is tested before the statement is set up, so withdrawing a variable creates no record
  // and leaves the current define-variable pointer alone.
  if (pars_maybe_token(deal, "UNDEF")) {
    undef(deal);
    return;
  }
  // What the statement owns is released by its holders on every way out; the record itself
  // belongs to the deal's define-variable list from its allocation on.
  // The statement points the deal's current define-variable at its record while it is read.
  const cm_restore_on_exit<definevar *> current(deal->items.symvar_in_def);
  define_statement(deal);
}
