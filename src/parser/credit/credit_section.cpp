// Credit enhancement records of deal and update files.
#include "parser/credit/credit_section.h"

#include <cstring>
#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/credits.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "parser/credit/credit_items.h"
#include "parser/driver/drive_slots.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/subseries_scope.h"
#include "symbols/functions/deal_callbacks.h"

// Reads one credit enhancement record of a deal or update file into the deal's credit list. The
// header finds or creates the enhancement by name, a loop then hands each keyword to its reader,
// and complete() applies the defaults and checks that need the whole record. The readers share a
// cred_call, which carries the enhancement, the file kind and what complete() must know: whether
// coverage was given, whether blocks need marks, and which keyword was repeated. An update file
// changes an enhancement that already exists and gets neither default coverage nor block marks.
// Item lists, coverage and claim buckets are left to the credit_items functions.
const char CMO_MSG_CRED_DECLARED[] = "Credit_enhancement \"%s\" already declared";
const char CMO_MSG_CRED_LOC_NAME[] = "Credit enhancement named \"LOC\" should be LETTER_OF_CREDIT";
const char CMO_MSG_CRED_ZERO_INIT[] = "RESERVE_FUND init balance formula evaluates to $0 %s";
const char CMO_MSG_CRED_BAD_FUNDING[] = "Bad ECE funding from real tranche %s %s";
const char CMO_MSG_CRED_PSEUDO_BLOCK[] =
    "REINVEST_AT PSEUDO_BLOCK can only be defined after first real tranche declaration";
const char CMO_MSG_CRED_DUPLICATED[] = "%s duplicated for \"%s\"";
const char CMO_MSG_CRED_NEG_ACCUM[] = "TOTAL_PAYOUT_ACCUM (%.2f) can't be negative";
const char CMO_MSG_CRED_INTSHORT_DEPR[] =
    "INTEREST_SHORTFALL is deprecated. Use NSINT SHORTFALLS or INTEREST SHORTFALLS.";
const char CMO_MSG_CRED_DUP_FULL_NAME[] =
    "Duplicated full name \"%s\" for Credit enhancements \"%s\" and \"%s\"";
const char CMO_MSG_CRED_BUCKET_NOT_FG[] =
    "CLAIM_BUCKET not allowed on \"%s\", which is not a FINANCIAL_GUARANTY";
const char CMO_MSG_CRED_RULES_FUND[] =
    "Credit enhancement: FUND_FROM RULES can't have FUND_AT or FUND_AMOUNT";
const char CMO_MSG_CRED_FUND_BOTH[] = "Credit enhancement: can't use both FUND_AT and FUND_AMOUNT";

