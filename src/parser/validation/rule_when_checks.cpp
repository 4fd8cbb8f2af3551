/*
 * Checks one rule block's WHEN and CALCULATE records and its section name, and records on
 * schedules and blocks what the WHEN rules ask of them. A WHEN record is taken segment by segment,
 * its keyword choosing the checks. Failures pass through two helpers that first test whether the
 * check level applies to the deal; one of them also sets the record line for the message. Some
 * state outlives a call: the jump mark on a schedule and the caller's allocation flag let a later
 * block's conflict with an earlier one be noticed, so both must carry over from block to block.
 */
#include "parser/validation/rule_when_checks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "expr/parseval.h"
#include "parser/rules/rule_arg_parsers.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_check_gates.h"
#include "parser/validation/schedule_refs.h"
#include "util/calendar.h"

const char CMO_MSG_BAD_SCHEDULE_NO[] = "Bad schedule #";
const char CMO_MSG_NOT_COMPARISON[] = "Argument must be a comparison operator.";
const char CMO_MSG_JUMP_XX_NOT[] = "NOT isn't allowed with JUMP_xx rule.";
const char CMO_MSG_JUMP_NOT[] = "NOT isn't allowed with JUMP rule.";
const char CMO_MSG_JUMP_ONE_RULE[] = "JUMP_xx schedule must be set by only one rule.";
const char CMO_MSG_JUMP_SECOND_ARG[] = "Second argument must be specified.";
const char CMO_MSG_JUMP_XX_THIRD_ARG[] = "Third argument, if specified.";
const char CMO_MSG_JUMP_THIRD_ARG[] = "Third argument must be specified.";
const char CMO_MSG_JUMP_FOURTH_ARG[] = "Fourth argument, if specified.";
const char CMO_MSG_JUMP_TRIGGERED_ARG[] = "First argument must be a jump schedule#.";
const char CMO_MSG_BAD_MONTH[] = "Not a valid month. Months lie between 1 and 12";
const char CMO_MSG_BAD_WHEN_DATE[] = "Not a valid date. Use YYYYMMDD format.";
const char CMO_MSG_IS_TRUE_UNMATCHED[] =
    "WHEN: IS_TRUE argument, %s, is invalid.  Missing matching double quote.";
const char CMO_MSG_IS_TRUE_QUOTED[] =
    "WHEN: IS_TRUE argument, %s, is invalid.  Should not be a double quoted string.";
const char CMO_MSG_WHEN_ARGS_MUST[] = "The arguments to this rule arguments must %s";
const char CMO_MSG_CALC_OVERRIDABLE_STDVAR[] =
    "Standardize variable %s accepts overrides and therefore should not be used on the left "
    "hand side of a calculate statement";
const char CMO_MSG_ONE_WL_ALLOCATION[] =
    "Deal can only have one WL allocation section or need DISTRIB_FROM_COLLECTION_TO_CLASSES "
    "keyword";
const char CMO_MSG_SECTION_NOT_REFERENCED[] = "Payrule section %s is not referenced in deal";

namespace {

// WHEN keyword codes (positions in when_list).
enum : int32_t {
  kIsThere = 0,
  // Codes 1 to 4 are tested as a range in check_segment, so the JUMP_xx keywords must stay
  // contiguous, with these two as the ends.
  kJumpLt = 1,
  kJumpGe = 4,
  kIsAfter = 5,
  kIsBefore = 6,
  kJumpTriggered = 7,
  kNotThere = 8,
  kIsMonth = 9,
  kOnOrAfter = 10,
  kOnOrBefore = 11,
  kIsTrue = 12,
  kJump = 13,
  kIndex = 14,
  kDate = 15,
  kTestWhen = 16,
};

constexpr int32_t kLevelModerate = 10;
constexpr int32_t kLevelExtended = 12;
constexpr int32_t kJumpScheduleFirst = PRA_CODE_JUMPS_FIRST; // BALANCE .. PRINCIPAL: 9100..9103
constexpr int32_t kJumpScheduleLast = PRA_CODE_JUMPS_FIRST + 3;
constexpr int32_t kPrior = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRIOR;
constexpr int32_t kPrincpmt = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRINCPMT;
constexpr int32_t kCrossover = PRA_CODE_ARGKEY_FIRST + ARGKEY_CROSSOVER;
constexpr int32_t kAskedPrincpmtDate = 99999999;
const char kMonthsComplaint[] = " be months without semi-colons.";
const char kOneExpressionComplaint[] = " be one expression";

// A check gated at `level` fails: raised in the graded-check bracket with the level as code.
void fail(cmop deal, int32_t level, const char *const *choices, const char *message) {
  if (!cm_errchk_applies(deal, level)) return;
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, level, choices, message, "", "");
}

