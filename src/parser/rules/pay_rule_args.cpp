// The fixed argument forms of PAY rules that name the deal's own blocks, tranches, classes,
// credit enhancements and expenses: NEGAM, class-form ACCRUE, SEQUENTIAL, PRO_RATA and
// CONCURRENT, block PRO_RATA, CREDIT_ENHANCEMENT, CONCURRENT, AS_INTEREST, DECREMENT and
// INCREMENT, and EXPENSE. The forms of other deals, collateral and hedges follow the same entry.
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/explicit_forms.h"
#include "parser/rules/rule_arg_forms.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_syntax_checks.h"
#include "util/error_record.h"

namespace {

// Pay types of pay_list and pay-whats of paywhat_list used here.
enum : int32_t {
  // PAY_ values are compared with pr_subtype and PAYWHAT_ values with pr_paywhat. The lists
  // overlap: 16 is NEGAM as a pay-what but SAMEAS as a pay type.
  PAY_ACCRUE = 1,
  PAY_SEQUENTIAL = 2,
  PAY_PRO_RATA = 4,
  PAY_CREDIT_ENHANCEMENT = 8,
  PAY_CONCURRENT = 9,
  PAY_RATIO = 10,
  PAY_AS_INTEREST = 11,
  PAY_DECREMENT = 12,
  PAY_INCREMENT = 13,
  PAY_EXPENSE = 21,
  PAYWHAT_NEGAM = 16,
  PAYWHAT_INTSHORT = 25,
};

// Typed argument kinds.
enum : int32_t {
  K_KEYWORD = 3, K_BLOCK = 6, K_AMOUNT = 7, K_BLOCK_OR_TRANCHE = 8, K_CLASS = 9, K_CREDIT = 10,
  K_BLOCK_BALANCE_TO = 12, K_TRANCHE_OR_BLOCK = 17, K_HOLD_OR_TRANCHE = 18, K_EXPENSE = 21,
  K_CONCURRENT = 22,
};

// The modifier REIMBURSE PRO_RATA.
constexpr int32_t kReimburseProRata = 9511;
// The block flag bit that an INCREMENT or DECREMENT of interest sets.
constexpr uint16_t kIncDecInterestFlag = 16;
// This is a floor for the block's interest change level: a lower level is raised to it and a
// higher one is kept.
constexpr uint8_t kIncDecInterestLevel = 2;

constexpr const char *kNegamFmt = "pay: NEGAM %s ... is not allowed";
constexpr const char *kClassCredit = "pay : CLASS ... CREDIT_ENHANCEMENT ... is not allowed";
constexpr const char *kClassAsInterest = "pay : CLASS AS_INTEREST ... is not allowed";
constexpr const char *kClassExpense = "pay : CLASS EXPENSE ... is not allowed";
constexpr const char *kReimburseComma =
    "\",\" not allowed in REIMBURSE PRO_RATA CREDIT_ENHANCEMENT rule";
constexpr const char *kOneSegment = "pay : ... PRO_RATA has only one argument segment";
constexpr const char *kAsInterestTranche = "pay: AS_INTEREST expect block name, not tranche name";
constexpr const char *kInvalidKeywordFmt = "%s: invalid keyword - %s";
constexpr const char *kKeywordExpectedFmt = "%s: keyword (%s) expected";
constexpr const char *kIncDecAmountKeys = "BY,INTPMT,PRINCPMT";
constexpr const char *kSourceBondFmt =
    "\nChanging bond %s's cashflows this way may result in unintended effects on it's source "
    "bond - %s\n";
constexpr const char *kPayWord = "PAY";

// With plain_only, HOLD+ and HOLD- do not count. The callers that set pb_hold pass true, so only a
// plain HOLD at the head of a segment marks the block.
bool is_hold(const prap *pra, bool plain_only) {
  const int32_t k = pra->pra_code - PRA_CODE_ARGKEY_FIRST;
  if (k == ARGKEY_HOLD) return true;
  return !plain_only && (k == ARGKEY_HOLD_PLUS || k == ARGKEY_HOLD_MINUS);
}

// The checks after a class argument of a CLASS-form PAY rule.
void class_checks(pra_form &f) {
  // This must run right after the class is read, because it looks at the current argument. The
  // second check is limited to rules that pay INTSHORT.
  pra_check_root_class(f, f.current, kPayWord);
  if (f.rule->pr_paywhat == PAYWHAT_INTSHORT) pra_check_pik_mix(f.deal, f.current);
}

// A list of class names with segments, each class checked.
void class_segments(pra_form &f) {
  do {
    int more = 1;
    while (more == 1) {
      more = pra_form_read(f, K_CLASS);
      class_checks(f);
    }
  } while (pra_form_maybe_segment(f));
}

// A list of `kind` arguments with segments.
void segments_of(pra_form &f, int32_t kind) {
  do pra_form_list(f, kind);
  while (pra_form_maybe_segment(f));
}

int negam(pra_form &f) {
  // NEGAM goes with four pay types only. The type is tested before the list is opened, and a
  // refused one is named in the message from pay_list.
  const int32_t type = f.rule->pr_subtype;
  if (type != PAY_SEQUENTIAL && type != PAY_PRO_RATA && type != PAY_CONCURRENT &&
      type != PAY_RATIO) {
    cm_errdief(f.deal, 0, kNegamFmt, pay_list[type]);
    return 1;
  }
  if (!pra_form_open(f)) return 1;
  segments_of(f, K_BLOCK_BALANCE_TO);
  pra_form_close(f);
  return 1;
}

int class_accrue(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_CLASS);
  // The root check is called directly, so the INTSHORT check of class_checks is not made for
  // ACCRUE.
  pra_check_root_class(f, f.current, kPayWord);
  pra_form_close(f);
  return 1;
}