namespace {

constexpr int32_t kPrefix = 0;
constexpr int32_t kWholeWord = 2;
constexpr const char kSubname[] = "IAC";
constexpr const char kSingleNotional[] = "Tranche must be single notional block";

// The credit keyword table (index = code).
const char *const kCreditKeywords[] = {
    "STARTING_BALANCE",   // 0
    "FUNDING_AT",         // 1
    "FUNDING_AMOUNT",     // 2
    "FUNDING_BAL",        // 3
    "FUNDING_FROM",       // 4
    "FUNDING_RULE",       // 5
    "COVERS",             // 6
    "BALANCE_CAP",        // 7
    "PAYMENT_CAP",        // 8
    "REINVEST_AT",        // 9
    "EXCESS_TO",          // 10
    "TOTAL_PAYOUT_CAP",   // 11
    "TOTAL_PAYOUT_ACCUM", // 12
    "BY",                 // 13
    "CROSSOVER_WHEN_EXHAUSTED", // 14
    "PAYOUT_WHEN",        // 15
    "EXCESS_RELEASE_WHEN", // 16
    "FULL_NAME",          // 17
    "NO_BUILD_TRANCHE",   // 18
    "DESCRIPTION",        // 19
    "CURRENCY",           // 20
    "SUBTYPE",            // 21
    "ON",                 // 22
    "FULL_COVERAGE_TERMINATED", // 23
    "CLAIM_BUCKET",       // 24
    nullptr};
// The names must stay in the order of the table above. The matched index goes straight into the
// switch, and the same index fetches the keyword's text for the repeated-keyword message.
enum : int32_t {
  K_STARTING_BALANCE, K_FUNDING_AT, K_FUNDING_AMOUNT, K_FUNDING_BAL, K_FUNDING_FROM,
  K_FUNDING_RULE, K_COVERS, K_BALANCE_CAP, K_PAYMENT_CAP, K_REINVEST_AT, K_EXCESS_TO,
  K_TOTAL_PAYOUT_CAP, K_TOTAL_PAYOUT_ACCUM, K_BY, K_CROSSOVER_WHEN_EXHAUSTED, K_PAYOUT_WHEN,
  K_EXCESS_RELEASE_WHEN, K_FULL_NAME, K_NO_BUILD_TRANCHE, K_DESCRIPTION, K_CURRENCY, K_SUBTYPE,
  K_ON, K_FULL_COVERAGE_TERMINATED, K_CLAIM_BUCKET,
};

// The block keywords a REINVEST_AT PSEUDO_BLOCK may carry.
const int32_t kPseudoBlockKeys[] = {BLK_KW_DATED, BLK_KW_NEXT, BLK_KW_FREQ, BLK_KW_BUSINESS_DAY,
                                    BLK_KW_DELAY, -1};

// One record being read.
struct cred_call {
  // Lives for one record only and owns nothing; the deal and the enhancement outlast it.
  cmop deal;
  credp c;
  bool update;          // an update file
  bool covered;         // the record has its coverage (COVERS, or an update file)
  bool mark_blocks;     // the covered blocks must be marked at the end
  // Holds one code, so several repeated keywords give a single message, naming the last. The value
  // -1 means none.
  int32_t repeated = -1; // the last keyword repeated over an expression
  const char *name() const { return cm_longname(&c->cr_name); }
};

// The parameter message of a keyword valid only for some kinds.
void param_only(cred_call &r, const char *kinds, const char *hint) {
  cm_errdief(r.deal, CMO_ERRCHK_FATAL, "%s %s %s", CMO_MSG_CRED_PARAM_ONLY, kinds, hint);
}

// The symbol check and index dependencies of a new formula.
void check_formula(cred_call &r, exprp e) {
  // A plain number leaves no expression, and there is then nothing to check. The index
  // dependencies are gathered on the enhancement, so the formulas of one record add to the same
  // list.
  if (!e) return;
  cm_symbl_check_in_expr(r.deal, CMO_CHECK_RECORD_INDEXES, e);
  cmo_check_zone_index_dependency(r.deal, &r.c->cr_index_deps, &r.c->cr_n_index_deps);
}

// A number-or-expression pair: an expression held before makes the keyword a repeated one.
void number_or_formula(cred_call &r, int32_t code, double &value, exprp &expr, uint8_t &given) {
  // The expression lives on the enhancement and not on the record being read, so an update file
  // that gives a keyword again over a formula from the deal file also counts as a repeat. A
  // repeated plain number goes unnoticed.
  if (expr) r.repeated = code;
  value = cm_pars_dbl_or_expr(r.deal, &expr, 0);
  // The unset marker is turned into 0, so code that reads the value never meets the marker. The
  // `given` flag is what tells an explicit 0 from a keyword that was absent.
  if (value == CMO_UNSET_VALUE) value = 0.0;
  given = 1;
  check_formula(r, expr);
}

// A condition up to the expression's end.
exprp condition(cred_call &r) {
  exprp e = cm_pars_expr_full(r.deal, nullptr, nullptr, 1, !r.deal->dont_optimize_rules, 1);
  cm_pars_end_expr(r.deal);
  return e;
}

// The deal file sets both the original and the current balance, while an update file moves only
// the current one. After 500000 in the deal file and 450000 in an update, cr_starting_balance is
// still 500000 and cr_cdu_starting_balance is 450000. The kind checks apply to the deal file only.
void starting_balance(cred_call &r) {
  cmop deal = r.deal;
  if (!r.update && r.c->cr_kind == CMO_CRED_LETTER_OF_CREDIT)
    return param_only(r, "RESERVE_FUND", "Probably want BALANCE_CAP");
  if (!r.update && r.c->cr_kind == CMO_CRED_FINANCIAL_GUARANTY)
    return param_only(r, "RESERVE_FUND", "Probably want TOTAL_PAYOUT_CAP");
  pars_skip_blanks(deal);
  // The parenthesis is looked at without being read, because the expression reader needs it.
  const bool formula = pars_peek_char(deal, '(');
  double value = 0.0;
  if (formula) {
    exprp e = nullptr;
    value = cm_pars_dbl_or_expr(deal, &e, 1);
    // Only the value is kept. The balance is fixed when the record is read, so the expression is
    // freed at once.
    free_expr_unlink(e);
  } else {
    value = pars_dbl(deal);
  }
  if (r.update) {
    r.c->cr_cdu_starting_balance = value;
    return;
  }
  r.c->cr_starting_balance = value;
  r.c->cr_cdu_starting_balance = value;
  // Only a formula is held to this check: a plain 0 is accepted as a fund that starts empty, while
  // a formula that comes to 0 is fatal. Both balances have been stored by then.
  if (formula && value == 0.0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_ZERO_INIT, r.name());
}

// FUNDING_FROM [pay-what] source [REAL].
void funding_from(cred_call &r) {
  cmop deal = r.deal;
  credp c = r.c;
  int32_t what = pars_ith_name_from_list2(deal, paywhat_list, 0, 0, kPrefix, -1);
  // The pay-what word is optional and stands before the source; without it the funding comes from
  // interest.
  if (what < 0) what = CMO_PAYWHAT_INTEREST;
  // The single form of the reader writes through a pointer to a pointer, so the field's address
  // needs a variable of its own. A tranche with several blocks is refused there.
  int32_t *slot = &c->cr_fund_from;
  if (pars_cred_fromto_blks(deal, nullptr, &slot) < 1) return;
  const int32_t from = c->cr_fund_from;
  // A source word such as CASH has no pay-what to draw on, so only a real block records it.
  if (from < CMO_CRED_COLLAT) c->cr_fund_from_what[what] = 1;
  if (from < 1 || from > deal->items.cmo_nblocks) return;
  // REAL states that an ordinary tranche is meant to pay. It skips the notional test, and the
  // block and tranche then get no funding marks.
  if (pars_maybe_word(deal, "REAL")) return;
  const trp t = trp_from_blockno(deal, from);
  const blkp b = cmo_blockno_p(deal, from);
  if (!t || !b) return;
  // Without REAL the source must be a tranche of one block that is notional or has no original
  // balance. A block of 1000000 that is not notional is refused, because its holders would be owed
  // the money that is taken.
  if (t->t_nblocks != 1 || (b->blk_origbal > 0.0 && !b->blk_notional)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_BAD_FUNDING, cm_longname(&t->t_name),
               kSingleNotional);
    return;
  }
  // Stored one higher than its index, so the mark is never 0: pay-what 0 is kept as 1.
  b->blk_fund_paywhat = static_cast<int8_t>(what + 1);
  t->t_funds_credit = 1;
}