// The level is tested here as well as in fail, so that no record context is opened for a check
// that does not apply.
void fail_at(cmop deal, int32_t level, int32_t lineno, const char *message) {
  if (!cm_errchk_applies(deal, level)) return;
  cmo_rule_record_context context(deal, lineno);
  fail(deal, level, nullptr, message);
}

// The format must hold exactly one %s. Text that does not fit is cut at CMO_MSGBUF_SIZE - 1
// characters.
std::string formatted(const char *fmt, const char *text) {
  char buf[CMO_MSGBUF_SIZE];
  std::snprintf(buf, sizeof buf, fmt, text);
  return buf;
}

// Counts from 0 and gives null when the list is too short or already null, so calls can be chained
// on an argument that may be missing.
const prap *nth(const prap *a, int n) {
  for (; a && n > 0; --n) a = a->pra_next;
  return a;
}

// A missing argument reads as 0, which is also the code of the first comparison operator. Where
// that matters the caller must test the pointer too.
int32_t code_of(const prap *a) { return a ? a->pra_code : 0; }

schedp schedule(cmop deal, int32_t no) {
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (s->s_no == no) return s;
  cm_sched_errdieno(deal, no);
  return nullptr;
}

// JUMP_LT .. JUMP_GE take (schedule, jump kind [, context]); JUMP takes (operator, schedule
// [, jump kind [, context]]).
void check_jump(cmop deal, const prp *r, const prap *a1, int32_t lineno) {
  const bool plain = r->pr_subtype == kJump;
  if (plain) valid_bool_test(deal, a1);
  // JUMP puts its operator first, which moves the schedule to second place. From the schedule on,
  // both forms line up: jump kind next, then context.
  const prap *sched_arg = plain ? nth(a1, 1) : a1;
  const int32_t no = valid_sched_num(deal, sched_arg, 0);
  if (r->pr_kind != 0) fail_at(deal, 0, lineno, plain ? CMO_MSG_JUMP_NOT : CMO_MSG_JUMP_XX_NOT);
  // If the error routine came back after a bad number, this lookup finds nothing and the null test
  // below ends the check before anything is written.
  const schedp s = schedule(deal, no);
  if (!s) return;
  // The mark stays on the schedule, so a second jump rule naming it fails, even from another
  // block: the first use of schedule 3 sets s_jump_set to 1, and the next one finds it set.
  if (s->s_jump_set) fail_at(deal, 0, lineno, CMO_MSG_JUMP_ONE_RULE);
  s->s_jump_set = 1;
  s->s_referenced = 1;
  const prap *kind = nth(sched_arg, 1);
  const int32_t k = code_of(kind);
  const bool known = kind && (k == PRA_CODE_SLIPPERY || k == PRA_CODE_STICKY);
  // A JUMP_xx rule must state its kind. JUMP may leave it out and then gets SLIPPERY, but a kind
  // that is present and not recognized fails.
  if (known) s->s_jump_kind = k;
  else if (!plain) fail_at(deal, 0, lineno, CMO_MSG_JUMP_SECOND_ARG);
  else if (!kind) s->s_jump_kind = PRA_CODE_SLIPPERY;
  else fail(deal, 0, jumpt_list, CMO_MSG_JUMP_THIRD_ARG);
  const prap *context = nth(kind, 1);
  const int32_t c = code_of(context);
  // A missing context counts as the first one, BALANCE. It is still recorded through
  // valid_schedtype, so the schedule cannot be used elsewhere in another context.
  if (!context) valid_schedtype(deal, s, kJumpScheduleFirst);
  else if (c >= kJumpScheduleFirst && c <= kJumpScheduleLast) valid_schedtype(deal, s, c);
  else fail(deal, 0, jumps_list, plain ? CMO_MSG_JUMP_FOURTH_ARG : CMO_MSG_JUMP_XX_THIRD_ARG);
}

