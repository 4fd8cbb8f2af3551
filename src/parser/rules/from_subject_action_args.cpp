// The fixed argument forms of FROM, SUBJECT and ACTION rules: where a payment step's cash comes
// from (accruals, subaccounts, blocks, classes, credit enhancements, hedges), what limits it
// (subaccounts, payrule-ok keywords, a payout percentage) and the ledger actions.
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/hedges.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/explicit_forms.h"
#include "deal/items/hedges.h"
#include "parser/rules/rule_arg_forms.h"
#include "parser/rules/rule_arg_read.h"

namespace {

// Subtype codes of from_list, subject_list and action_list.
enum : int32_t {
  // The three groups number separate lists, so equal values mean different things: 7 is
  // CREDIT_ENHANCEMENT in a FROM rule and SUBACCOUNT in a SUBJECT rule. Compare a code only inside
  // the entry for its own rule type.
  FROM_ACCRUAL = 1,
  FROM_SUBACCOUNT = 4,
  FROM_BLOCK = 5,
  FROM_CLASS = 6,
  FROM_CREDIT_ENHANCEMENT = 7,
  FROM_CASH_ACCOUNT = 9,
  FROM_HEDGE = 11,
  SUBJECT_SUBACCOUNT = 7,
  SUBJECT_PAYRULE_OK = 8,
  SUBJECT_PAYOUT_PCT = 9,
  ACTION_LEDGER_SPLIT = 0,
  ACTION_LEDGER_COMBINE = 1,
  ACTION_LEDGER_TRANSFER = 2,
  ACTION_LEDGER_RESTART = 3,
  ACTION_LEDGER_INITIALIZE = 4,
};

// Typed argument kinds.
enum : int32_t {
  K_HEDGE = 1, K_KEYWORD = 3, K_AMOUNT = 7, K_BLOCK_OR_TRANCHE = 8, K_CLASS = 9,
  K_CREDIT = 10, K_GROUP = 11, K_HOLDVAR = 13, K_AMOUNT_CLASS = 14, K_PAYRULE_OK = 15,
  K_CREDIT_NO_OR_NAME = 16, K_SUBACCOUNT_VAR = 19, K_CLAIM_BUCKET = 20,
};

constexpr const char *kOfExpectedFmt = "%s: keyword (OF) expected";
constexpr const char *kInvalidFromBlockFmt = "Invalid keyword: \"%s\" in from:BLOCK rule";
constexpr const char *kSubaccountAccrualTree =
    "Can't use \"from: SUBACCOUNT (ACCRUAL...\" in deal with class tree";
constexpr const char *kSubaccountBondValueTree =
    "Can't use \"from: SUBACCOUNT (BOND_VALUE...\" in deal with class tree";
constexpr const char *kSubaccountAccrualOf = "from: SUBACCOUNT (ACCRUAL... : keyword (OF) expected";
constexpr const char *kSubaccountGroup =
    "from: SUBACCOUNT ( CASH_ACCOUNT... : keyword (GROUP) expected";
constexpr const char *kSubaccountExpecting =
    "Expecting CLASS|CREDIT_ENHANCEMENT|NOWHERE|CASH_ACCOUNT";
constexpr const char *kFromCashAccountTipped =
    "FROM: CASH_ACCOUNT( ... ) statement useless because it occurs after bucket has been tipped";
constexpr const char *kFromLegFmt =
    "HEDGE (\"%s\", \"%s\") must be DEAL_RECEIVES to be valid in \"from:\" rule";
constexpr const char *kFromSubaccountText = "from: SUBACCOUNT";
constexpr const char *kSubjectSubaccountText = "subject to: SUBACCOUNT";
constexpr const char *kAccrualText = "ACCRUAL";

// "(" amount [, OF names] ")".
int from_accrual(pra_form &f) {
  // Failures return 1 as well, because 0 would tell the caller that the rule has no fixed form and
  // that nothing was consumed.
  if (!pra_form_open(f)) return 1;
  // A result of 1 means a comma followed the argument. So (100) closes at once, while (100, must
  // go on with OF and the names.
  if (pra_form_read(f, K_AMOUNT) == 1) {
    pra_form_read(f, K_KEYWORD);
    if (!pra_has_argkey(f.current, ARGKEY_OF)) {
      cm_errdief(f.deal, 0, kOfExpectedFmt, kAccrualText);
      return 1;
    }
    pra_form_list(f, K_BLOCK_OR_TRANCHE);
  }
  pra_form_close(f);
  return 1;
}

// "(" [item keyword] amount [,] names ")".
int from_block(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_KEYWORD);
  prap *item = f.current;
  // An omitted item keyword is written into the argument record as BALANCE, so whatever reads the
  // rule later finds an explicit item.
  if (item->pra_code == PRA_CODE_ABSENT) item->pra_code = pra_argkey_code(ARGKEY_BALANCE);
  // Keyword arguments are stored as PRA_CODE_ARGKEY_FIRST plus the keyword's index. The difference
  // compares with the ARGKEY_ values and also indexes argkey_list for the message.
  const int32_t k = item->pra_code - PRA_CODE_ARGKEY_FIRST;
  if (k != ARGKEY_INTEREST && k != ARGKEY_ACCRUAL && k != ARGKEY_BALANCE &&
      k != ARGKEY_PRINCIPAL && k != ARGKEY_BOND_VALUE) {
    cm_errdief(f.deal, 0, kInvalidFromBlockFmt, argkey_list[k]);
    return 1;
  }
  pra_form_read(f, K_AMOUNT);
  pra_form_list(f, K_BLOCK_OR_TRANCHE);
  pra_form_close(f);
  return 1;
}