void excess_to(cred_call &r) {
  cmop deal = r.deal;
  // Unlike the caps, this keyword is checked against the kind in update files too.
  if (r.c->cr_kind != CMO_CRED_RESERVE_FUND)
    return param_only(r, "RESERVE_FUND", "Keyword should probably be removed");
  int32_t *slot = &r.c->cr_excess_to;
  if (pars_cred_fromto_blks(deal, nullptr, &slot) < 1) return;
  const int32_t to = r.c->cr_excess_to;
  if (to < 1 || to > deal->items.cmo_nblocks) return;
  if (blkp b = cmo_blockno_p(deal, to)) {
    b->blk_special_pay |= 2;
    // The level is raised to 3 when lower and never reduced: 1 becomes 3, and 5 stays 5.
    if (b->blk_special_pay_level < 3) b->blk_special_pay_level = 3;
  }
  // The flag goes to the matriarch deal's items, which need not be those of the deal being read.
  deal->matriarch->items.credit.cmo_has_cred_excess_block = 1;
}

void covers(cred_call &r) {
  cmop deal = r.deal;
  credp c = r.c;
  // Set before the text is read, so a COVERS that fails does not bring in the default coverage as
  // well.
  r.covered = true;
  pars_skip_blanks(deal);
  // LOSSES with no word before it means delinquency losses. It has to be tried before
  // pars_cred_covers, which would skip it as a sub-kind and take the next word for the coverage.
  if (pars_maybe_len(deal, "LOSSES")) {
    c->cr_covers_losses[CMO_CRED_LOSS_DELINQ] = 1;
    c->cr_has_loss_cover = 1;
    return;
  }
  // The old single word is read as NSINT with all its parts, the same five flags that NSINT
  // SHORTFALLS sets.
  if (pars_maybe_word(deal, "INTEREST_SHORTFALL")) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_CRED_INTSHORT_DEPR);
    for (int32_t k : {CMO_SHORTFALL_NSINT, CMO_SHORTFALL_NSINT_FULLPREPAY,
                      CMO_SHORTFALL_NSINT_PARTPREPAY, CMO_SHORTFALL_NSINT_LOSS,
                      CMO_SHORTFALL_NSINT_SSRA})
      c->cr_covers_shortfalls[k] = 1;
    c->cr_has_loss_cover = 1;
    r.mark_blocks = true;
    return;
  }
  // The mark request is only ever switched on, so a later coverage that needs no marks cannot
  // cancel an earlier one.
  if (pars_cred_covers(deal, c)) r.mark_blocks = true;
}