// Classes in which DRF_SCHED may stand before a class; a DRF_SCHED without a comma ends it.
int class_sequential(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  for (;;) {
    // The keyword is recorded as an argument but skips class_checks, as it is no class. In
    // (DRF_SCHED, "A", "B") the first pass continues on the comma, then both classes are read and
    // checked.
    if (pra_peek_argkey_word(f.deal) == ARGKEY_DRF_SCHED) {
      if (pra_form_read(f, K_KEYWORD) != 1) break;
      continue;
    }
    const int more = pra_form_read(f, K_CLASS);
    class_checks(f);
    if (more != 1) break;
  }
  pra_form_close(f);
  return 1;
}

int class_segmented(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  class_segments(f);
  pra_form_close(f);
  return 1;
}

// Each segment: HOLD+, HOLD- or HOLD with its variable, or a name; then names.
int block_pro_rata(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  do {
    // This first read can add more than one argument, such as HOLD and its variable. The whole
    // chain is therefore checked from the segment's head, while the later reads check just the
    // current argument.
    int more = pra_form_read(f, K_HOLD_OR_TRANCHE);
    const prap *first = f.rule->pr_segs[f.seg];
    if (first && is_hold(first, true)) f.block->pb_hold = 1;
    for (const prap *pra = first; pra; pra = pra->pra_next) disallow_class_tranche(f.deal, pra);
    while (more == 1) {
      more = pra_form_read(f, K_TRANCHE_OR_BLOCK);
      disallow_class_tranche(f.deal, f.current);
    }
  } while (pra_form_maybe_segment(f));
  if (!pra_form_close(f)) return 1;
  // The complaint is about several arguments in a single segment: ("A", "B") is reported at the
  // SERIOUS level, while ("A"; "B") and ("A") pass.
  const prap *only = f.rule->pr_nsegs == 1 ? f.rule->pr_segs[0] : nullptr;
  if (only && only->pra_next) cm_graded_errdief(f.deal, CMO_ERRCHK_SERIOUS, "%s", kOneSegment);
  return 1;
}

int credit_enhancement(pra_form &f) {
  if (f.rule->pr_class) {
    cm_errdief(f.deal, 0, "%s", kClassCredit);
    return 1;
  }
  if (!pra_form_open(f)) return 1;
  const bool reimburse = f.rule->pr_kind == kReimburseProRata;
  do {
    // The loop body runs only when a comma followed the credit. For REIMBURSE PRO_RATA that comma
    // is an error if the check level applies, so credits are separated by semicolons there. In
    // other rules the body does nothing and the next credit is read.
    while (pra_form_read(f, K_CREDIT) == 1)
      if (reimburse && cm_errchk_applies(f.deal, 0)) {
        cm_graded_errdief(f.deal, 0, "%s", kReimburseComma);
        return 1;
      }
  } while (pra_form_maybe_segment(f));
  pra_form_close(f);
  return 1;
}