// "(" [amount ,] "class" ... [; ...] ")".
int from_class(pra_form &f) {
  // The class mark is set before the list is opened, so the rule carries it even when its
  // arguments fail to parse.
  f.rule->pr_class = 1;
  if (!pra_form_open(f)) return 1;
  do {
    // Starting at 1 makes each segment read at least one argument. For ("A", "B"; "C") the inner
    // loop runs twice, then once more after the semicolon.
    int more = 1;
    while (more == 1) {
      more = pra_form_read(f, K_AMOUNT_CLASS);
      pra_check_root_class(f, f.current, "FROM");
    }
  } while (pra_form_maybe_segment(f));
  pra_form_close(f);
  return 1;
}

// "(" credit [, claim-bucket rule "bucket"] ")".
int from_credit(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  if (pra_form_read(f, K_CREDIT_NO_OR_NAME) == 1) pra_form_read(f, K_CLAIM_BUCKET);
  pra_form_close(f);
  return 1;
}

// "(" "hedge", "leg", ... [; "hedge", ...] ")".
int from_hedge(pra_form &f) {
  if (!pra_form_open(f)) return 1;
  do {
    // The comma result of the hedge name is handed on to the leg reader, and pra_form_take_hedge
    // must run in between, while the hedge is still the current argument.
    int more = pra_form_read(f, K_HEDGE);
    pra_form_take_hedge(f);
    if (!pra_form_hedge_legs(f, more, CMO_HLEG_DEAL_RECEIVES, kFromLegFmt)) return 1;
  } while (pra_form_maybe_segment(f));
  pra_form_close(f);
  return 1;
}

// A root class is what marks a deal with a class tree. The ACCRUAL and BOND_VALUE forms of FROM
// SUBACCOUNT are refused in such a deal.
bool deal_has_class_tree(cmop deal) { return deal->items.cmo_root_classp != nullptr; }

// The variable list of FROM SUBACCOUNT and what may end it.
void subaccount_vars(pra_form &f) {
  cmop deal = f.deal;
  // One variable is required before any ending. After each comma the next word decides: a target
  // keyword ends the list with its own arguments, otherwise another variable is read. A variable
  // without a comma also ends it.
  int more = pra_form_read(f, K_SUBACCOUNT_VAR);
  pra_check_subaccount_var(deal, f.current, kFromSubaccountText);
  while (more == 1) {
    // The word is only peeked at, so the keyword read in the chosen branch still finds it and
    // records it as an argument ahead of its target.
    const int32_t k = pra_peek_argkey_word(deal);
    if (k == ARGKEY_CLASS) {
      pra_form_read(f, K_KEYWORD);
      pra_form_read(f, K_CLASS);
      return;
    }
    if (k == ARGKEY_CREDIT_ENHANCEMENT) {
      pra_form_read(f, K_KEYWORD);
      pra_form_read(f, K_CREDIT);
      return;
    }
    if (k == ARGKEY_NOWHERE) {
      pra_form_read(f, K_KEYWORD);
      // NOWHERE takes exactly one argument, either the keyword NOLIMIT or an amount, so the next
      // word has to be seen before the kind is chosen.
      pra_form_read(f, pra_peek_argkey_word(deal) == ARGKEY_NOLIMIT ? K_KEYWORD : K_AMOUNT);
      return;
    }
    if (k == ARGKEY_CASH_ACCOUNT) {
      pra_form_read(f, K_KEYWORD);
      // The amount may stand alone. Once a comma follows it, GROUP and a group are required.
      if (pra_form_read(f, K_AMOUNT) != 1) return;
      pra_form_read(f, K_KEYWORD);
      if (!pra_has_argkey(f.current, ARGKEY_GROUP)) {
        cm_errdief(deal, 0, "%s", kSubaccountGroup);
        return;
      }
      pra_form_read(f, K_GROUP);
      return;
    }
    // A quoted name or HEDGE at this point has no target keyword before it, so it is refused here
    // rather than read as one more variable.
    if (pra_at_quote(deal) || pars_peek_len(deal, "HEDGE")) {
      pra_syntax_error(deal, kSubaccountExpecting);
      return;
    }
    more = pra_form_read(f, K_SUBACCOUNT_VAR);
    pra_check_subaccount_var(deal, f.current, kFromSubaccountText);
  }
}