// REINVEST_AT PSEUDO_BLOCK [ keywords ]: the block that carries the reinvestment dates.
void pseudo_block(cred_call &r) {
  cmop deal = r.deal;
  credp c = r.c;
  pars_exact_char(deal, '[');
  // The block is made once. A second PSEUDO_BLOCK on the same enhancement goes on with the
  // existing block, and its keywords overwrite only what they name.
  if (!c->cr_pseudo_block) {
    if (deal->items.cmo_nblocks < 1) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CRED_PSEUDO_BLOCK);
      return;
    }
    // Block 1 supplies the basic settings, so the record works only after the first tranche. The
    // keywords in the brackets then change the dates that differ.
    const blkp first = cmo_blockno_p(deal, 1);
    if (!first) return;
    c->cr_pseudo_block = cmo_alloc_record<block>(deal);
    if (!c->cr_pseudo_block) return;
    copy_basic_block_info(deal, c->cr_pseudo_block, first);
    cm_init_current_stagep(deal, c->cr_pseudo_block);
  }
  // Reading stops at the first word that is not in the list, and the closing bracket must stand
  // there.
  cmo_pars_blk_keys(deal, c->cr_pseudo_block, kPseudoBlockKeys, nullptr, BLK_KEYS_UNTIL_OTHER);
  pars_exact_char(deal, ']');
}

void reinvest_at(cred_call &r) {
  cmop deal = r.deal;
  credp c = r.c;
  // The test must come before the old rate is dropped. A plain rate that left no expression does
  // not count as a repeat.
  if (c->cr_reinvest_rate_expr || c->cr_reinvest_as_collection) r.repeated = K_REINVEST_AT;
  // The rate expression belongs to the rate record, which goes with it.
  c->cr_reinvest_rate.reset();
  c->cr_reinvest_rate_expr = nullptr;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "AS_COLLECTION")) {
    // The stored number is the group plus one, so group 0 is kept as 1 and group 2 as 3. The value
    // -1 means that no group was named, and 0 is left for an enhancement without AS_COLLECTION.
    c->cr_reinvest_as_collection =
        pars_maybe_word(deal, "GROUP") ? cm_pars_group(deal) + 1 : -1;
    deal->items.credit.cmo_has_cred_reinvest_as_collection = 1;
    return;
  }
  // The pseudo block is only a prefix: the rate itself still follows the closing bracket and is
  // read below.
  if (pars_maybe_word(deal, "PSEUDO_BLOCK")) pseudo_block(r);
  const bool assumed = pars_maybe_word(deal, "ASSUMED") != 0;
  c->cr_reinvest_rate = cmo_intrate_owner(std::make_unique<intrate>().release());
  exprp e = cm_pars_intrate(deal, c->cr_reinvest_rate.get(), 1);
  // A borrowed pointer into the rate record just made. It must not be freed on its own and has to
  // be cleared whenever that record is reset.
  c->cr_reinvest_rate_expr = e;
  check_formula(r, e);
  if (assumed && e) expr_set_origexpr(e, e);
}