// The text of an IS_TRUE condition must not be a quoted string: up to its first name character,
// a double quote needs a closing one and a third after it.
void scan_is_true_quotes(cmop deal, const char *text, int32_t lineno) {
  // Only what stands before the first name character matters. "ABC" has two quotes and no third,
  // so it fails as a quoted string; "A" == "B" has a third quote after the closing one and passes;
  // X == "A" returns at X.
  for (const char *p = text; *p; ++p) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch) || is_other_symchr(ch)) return;
    if (ch != '"') continue;
    const char *second = std::strchr(p + 1, '"');
    if (!second) {
      fail_at(deal, kLevelExtended, lineno, formatted(CMO_MSG_IS_TRUE_UNMATCHED, text).c_str());
    } else if (!std::strchr(second + 1, '"')) {
      fail_at(deal, kLevelExtended, lineno, formatted(CMO_MSG_IS_TRUE_QUOTED, text).c_str());
    }
  }
}

void check_date(cmop deal, const prap *a1, int32_t lineno) {
  valid_bool_test(deal, a1);
  const prap *a2 = nth(a1, 1);
  const int32_t what = code_of(a2);
  // The argument after PRINCPMT is a block number. A missing one reads as 0, falls outside the
  // range and raises the block error. A date already on the block is kept.
  if (a2 && what == kPrincpmt) {
    const int32_t no = code_of(nth(a2, 1));
    const blkp b = no >= 1 && no <= deal->items.cmo_nblocks ? cmo_blockno_p(deal, no) : nullptr;
    if (!b) cm_block_errdieno(deal, no);
    else if (b->blk_princpmt_date == 0) b->blk_princpmt_date = kAskedPrincpmtDate;
    return;
  }
  if (a2 && what == kCrossover) return;
  // The argument kind is tested before pra_date is read, so only a real date argument reaches the
  // calendar check.
  if (!a2 || what != PRA_CODE_DATE || !valid_yyyymmdd(a2->pra_date))
    fail_at(deal, 0, lineno, CMO_MSG_BAD_WHEN_DATE);
}

// Checks one segment; false when the record's remaining segments are not looked at.
bool check_segment(cmop deal, const prp *r, int32_t i, const char **complaint) {
  const prap *a1 = r->pr_segs[i];
  const int32_t lineno = a1 ? a1->pra_lineno : r->pr_lineno;
  // check_when_record reads this line number again after its loop, so it must be set before any
  // return.
  deal->lineno = lineno;
  switch (r->pr_subtype) {
  case kIsThere:
  case kIsAfter:
  case kIsBefore:
  case kNotThere:
  case kOnOrAfter:
  case kOnOrBefore:
  case kTestWhen:
    // Nothing is checked for these keywords here, and false ends the loop over the record's
    // segments.
    return false;
  case kJumpTriggered:
    // A missing argument has code 0 and so fails the lower bound as well.
    if (code_of(a1) < 1 || code_of(a1) > deal->items.n_schedules)
      fail_at(deal, 0, lineno, CMO_MSG_JUMP_TRIGGERED_ARG);
    return true;
  case kIsMonth:
    for (const prap *a = a1; a; a = a->pra_next)
      if (a->pra_code < 1 || a->pra_code > 12) fail_at(deal, 0, lineno, CMO_MSG_BAD_MONTH);
    // All months belong in the first segment. A further one only sets the complaint, which the
    // caller raises once after the loop however many segments follow.
    if (i > 0) *complaint = kMonthsComplaint;
    return true;
  case kIsTrue:
    // Exactly one segment with one argument that carries expression text is accepted; the quote
    // scan runs only then, so its text pointer is not null.
    if (!a1 || !a1->pra_expr || a1->pra_next || i > 0) *complaint = kOneExpressionComplaint;
    else scan_is_true_quotes(deal, a1->pra_expr, lineno);
    return true;
  case kIndex:
    // A leading PRIOR pushes the comparison operator from the second argument to the third, that
    // is from index 1 to index 2.
    valid_bool_test(deal, nth(a1, code_of(a1) == kPrior ? 2 : 1));
    return true;
  case kDate:
    check_date(deal, a1, lineno);
    return true;
  default:
    if ((r->pr_subtype >= kJumpLt && r->pr_subtype <= kJumpGe) || r->pr_subtype == kJump)
      check_jump(deal, r, a1, lineno);
    return true;
  }
}