int from_subaccount(pra_form &f) {
  cmop deal = f.deal;
  if (!pra_form_open(f)) return 1;
  const int32_t k = pra_peek_argkey_word(deal);
  if (k == ARGKEY_ACCRUAL) {
    if (deal_has_class_tree(deal)) {
      cm_errdief(deal, 0, "%s", kSubaccountAccrualTree);
      return 1;
    }
    pra_form_read(f, K_KEYWORD);
    const int comma = pra_form_read(f, K_AMOUNT);
    // The comma before OF is optional here: both ACCRUAL 100, OF "A" and ACCRUAL 100 OF "A" are
    // read. The names are not optional, so an amount alone is an error, unlike in from_accrual.
    if (comma == 1 || pra_peek_argkey_word(deal) == ARGKEY_OF) {
      pra_form_read(f, K_KEYWORD);
      // The test is still needed after a comma, since the branch is then entered whatever word
      // comes next.
      if (!pra_has_argkey(f.current, ARGKEY_OF)) {
        cm_errdief(deal, 0, "%s", kSubaccountAccrualOf);
        return 1;
      }
      pra_form_list(f, K_BLOCK_OR_TRANCHE);
    } else {
      cm_errdief(deal, 0, "%s", kSubaccountAccrualOf);
      return 1;
    }
  } else if (k == ARGKEY_BOND_VALUE) {
    if (deal_has_class_tree(deal)) {
      cm_errdief(deal, 0, "%s", kSubaccountBondValueTree);
      return 1;
    }
    pra_form_read(f, K_KEYWORD);
    pra_form_read(f, K_AMOUNT);
  } else {
    subaccount_vars(f);
  }
  pra_form_close(f);
  return 1;
}

} // namespace

int pra_from_form(cmop deal, payrule *block, prp *rule) {
  pra_form f{deal, block, rule};
  switch (rule->pr_subtype) {
  case FROM_ACCRUAL: return from_accrual(f);
  case FROM_SUBACCOUNT: return from_subaccount(f);
  case FROM_BLOCK: return from_block(f);
  case FROM_CLASS: return from_class(f);
  case FROM_CREDIT_ENHANCEMENT: return from_credit(f);
  case FROM_HEDGE: return from_hedge(f);
  // This subtype only gets the check on its position in the block. Returning 0 leaves the argument
  // list unread for the caller.
  case FROM_CASH_ACCOUNT: pra_check_bucket_tipped(deal, block, kFromCashAccountTipped); return 0;
  default: return 0;
  }
}

int pra_subject_form(cmop deal, payrule *block, prp *rule) {
  pra_form f{deal, block, rule};
  // Subtypes without a fixed form must leave before pra_form_open, since a return of 0 promises
  // that nothing was consumed.
  const int32_t subtype = rule->pr_subtype;
  if (subtype != SUBJECT_SUBACCOUNT && subtype != SUBJECT_PAYRULE_OK &&
      subtype != SUBJECT_PAYOUT_PCT)
    return 0;
  if (!pra_form_open(f)) return 1;
  if (subtype == SUBJECT_SUBACCOUNT) {
    int more = 1;
    while (more == 1) {
      more = pra_form_read(f, K_SUBACCOUNT_VAR);
      pra_check_subaccount_var(deal, f.current, kSubjectSubaccountText);
    }
  } else if (subtype == SUBJECT_PAYRULE_OK) {
    pra_form_list(f, K_PAYRULE_OK);
  } else {
    pra_form_read(f, K_AMOUNT);
  }
  pra_form_close(f);
  return 1;
}

namespace {

// A ledger variable followed by a required comma.
bool ledger_var_comma(pra_form &f) {
  // When the read already took the comma there is nothing left to match. Otherwise the comma is
  // demanded here, and false stops the caller before it reads on.
  if (pra_form_read(f, K_HOLDVAR) == 1) return true;
  return pars_exact_char(f.deal, ',') != 0;
}

} // namespace

int pra_action_form(cmop deal, payrule *block, prp *rule) {
  pra_form f{deal, block, rule};
  // The list is opened before the subtype is looked at, so this entry returns 1 on each path. A
  // subtype outside the cases below must have an empty list, because only the closing parenthesis
  // is then read.
  if (!pra_form_open(f)) return 1;
  switch (rule->pr_subtype) {
  case ACTION_LEDGER_SPLIT:
  case ACTION_LEDGER_COMBINE:
  case ACTION_LEDGER_RESTART: pra_form_read(f, K_CLASS); break;
  case ACTION_LEDGER_TRANSFER:
    // The full form is (FROM variable, TO variable, amount). FROM and TO are matched as plain
    // words and not read as arguments, and a missing word stops the rule before its variable is
    // read.
    if (!pars_exact(deal, "FROM") || !ledger_var_comma(f)) return 1;
    if (!pars_exact(deal, "TO") || !ledger_var_comma(f)) return 1;
    pra_form_read(f, K_AMOUNT);
    break;
  case ACTION_LEDGER_INITIALIZE: pra_form_read(f, K_HOLDVAR); break;
  default: break;
  }
  pra_form_close(f);
  return 1;
}