// BY: a quoted text, else an item name.
void by(cred_call &r) {
  cmop deal = r.deal;
  cmo_release(deal, r.c->cr_by);
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) {
    r.c->cr_by = pars_string2(deal, '"');
    return;
  }
  cmo_itemname f;
  cm_pars_item_name(deal, &f, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "Cred_by");
  // The text is copied before the name field is freed, since the field may hold the long name that
  // cm_longname returns.
  r.c->cr_by = cmo_copy_text(deal, cm_longname(&f));
  cmo_free_embed_longname(deal, &f);
}

// The quoted text replaces the slot's (the reader frees the old one).
void quoted_text(cred_call &r, char *&slot, const char *keyword) {
  pars_skip_blanks(r.deal);
  cm_pars_quoted_string(r.deal, &slot, 1, 1, "parsing Credit enhancement", keyword);
}

void full_name(cred_call &r) {
  quoted_text(r, r.c->cr_full_name, "FULL_NAME");
  if (!r.c->cr_full_name) return;
  // How severe a duplicate is depends on the deal's age, so older deals can be let through where
  // newer ones fail.
  const int32_t level = cm_vintage_check_level(r.deal, CMO_DUP_FULLNAME_CUTOFF);
  const cmo_items &it = r.deal->items;
  for (int32_t i = 0; i < it.n_credits; ++i) {
    const credp o = it.credits[i];
    // The enhancement must skip itself, as its own new name is already stored. The comparison is
    // exact, so names that differ in case are not duplicates.
    if (o && o != r.c && o->cr_full_name && std::strcmp(o->cr_full_name, r.c->cr_full_name) == 0)
      cm_graded_errdief(r.deal, level, CMO_MSG_CRED_DUP_FULL_NAME, r.c->cr_full_name, r.name(),
                        cm_longname(&o->cr_name));
  }
}