void check_when_record(cmop deal, const prp *r) {
  const char *complaint = nullptr;
  for (int32_t i = 0; i < r->pr_nsegs; ++i)
    if (!check_segment(deal, r, i, &complaint)) break;
  // deal->lineno still holds the line of the last segment looked at, and the complaint is reported
  // there.
  if (complaint)
    fail_at(deal, 0, deal->lineno, formatted(CMO_MSG_WHEN_ARGS_MUST, complaint).c_str());
}

// The lookup fills std through its last parameter. It starts as null, so a slot with no
// standardized variable counts as not overridable.
bool overridable_stdvar(cmop deal, int32_t slot) {
  definevar *std = nullptr;
  cm_definevarp_from_bucketno(deal, slot, nullptr, &std);
  return std && std->std_override > 0;
}

bool allocation_marker(char m) { return m == 'A' || m == 'F' || m == 'P'; }

// The CALCULATE records that the class allocation definitions generate carry their unit.
bool is_allocation(const prp *r) { return allocation_marker(r->pr_marker); }

} // namespace

// With 5 schedules, codes 1 to 5 pass. A missing argument has code 0 and is treated like any other
// bad number.
int32_t valid_sched_num(cmop deal, const prap *arg, int32_t allow) {
  const int32_t code = code_of(arg);
  if (code >= 1 && code <= deal->items.n_schedules) return code;
  if (!allow) cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_SCHEDULE_NO, "", "");
  return code;
}

void valid_bool_test(cmop deal, const prap *arg) {
  const int32_t code = code_of(arg);
  // The pointer test is needed because a missing argument also reads as code 0, which would pass
  // as an operator.
  if (arg && code >= 0 && code <= 5) return;
  fail(deal, 0, bool_list, CMO_MSG_NOT_COMPARISON);
}

void validate_when_rules(cmop deal, const payrule *block) {
  for (const prp *r = block->pb_when; r; r = r->pr_next) check_when_record(deal, r);
  // Without this reset, messages raised later would still carry the line of the last WHEN
  // argument.
  deal->lineno = 0;
}

void validate_calc_rules(cmop deal, const payrule *block, int32_t *wl_allocation) {
  // The level is tested once before the loop, which spares a variable lookup for each record when
  // the check does not apply.
  if (!deal->parent && cm_errchk_applies(deal, kLevelModerate))
    for (const prp *r = block->pb_calc; r; r = r->pr_next)
      if (r->pr_var >= 1 && overridable_stdvar(deal, r->pr_var))
        fail_at(deal, kLevelModerate, r->pr_lineno,
                formatted(CMO_MSG_CALC_OVERRIDABLE_STDVAR, cm_show_varname(deal, r->pr_var))
                    .c_str());
  // Only the first marked record is wanted: several allocation records in one block count as one
  // section, and the message takes the first one's line.
  const prp *first = nullptr;
  for (const prp *r = block->pb_calc; r && !first; r = r->pr_next)
    if (is_allocation(r)) first = r;
  if (!first) return;
  // The caller must pass the same flag for every block. It goes from 1 to 0 at the first block
  // with allocation records, and the next such block finds 0 and fails.
  if (*wl_allocation == 1) *wl_allocation = 0;
  else fail_at(deal, 0, first->pr_lineno, CMO_MSG_ONE_WL_ALLOCATION);
}

void validate_section_name(cmop deal, const payrule *block) {
  const char *name = block->pb_section;
  if (!name) return;
  const cmo_rule_fields &rules = deal->items.rules;
  if (rules.payrule_section_non_paymonth == name || rules.payrule_section_last_payrules == name)
    return;
  // Any one optional redemption that distributes through this section is enough, so the search
  // ends at the first match.
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next)
    if (o->distr_p_section == name) return;
  fail(deal, kLevelModerate, nullptr, formatted(CMO_MSG_SECTION_NOT_REFERENCED, name).c_str());
}