int concurrent(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  do {
    // The first argument is read unconditionally. The loop after it also stops when a closing
    // parenthesis follows a comma, so a trailing comma does not call for another argument.
    int more = pra_form_read(f, K_CONCURRENT);
    const prap *first = f.rule->pr_segs[f.seg];
    if (first && is_hold(first, true)) f.block->pb_hold = 1;
    while (more == 1 && !pars_peek_char(f.deal, ')')) more = pra_form_read(f, K_CONCURRENT);
  } while (pra_form_maybe_segment(f));
  pra_form_close(f);
  return 1;
}

int as_interest(pra_form &f) {
  if (f.rule->pr_class) {
    cm_errdief(f.deal, 0, "%s", kClassAsInterest);
    return 1;
  }
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_BLOCK_OR_TRANCHE);
  // Only one name was read, so a second argument in the chain means that the name expanded, which
  // is how a tranche name is told from a block name. Parsing goes on after the message.
  if (f.rule->pr_segs[0] && f.rule->pr_segs[0]->pra_next)
    cm_graded_errdief(f.deal, CMO_ERRCHK_MODERATE, "%s", kAsInterestTranche);
  pra_form_close(f);
  return 1;
}

int expense(pra_form &f) {
  if (f.rule->pr_class) {
    cm_errdief(f.deal, 0, "%s", kClassExpense);
    return 1;
  }
  if (!pra_form_open(f)) return 1;
  segments_of(f, K_EXPENSE);
  pra_form_close(f);
  return 1;
}

// The block an INCREMENT or DECREMENT of interest or principal names, for the source-bond check.
struct remembered_block {
  // The defaults mean that there is nothing to check. A null tranche is what source_bond_check
  // tests, and it stays null for class rules and for BALANCE and BOND_VALUE items.
  std::string name;
  int32_t blockno = 0;
  trp tranche = nullptr;
};

// Reads the item of an INCREMENT or DECREMENT; false after an error.
bool incdec_item(pra_form &f, const char *type_text, remembered_block &kept) {
  pra_form_read(f, K_KEYWORD);
  prap *key = f.current;
  // As in FROM BLOCK rules, an omitted item is stored as BALANCE, so the tests below and later
  // readers see one spelling.
  if (key->pra_code == PRA_CODE_ABSENT) key->pra_code = pra_argkey_code(ARGKEY_BALANCE);
  const int32_t k = key->pra_code - PRA_CODE_ARGKEY_FIRST;
  const bool blockish = k == ARGKEY_INTEREST || k == ARGKEY_BALANCE || k == ARGKEY_PRINCIPAL;
  // INTEREST, BALANCE and PRINCIPAL are accepted in both forms, BOND_VALUE only outside the class
  // form.
  if (!blockish && (f.rule->pr_class || k != ARGKEY_BOND_VALUE)) {
    cm_errdief(f.deal, 0, kInvalidKeywordFmt, type_text, argkey_list[k]);
    return false;
  }
  if (f.rule->pr_class) {
    pra_form_read(f, K_CLASS);
    pra_check_root_class(f, f.current, kPayWord);
    return true;
  }
  // BOND_VALUE takes no block name, so the next thing to read is the amount keyword.
  if (k == ARGKEY_BOND_VALUE) return true;
  pra_form_read(f, K_BLOCK);
  blkp b = static_cast<blkp>(f.current->pra_objp);
  if (!b) return false;
  // All three block items set this mark, but BALANCE leaves right after it. Only INTEREST and
  // PRINCIPAL reach the code that remembers the block for the source-bond check.
  b->blk_incdec_rule = 1;
  if (k == ARGKEY_BALANCE) return true;
  if (k == ARGKEY_INTEREST) {
    // The level is only ever raised, so a rule read later cannot lower what an earlier one
    // required: 1 becomes 2, and 3 stays 3.
    if (b->blk_int_change_level < kIncDecInterestLevel)
      b->blk_int_change_level = kIncDecInterestLevel;
    b->blk_flags |= kIncDecInterestFlag;
  }
  // The name is copied now because reading the amount moves the current argument on, and the
  // message is issued only after the list is closed.
  kept.name = cm_prap_name(f.current);
  kept.blockno = b->blk_no;
  kept.tranche = b->blk_trp;
  return true;
}