void keyword(cred_call &r, int32_t code) {
  cmop deal = r.deal;
  credp c = r.c;
  switch (code) {
  case K_STARTING_BALANCE: starting_balance(r); return;
  case K_FUNDING_AT:
    number_or_formula(r, code, c->cr_fund_at, c->cr_fund_at_expr, c->cr_has_fund_at);
    return;
  case K_FUNDING_AMOUNT:
    number_or_formula(r, code, c->cr_fund_amount, c->cr_fund_amount_expr, c->cr_has_fund_amount);
    return;
  case K_FUNDING_BAL:
    number_or_formula(r, code, c->cr_fund_bal, c->cr_fund_bal_expr, c->cr_has_fund_bal);
    return;
  case K_FUNDING_FROM: funding_from(r); return;
  case K_FUNDING_RULE: return;
  case K_COVERS: covers(r); return;
  case K_BALANCE_CAP:
    // An update file may set this cap on any kind; the deal file refuses it for a financial
    // guaranty, which is limited by its total payout.
    if (!r.update && c->cr_kind == CMO_CRED_FINANCIAL_GUARANTY)
      return param_only(r, "RESERVE_FUND or LETTER_OF_CREDIT", "Probably want TOTAL_PAYOUT_CAP");
    number_or_formula(r, code, c->cr_balance_cap, c->cr_balance_cap_expr, c->cr_has_balance_cap);
    return;
  case K_PAYMENT_CAP:
    number_or_formula(r, code, c->cr_payment_cap, c->cr_payment_cap_expr, c->cr_has_payment_cap);
    return;
  case K_REINVEST_AT: reinvest_at(r); return;
  case K_EXCESS_TO: excess_to(r); return;
  case K_TOTAL_PAYOUT_CAP:
    number_or_formula(r, code, c->cr_total_payout_cap, c->cr_total_payout_cap_expr,
                      c->cr_has_total_payout_cap);
    return;
  case K_TOTAL_PAYOUT_ACCUM: {
    const double v = pars_dbl(deal);
    c->cr_total_payout_accum = v;
    if (v < 0.0) {
      c->cr_total_payout_accum = 0.0; // kept even when the check is below the deal's level
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CRED_NEG_ACCUM, v);
    }
    return;
  }
  case K_BY: by(r); return;
  case K_CROSSOVER_WHEN_EXHAUSTED: c->cr_crossover_when_exhausted = 1; return;
  case K_PAYOUT_WHEN:
    // A second condition replaces the first and counts as a repeated keyword.
    if (c->cr_payout_when) r.repeated = code;
    free_expr_unlink(c->cr_payout_when);
    // Cleared before the new condition is read, so an error that does not come back cannot leave a
    // pointer to the freed expression.
    c->cr_payout_when = nullptr;
    c->cr_payout_when = condition(r);
    check_formula(r, c->cr_payout_when);
    return;
  case K_EXCESS_RELEASE_WHEN:
    // Here the first condition stays and the second is fatal, unlike PAYOUT_WHEN. One set by the
    // deal file also blocks an update file from giving another.
    if (c->cr_excess_release_when) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_DUPLICATED, "EXCESS_RELEASE_WHEN",
                 r.name());
      return;
    }
    c->cr_excess_release_when = condition(r);
    return;
  case K_FULL_NAME: full_name(r); return;
  case K_NO_BUILD_TRANCHE: c->cr_no_build_tranche = 1; return;
  case K_DESCRIPTION: quoted_text(r, c->cr_description, "DESCRIPTION"); return;
  case K_CURRENCY: c->cr_currency = cm_pars_currency(deal); return;
  case K_SUBTYPE: {
    const int32_t s = pars_ith_name_from_list2(deal, cred_subtype_list, 0, 1, kWholeWord, -1);
    // An unknown subtype leaves the earlier value in place.
    if (s >= 0) c->cr_subtype = static_cast<uint8_t>(s);
    return;
  }
  // The list may stand here or directly after the name, but not in both places, because a second
  // ON list is fatal.
  case K_ON: pars_cred_on_items(deal, c); return;
  case K_FULL_COVERAGE_TERMINATED: c->cr_full_coverage_terminated = pars_date_chk_errlevel(deal, 0); return;
  case K_CLAIM_BUCKET:
    // The message is graded, so when it passes, the bucket is still read and kept on the
    // enhancement.
    if (c->cr_kind != CMO_CRED_FINANCIAL_GUARANTY)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CRED_BUCKET_NOT_FG, r.name());
    cm_pars_cred_claim_bucket(deal, c);
    return;
  default: return;
  }
}

// The end of the record: the repeated-keyword check, the deal file's default coverage, the
// funding checks and the block marks.
void complete(cred_call &r) {
  // The order matters: the default coverage has to be in place before the marks are set, and the
  // marks need the final ON list and funding source. That is why they wait for the end of the
  // record instead of following COVERS.
  cmop deal = r.deal;
  credp c = r.c;
  if (r.repeated >= 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CRED_DUPLICATED,
                      kCreditKeywords[r.repeated], r.name());
  // Only the repeat message concerns an update file. Without this return, an update that merely
  // changes a balance could set block marks again.
  if (r.update) return;
  // A record without COVERS covers delinquency losses and all NSINT shortfalls, as if both short
  // forms had been written.
  if (!r.covered) {
    c->cr_covers_losses[CMO_CRED_LOSS_DELINQ] = 1;
    for (int32_t k : {CMO_SHORTFALL_NSINT, CMO_SHORTFALL_NSINT_FULLPREPAY,
                      CMO_SHORTFALL_NSINT_PARTPREPAY, CMO_SHORTFALL_NSINT_LOSS,
                      CMO_SHORTFALL_NSINT_SSRA})
      c->cr_covers_shortfalls[k] = 1;
    r.mark_blocks = true;
  }
  // Rules decide the amount themselves, so a rate or amount given beside them would contradict
  // them.
  if (c->cr_fund_from == CMO_CRED_RULES && (c->cr_has_fund_at || c->cr_has_fund_amount)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CRED_RULES_FUND);
    return;
  }
  // A fund is filled either at a rate or by an amount. The `given` flags are tested, so an
  // explicit 0 for one of them still conflicts with the other.
  if (c->cr_has_fund_at && c->cr_has_fund_amount) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CRED_FUND_BOTH);
    return;
  }
  if (r.mark_blocks) cm_set_blocks_has_cred(deal, c);
}

// The header: the name, the record it defines or updates, the ON list of a deal file. NULL when
// the record is passed over (an update file's unknown name) or an error came back.
credp header(cmop deal, int32_t kind, bool update) {
  cmo_itemname field;
  // Frees the field's long name on every way out, including the early returns below.
  struct release {
    cmop deal;
    cmo_itemname *f;
    ~release() { cmo_free_embed_longname(deal, f); }
  } guard{deal, &field};
  cm_pars_item_name(deal, &field, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "Credit");
  const std::string name = cm_longname(&field);
  credp c = get_credit_credp_choice(deal, name.c_str());
  // An update leaves before the resets further down, so the coverage and funding source from the
  // deal file survive it.
  if (update) return c;
  if (!c) {
    c = cm_add_new_credit(deal, &field, static_cast<int8_t>(kind));
    if (!c) return nullptr;
  } else if (c->cr_kind != CMO_CRED_DECLARED) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_DECLARED, name.c_str());
    return nullptr;
  }
  // The flags start from zero so that only this record's COVERS, or the default in complete(),
  // decides the coverage.
  std::memset(c->cr_covers_losses, 0, sizeof c->cr_covers_losses);
  std::memset(c->cr_covers_shortfalls, 0, sizeof c->cr_covers_shortfalls);
  c->cr_kind = static_cast<int8_t>(kind);
  // Stays in force when the record has no FUNDING_FROM. A funding block can therefore be told from
  // this default by being below CMO_CRED_COLLAT.
  c->cr_fund_from = CMO_CRED_CASH;
  // Only the first three characters are compared, so LOC1 is caught as well as LOC.
  if (kind != CMO_CRED_LETTER_OF_CREDIT && name.size() >= 3 && name.compare(0, 3, "LOC") == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CRED_LOC_NAME);
    return nullptr;
  }
  pars_skip_blanks(deal);
  // Reading the list this early lets any COVERS with FOR in the same record check its blocks
  // against it.
  if (pars_peek_len(deal, "ON")) {
    pars_maybe_len(deal, "ON");
    pars_cred_on_items(deal, c);
  }
  return c;
}

void read_record(cmop deal, int32_t kind) {
  const bool update = deal->rec_file_kind != CMO_PARSE_DEAL_FILE;
  credp c = header(deal, kind, update);
  if (!c) return;
  // Coverage starts as given for an update file, so an update without COVERS is not taken for one
  // that lacks it. Marks start as not needed.
  cred_call r{deal, c, update, update, false};
  cmo_zone_indref_frame zone(deal);
  while (pars_data_remains(deal)) {
    const int32_t code = pars_ith_name_from_list2(deal, kCreditKeywords, 0, 1, kWholeWord, -1);
    // A word outside the table ends the record here without complete(), so the defaults, funding
    // checks and marks are not applied.
    if (code < 0) return;
    keyword(r, code);
  }
  zone.close();
  complete(r);
}

} // namespace

void pars_credit_enhancement(cmop deal, int32_t kind) {
  // The header and all keywords are read inside this one call, so formulas anywhere in the record
  // see the same subseries.
  cm_with_idx_subseries(deal, kSubname, [&] { read_record(deal, kind); });
}

int cm_pars_credit_record(cmop deal, int32_t rectype) {
  // Every type other than the first two is taken as a financial guaranty, so this handler must be
  // registered for these three record types only.
  const int32_t kind = rectype == CMO_RT_RESERVE_FUND       ? CMO_CRED_RESERVE_FUND
                       : rectype == CMO_RT_LETTER_OF_CREDIT ? CMO_CRED_LETTER_OF_CREDIT
                                                            : CMO_CRED_FINANCIAL_GUARANTY;
  pars_credit_enhancement(deal, kind);
  return 0;
}