// Reads the amount keyword and its argument; false after an error.
bool incdec_amount(pra_form &f, const char *type_text) {
  pra_form_read(f, K_KEYWORD);
  const int32_t code = f.current->pra_code;
  // Absence is tested before the index is formed, since the absent code is not a keyword code and
  // has no entry in argkey_list.
  if (code == PRA_CODE_ABSENT) {
    cm_errdief(f.deal, 0, kKeywordExpectedFmt, type_text, kIncDecAmountKeys);
    return false;
  }
  const int32_t k = code - PRA_CODE_ARGKEY_FIRST;
  // BY is followed by one amount, INTPMT and PRINCPMT by a list of blocks. Other keywords are
  // refused by name.
  if (k == ARGKEY_BY) {
    pra_form_read(f, K_AMOUNT);
  } else if (k == ARGKEY_INTPMT || k == ARGKEY_PRINCPMT) {
    pra_form_list(f, K_BLOCK);
  } else {
    cm_errdief(f.deal, 0, kInvalidKeywordFmt, type_text, argkey_list[k]);
    return false;
  }
  return true;
}

// The source-bond check: a tranche whose block number belongs first to another tranche.
void source_bond_check(cmop deal, const remembered_block &kept) {
  // Without a remembered tranche, or below the MODERATE level, the walk over the tranche's blocks
  // is skipped.
  if (!kept.tranche || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  for (const trblk *link = kept.tranche->t_blocks; link; link = link->next) {
    if (link->blk_no != kept.blockno) continue;
    // The lookup by number gives the block's owner. If block 7 is linked to tranche B but the
    // lookup returns A, then A is reported as the source bond of the name in the rule. The same
    // tranche coming back means no message.
    trp owner = trp_from_blockno(deal, kept.blockno);
    if (owner && owner != kept.tranche) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kSourceBondFmt, kept.name.c_str(),
                        cm_longname(&owner->t_name));
      return;
    }
  }
}

int increment_decrement(pra_form &f) {
  const char *type_text = pay_list[f.rule->pr_subtype];
  if (!pra_form_open(f)) return 1;
  remembered_block kept;
  // The item must be read before the amount, and a failure in either leaves the list unclosed. The
  // source-bond check runs only once the whole rule has parsed.
  if (!incdec_item(f, type_text, kept) || !incdec_amount(f, type_text)) return 1;
  if (!pra_form_close(f)) return 1;
  source_bond_check(f.deal, kept);
  return 1;
}

} // namespace

int pra_pay_form(cmop deal, payrule *block, prp *rule) {
  pra_form f{deal, block, rule};
  const bool cls = rule->pr_class != 0;
  // NEGAM is decided by the pay-what, so it is tested before the switch on the pay type. A class
  // rule paying NEGAM goes through the switch like other class rules.
  if (rule->pr_paywhat == PAYWHAT_NEGAM && !cls) return negam(f);
  switch (rule->pr_subtype) {
  // A 0 here leaves the arguments unread: ACCRUE and SEQUENTIAL have a fixed form only for
  // classes.
  case PAY_ACCRUE: return cls ? class_accrue(f) : 0;
  case PAY_SEQUENTIAL: return cls ? class_sequential(f) : 0;
  case PAY_PRO_RATA:
    if (cls) return class_segmented(f);
    return cm_paywhat_use_block_prorata_pay(deal, rule->pr_paywhat) ? block_pro_rata(f) : 0;
  // This form, AS_INTEREST and EXPENSE are entered for class rules too, since they raise the error
  // that refuses them.
  case PAY_CREDIT_ENHANCEMENT: return credit_enhancement(f);
  case PAY_CONCURRENT: return cls ? class_segmented(f) : concurrent(f);
  case PAY_AS_INTEREST: return as_interest(f);
  case PAY_DECREMENT:
  case PAY_INCREMENT: return increment_decrement(f);
  case PAY_EXPENSE: return expense(f);
  // Remaining types go to the second PAY entry, which returns 0 for those it does not know, such
  // as RATIO when the rule does not pay NEGAM.
  default: return pra_pay_outside_form(deal, block, rule);
  }
}
