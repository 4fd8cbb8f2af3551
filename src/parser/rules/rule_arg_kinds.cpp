// The typed argument reader of payment rules (`cm_pars_one_rule_arg`): one argument of a given
// kind (a hedge, a leg, a keyword, a free name, a tranche, a block, an amount, a class, a credit
// enhancement, a group, a hold variable, a schedule, ...), the building block of the fixed
// argument forms. Each kind has its own reader below; the table at the end dispatches on the kind.
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/credits.h"
#include "deal/items/deal_items.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/rule_arg_parsers.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_arg_values.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/symvar_names.h"
#include "parser/validation/pra_tranche_expansion.h"

// The payrule-ok keywords of SUBJECT PAYRULE_OK (code = position).
const char *const payrule_ok_list[] = {
    "BUCKET_TIPPING", // 0
    nullptr,
};

// The claim-bucket rule keywords of a credit enhancement's claim argument (code = position).
const char *const cm_cred_claim_bucket_ruletype_list[] = {
    "NEWCLAIM",       // 0
    "DEFERCLAIM_OLD", // 1
    "DEFERCLAIM_INT", // 2
    nullptr,
};

namespace {

constexpr const char *kBadArgtype = "CM_PARS_ONE_RULE_ARG: bad argtype";
constexpr const char *kHedgeQuote = "HEDGE name must start with quote";
constexpr const char *kHedgeUnknown = "\"%s\" is not a HEDGE name";
constexpr const char *kLegQuote = "HEDGE leg name must have quote";
constexpr const char *kLegUnknown = "\"%s\" is not a leg of HEDGE \"%s\"";
constexpr const char *kNameQuote = "Name must start with quote.";
constexpr const char *kNameQuoteHold = "Name must start with quote. Perhaps missing 'HOLD' keyword";
constexpr const char *kTrancheQuote = "TRANCHE name must start with quote";
constexpr const char *kTrancheUnknown = "Bad tranche name in pay rule argument: \"%s\" ";
constexpr const char *kBlockQuote = "BLOCK name must start with quote";
constexpr const char *kBlockOrTrancheQuote = "BLOCK name must start with quote.";
constexpr const char *kBlockQuoteHold =
    "Expecting a \"BLOCK\" name. Perhaps a preceding 'HOLD' keyword was intended?";
constexpr const char *kClassQuote = "CLASS name must start with quote";
constexpr const char *kClassUnknown = "Bad class name in pay rule argument: \"%s\" ";
constexpr const char *kCreditQuote = "CREDIT ENHANCEMENT name must start with quote";
constexpr const char *kCreditUnknown = "Bad credit enhancement name in pay rule argument: \"%s\" ";
constexpr const char *kBadArgkey = "Bad ARGKEY in pay rule argument: \"%s\" ";
constexpr const char *kBadCreditNo = "Bad credit_enhancement #";
constexpr const char *kBucketQuote = "CLAIM BUCKET name must start with quote";
constexpr const char *kBucketUnknown = "Unknown CLAIM BUCKET name \"%s\" in payrule";
constexpr const char *kExpenseQuote = "EXPENSE name must start with quote";
constexpr const char *kExpenseUnknown = "EXPENSE \"%s\" not defined yet";
constexpr const char *kExpenseNotRules =
    "EXPENSE \"%s\" not defined as PAY_BY RULES, but has payrule";

// Labels of the item-name reader's own messages.
constexpr const char *kLabelHedge = "Hedge";
constexpr const char *kLabelLeg = "HedgeLeg";
constexpr const char *kLabelFree = "PayruleArg";
constexpr const char *kLabelTranche = "Tranche";
constexpr const char *kLabelBlock = "Block";
constexpr const char *kLabelClass = "Class";
constexpr const char *kLabelCredit = "Credit";
constexpr const char *kLabelBucket = "Credit claim bucket";
constexpr const char *kLabelExpense = "Expense";
constexpr const char *kLabelSchedule = "Schedule";

constexpr const char *kBalanceTo = "BALANCE_TO";

// The reading state of one call: the segment's previous and current records.
struct arg_state {
  // The pair is held as pointers to the caller's pointers: a reader that adds records moves them,
  // and the caller goes on from the new last record. Readers must therefore fetch pra() again
  // after advance().
  cmop deal;
  prap **previous;
  prap **current;
  prap *pra() const { return *current; }
};

// The optional comma after an argument: 1 when consumed.
int comma(cmop deal) { return pars_maybe_char(deal, ','); }

// A name that must be quoted: the syntax error when no quote stands at the cursor, else read.
bool read_quoted(cmop deal, prap *pra, const char *quote_msg, const char *label) {
  if (!pra_at_quote(deal)) {
    pra_syntax_error(deal, quote_msg);
    return false;
  }
  pra_read_name(deal, pra, label);
  return true;
}

// 1 when a symbol variable's name stands at the cursor; nothing is consumed.
bool symvar_at_cursor(cmop deal) {
  // The lookup is only a probe for choosing an error text, so the cursor is put back whether or
  // not a name was found.
  char *const start = deal->rec_cursor;
  const int32_t slot = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 0, 0, 0);
  deal->rec_cursor = start;
  return slot >= 0;
}

int kind_hedge(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kHedgeQuote, kLabelHedge)) return 0;
  hedgep h = cm_hedge_namep(s.deal, cm_prap_name(pra));
  if (!h) {
    cm_errdief(s.deal, 0, kHedgeUnknown, cm_prap_name(pra));
    return 0;
  }
  pra->pra_objp = h;
  pra->pra_code = h->hg_number;
  pra->pra_trno = -1;
  return comma(s.deal);
}

// Needs the current hedge, which pra_form_take_hedge sets after the hedge argument. Without one,
// the name is reported as unknown with an empty hedge name.
int kind_leg(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kLegQuote, kLabelLeg)) return 0;
  hedgep h = s.deal->items.records.cur_hedge;
  hleg *leg = h ? cm_hedge_leg_namep(s.deal, h, cm_prap_name(pra)) : nullptr;
  if (!leg) {
    cm_errdief(s.deal, 0, kLegUnknown, cm_prap_name(pra), h && h->hg_name ? h->hg_name : "");
    return 0;
  }
  pra->pra_objp = leg;
  pra->pra_code = leg->hl_number;
  pra->pra_trno = -1;
  return comma(s.deal);
}

int kind_keyword(const arg_state &s) {
  const int32_t k = pra_argkey_word(s.deal);
  // The keyword is optional. When it is absent the record is still kept, marked PRA_CODE_ABSENT,
  // and the 1 sends the caller on to the next argument although no comma was consumed.
  if (k < 0) {
    s.pra()->pra_code = PRA_CODE_ABSENT;
    return 1;
  }
  s.pra()->pra_code = pra_argkey_code(k);
  return comma(s.deal);
}

// The free quoted name of kind 4, without the comma.
bool read_free_name(cmop deal, prap *pra) {
  if (!pra_at_quote(deal)) {
    // An unquoted variable name at this place suggests a forgotten HOLD, so the message mentions
    // it.
    pra_syntax_error(deal, symvar_at_cursor(deal) ? kNameQuoteHold : kNameQuote);
    return false;
  }
  pra_read_name(deal, pra, kLabelFree);
  // Here pra_objp holds the characters of the name, not a looked-up item; whoever reads it must
  // know the kind of the argument. Kind 17 replaces it once the name is resolved.
  pra->pra_objp = pra->pra_trname.text;
  pra->pra_trno = -1;
  return true;
}

int kind_free_name(const arg_state &s) {
  return read_free_name(s.deal, s.pra()) ? comma(s.deal) : 0;
}

int kind_tranche(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kTrancheQuote, kLabelTranche)) return 0;
  trp t = get_tranche_trp_choice(s.deal, cm_prap_name(pra));
  if (!t) {
    cm_errdief(s.deal, 0, kTrancheUnknown, cm_prap_name(pra));
    return 0;
  }
  // A tranche puts its number in both fields, whereas hedge, leg, block and expense arguments set
  // pra_trno to -1 so that their codes are not taken for tranche numbers.
  pra->pra_code = t->t_trno;
  pra->pra_trno = t->t_trno;
  pra->pra_objp = t;
  return comma(s.deal);
}

// Resolves the record's name as a block name (a one-block tranche, or tranche#n); quiet gives 0
// instead of the name errors. Sets pra_code and pra_objp; 1 when a block resulted.
bool resolve_block_name(cmop deal, prap *pra, bool quiet) {
  // The lookup takes a writable buffer, so it gets a copy and the name in the record stays as it
  // was read for later lookups and messages.
  std::string name = cm_prap_name(pra);
  const int32_t n = trblkname_trno_blockno(deal, name.data(), quiet ? -1 : 1);
  if (n < 1) return false;
  blkp b = pra_block(deal, n);
  if (!b) return false;
  // The fields are written only after both lookups succeed. A quiet failure thus leaves the record
  // untouched for the tranche attempt of kind 8.
  pra->pra_code = n;
  pra->pra_objp = b;
  pra->pra_trno = -1;
  return true;
}

int kind_block(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kBlockQuote, kLabelBlock)) return 0;
  return resolve_block_name(s.deal, pra, false) ? comma(s.deal) : 0;
}

int kind_amount(const arg_state &s) {
  return pra_read_amount(s.deal, s.pra()) ? comma(s.deal) : 0;
}

// Kind 8: a block, or a tranche expanded into its blocks.
int kind_block_or_tranche(const arg_state &s) {
  cmop deal = s.deal;
  prap *pra = s.pra();
  if (!pra_at_quote(deal)) {
    pra_syntax_error(deal, symvar_at_cursor(deal) ? kBlockQuoteHold : kBlockOrTrancheQuote);
    return 0;
  }
  pra_read_name(deal, pra, kLabelBlock);
  // A '#' means that one block of a tranche was named, so there is no tranche to fall back on and
  // the first attempt may raise its error. A plain name is tried quietly, since it may still be a
  // tranche with several blocks.
  const bool component = std::strchr(cm_prap_name(pra), '#') != nullptr;
  if (resolve_block_name(deal, pra, !component)) return comma(deal);
  if (component) return 0;
  trp t = get_tranche_trp_choice(deal, cm_prap_name(pra));
  if (!t) {
    resolve_block_name(deal, pra, false); // raises the block-name error
    return 0;
  }
  // The tranche number is set on the first record before the expansion, which continues from that
  // record.
  pra->pra_trno = t->t_trno;
  prap *last = pra;
  const int32_t records = expand_pra_trname_go(deal, &last, t, nullptr, 0, 1, 0);
  // For a tranche that expands into three records, last is the third one and the walk from pra
  // stops at the second; these become current and previous. With one record the pair is already
  // right.
  if (records > 1) {
    prap *before = pra;
    while (before->pra_next != last) before = before->pra_next;
    *s.previous = before;
    *s.current = last;
  }
  // An expansion that yields no record ends the argument with 0, and a comma behind it is left
  // unread.
  return records > 0 ? comma(deal) : 0;
}

int kind_class(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kClassQuote, kLabelClass)) return 0;
  classp k = get_class_classp_choice(s.deal, cm_prap_name(pra));
  if (!k) {
    cm_errdief(s.deal, 0, kClassUnknown, cm_prap_name(pra));
    return 0;
  }
  pra->pra_code = k->class_no;
  pra->pra_objp = k;
  return comma(s.deal);
}

int kind_credit(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kCreditQuote, kLabelCredit)) return 0;
  credp c = get_credit_credp_choice(s.deal, cm_prap_name(pra));
  if (!c) {
    cm_errdief(s.deal, 0, kCreditUnknown, cm_prap_name(pra));
    return 0;
  }
  // claim_credit takes the 1 off again: the enhancement with cr_number 0 gets code 1 and is found
  // at credits[0].
  pra->pra_code = c->cr_number + 1; // counted from 1
  pra->pra_objp = c;
  return comma(s.deal);
}

int kind_group(const arg_state &s) {
  s.pra()->pra_code = cm_pars_group(s.deal);
  return comma(s.deal);
}

// With BALANCE_TO the record describes two blocks: pra_code keeps the number of the first, while
// pra_objp is changed to the second. Without it both fields refer to the same block.
int kind_block_balance_to(const arg_state &s) {
  prap *pra = s.pra();
  if (!read_quoted(s.deal, pra, kBlockQuote, kLabelBlock)) return 0;
  if (!resolve_block_name(s.deal, pra, false)) return 0;
  if (pra_maybe_word(s.deal, kBalanceTo)) {
    // A temporary record lets the second name go through the same readers without adding a record
    // to the segment; only its block pointer is kept.
    prap target;
    cm_init_prap(s.deal, &target);
    const bool ok = read_quoted(s.deal, &target, kBlockQuote, kLabelBlock) &&
                    resolve_block_name(s.deal, &target, false);
    // Released before ok is tested, so that the long name is given back on the error path too.
    cmo_release(s.deal, target.pra_longname);
    if (!ok) return 0;
    pra->pra_objp = target.pra_objp;
  }
  return comma(s.deal);
}

// Kind 13 without its comma: a hold variable, created when a declared variable is new.
bool read_hold_var(cmop deal, prap *pra) {
  // Unlike the probe in symvar_at_cursor, this consumes the name and uses the defining mode. The
  // slot is stored as an offset from PRA_CODE_SYMVAR_FIRST, so slot 5 becomes that constant plus
  // 5.
  const int32_t slot = cm_pars_varname2(deal, 1, CMO_VARNAME_DEFINE, 1, 0, 0);
  if (slot < 0) return false;
  pra->pra_code = PRA_CODE_SYMVAR_FIRST + slot;
  // The hold rule gives the variable its value, so the slot is marked as assigned in the same
  // step.
  pra_mark_assigned(deal, slot);
  return true;
}

int kind_hold_var(const arg_state &s) { return read_hold_var(s.deal, s.pra()) ? comma(s.deal) : 0; }

// Appends a fresh record after the current one and moves the pair on.
prap *advance(const arg_state &s) {
  // The new record is spliced in, taking over whatever followed the current one. When allocation
  // fails, neither the chain nor the pair has changed.
  prap *cur = s.pra();
  prap *next = cm_alloc_prap(s.deal);
  if (!next) return nullptr;
  next->pra_next = cur->pra_next;
  cur->pra_next = next;
  *s.previous = cur;
  *s.current = next;
  // Runs after linking, so the chain depends on cm_init_prap leaving pra_next alone; the
  // dispatcher relies on the same when it initialises a record that is already in a segment.
  cm_init_prap(s.deal, next);
  return next;
}

int kind_class(const arg_state &s);

// The amount is optional: a quote at the cursor gives one class record, while an amount, which
// must be followed by a comma, gives an amount record and then a class record. In both cases
// current ends on the class, which is where the class checks look.
int kind_amount_class(const arg_state &s) {
  if (!pra_at_quote(s.deal)) {
    if (!pra_read_amount(s.deal, s.pra())) return 0;
    if (!pars_exact_char(s.deal, ',')) return 0;
    if (!advance(s)) return 0;
  }
  return kind_class(s);
}

int kind_payrule_ok(const arg_state &s) {
  const int32_t code = pars_ith_name_from_list2(s.deal, payrule_ok_list, 0, 1, 2, -1);
  if (code < 0) return 0;
  // The code is the position in payrule_ok_list, so BUCKET_TIPPING must stay at 0 to agree with
  // kBucketTipping in rule_arg_forms.cpp.
  s.pra()->pra_code = code;
  return comma(s.deal);
}

int kind_credit_no_or_name(const arg_state &s) {
  if (pra_at_quote(s.deal)) return kind_credit(s);
  // The number is stored unchecked and no pointer is set. It counts from 1 like the code of a
  // named enhancement, and claim_credit tests its range when a claim bucket follows.
  s.pra()->pra_code = pars_longint(s.deal);
  return comma(s.deal);
}

int kind_tranche_or_block(const arg_state &s) {
  cmop deal = s.deal;
  prap *pra = s.pra();
  if (!read_free_name(deal, pra)) return 0;
  trp t = get_tranche_trp_choice(deal, cm_prap_name(pra));
  // A tranche of two or more blocks stays whole in a single record, where kind 8 would expand it.
  // A tranche with one block goes on to the block lookup, so its code becomes a block number and
  // pra_trno stays -1.
  if (t && t->t_nblocks >= 2) {
    pra->pra_code = t->t_trno;
    pra->pra_trno = t->t_trno;
    pra->pra_objp = t;
  } else if (!resolve_block_name(deal, pra, false)) {
    return 0;
  }
  return comma(deal);
}

int kind_schedule(const arg_state &s);

int kind_hold_or_tranche(const arg_state &s) {
  char *const start = s.deal->rec_cursor;
  const int32_t k = pra_argkey_word(s.deal);
  if (k < 0) return kind_tranche_or_block(s);
  if (k != ARGKEY_HOLD_PLUS && k != ARGKEY_HOLD_MINUS && k != ARGKEY_HOLD) {
    // Goes back to the start of the keyword, so that the error is raised with the cursor on the
    // word it names.
    s.deal->rec_cursor = start;
    cm_errdief(s.deal, 0, kBadArgkey, argkey_list[k]);
    return 0;
  }
  s.pra()->pra_code = pra_argkey_code(k);
  if (!advance(s)) return 0;
  // Goes through the dispatcher so that the added record is initialised and read as a hold
  // variable. Its result is dropped: the 1 returned below asks for another argument whether or not
  // a comma followed the variable.
  cm_pars_one_rule_arg(s.deal, s.previous, s.current, PRA_KIND_HOLDVAR);
  return 1;
}

int kind_concurrent(const arg_state &s) {
  // Only peeks, because each branch decides for itself whether to consume the keyword and what to
  // store. Without a keyword the cursor must still stand at the block or tranche name.
  const int32_t k = pra_peek_argkey_word(s.deal);
  if (k == ARGKEY_HOLD_PLUS || k == ARGKEY_HOLD_MINUS || k == ARGKEY_HOLD) {
    pra_argkey_word(s.deal);
    s.pra()->pra_code = pra_argkey_code(k);
    // Here a comma may stand between the hold keyword and its variable; kind 18 accepts none.
    comma(s.deal);
    if (!advance(s)) return 0;
    cm_pars_one_rule_arg(s.deal, s.previous, s.current, PRA_KIND_HOLDVAR);
    // The ';' is looked at but not consumed, so that the form can still find it and open the next
    // segment. Anything else means that more arguments of this segment follow.
    return pars_peek_char(s.deal, ';') ? 0 : 1;
  }
  if (k == ARGKEY_ORIGINAL_RATIO || k == ARGKEY_PRO_RATA) {
    pra_argkey_word(s.deal);
    s.pra()->pra_code = pra_argkey_code(k);
    comma(s.deal);
    // These keywords only say how the names after them share, so the list has to go on even when
    // no comma was written.
    return 1;
  }
  if (k == ARGKEY_SCH) {
    pra_argkey_word(s.deal);
    // The schedule reader takes its own optional comma; its result is replaced by 1 so that the
    // list goes on.
    kind_schedule(s);
    return 1;
  }
  if (k >= 0) pra_argkey_word(s.deal); // any other keyword is passed over
  return kind_block_or_tranche(s);
}

int kind_subaccount_var(const arg_state &s) {
  const int32_t slot = cm_pars_varname2(s.deal, 1, CMO_VARNAME_REFERENCE, 1, 0, 0);
  if (slot < 0) return 0;
  s.pra()->pra_code = PRA_CODE_SYMVAR_FIRST + slot;
  return comma(s.deal);
}

// The credit enhancement that the claim-bucket argument after `previous` belongs to.
credp claim_credit(cmop deal, const prap *previous) {
  // An enhancement given by name left its pointer in the record; one given by number left only its
  // code. The cast is unchecked, so the record before a claim bucket must come from kind 10 or 16.
  if (previous && previous->pra_objp) return static_cast<credp>(previous->pra_objp);
  const int32_t n = previous ? previous->pra_code : 0;
  // With three enhancements the numbers 1 to 3 pass and 3 selects credits[2]. A missing previous
  // record counts as 0 and is reported here.
  if (n < 1 || n > deal->items.n_credits || !deal->items.credits) {
    cm_errdieno(deal, kBadCreditNo, n);
    return nullptr;
  }
  return deal->items.credits[n - 1];
}

// The previous record supplies the enhancement, so the two arguments must be neighbours in one
// segment. The text is a rule keyword followed directly by a quoted bucket name: NEWCLAIM and a
// name give code 0 and that bucket in pra_objp.
int kind_claim_bucket(const arg_state &s) {
  cmop deal = s.deal;
  prap *pra = s.pra();
  credp c = claim_credit(deal, *s.previous);
  if (!c) return 0;
  const int32_t rule =
      pars_ith_name_from_list2(deal, cm_cred_claim_bucket_ruletype_list, 0, 1, 2, -1);
  if (rule < 0) return 0;
  pra->pra_code = rule;
  if (!read_quoted(deal, pra, kBucketQuote, kLabelBucket)) return 0;
  const char *name = cm_prap_name(pra);
  // Buckets are looked up within this enhancement only, which is why it has to be resolved before
  // the name is read.
  if (cbtp b = cm_get_cred_cbtp(deal, c, name, 0)) {
    pra->pra_objp = b;
    return comma(deal);
  }
  cm_errdief(deal, 0, kBucketUnknown, name);
  return 0;
}

int kind_expense(const arg_state &s) {
  cmop deal = s.deal;
  prap *pra = s.pra();
  if (!read_quoted(deal, pra, kExpenseQuote, kLabelExpense)) return 0;
  const char *name = cm_prap_name(pra);
  // Walks the deal's expense list and takes the first exact, case-sensitive match. An expense must
  // therefore be in the list before a rule names it.
  expp e = deal->items.cmo_expenses;
  while (e && std::strcmp(cm_longname(&e->exp_name), name) != 0) e = e->exp_next;
  if (!e) {
    cm_errdief(deal, 0, kExpenseUnknown, name);
    return 0;
  }
  // Only an expense paid by rules may be named in one; the test comes before any field is set, so
  // a refused expense leaves no pointer in the record.
  if (e->exp_pay_by != CMO_EXP_PAY_RULES) {
    cm_errdief(deal, 0, kExpenseNotRules, name);
    return 0;
  }
  pra->pra_objp = e;
  pra->pra_code = e->exp_no;
  pra->pra_trno = -1;
  return comma(deal);
}

int kind_schedule(const arg_state &s) {
  pra_read_schedule(s.deal, s.pra());
  return comma(s.deal);
}

using kind_reader = int (*)(const arg_state &);

// The readers by kind; entry k reads kind k.
constexpr kind_reader kKindReaders[] = {
    nullptr,
    kind_hedge,             // 1
    kind_leg,               // 2
    kind_keyword,           // 3
    kind_free_name,         // 4
    kind_tranche,           // 5
    kind_block,             // 6
    kind_amount,            // 7
    kind_block_or_tranche,  // 8
    kind_class,             // 9
    kind_credit,            // 10
    kind_group,             // 11
    kind_block_balance_to,  // 12
    kind_hold_var,          // 13
    kind_amount_class,      // 14
    kind_payrule_ok,        // 15
    kind_credit_no_or_name, // 16
    kind_tranche_or_block,  // 17
    kind_hold_or_tranche,   // 18
    kind_subaccount_var,    // 19
    kind_claim_bucket,      // 20
    kind_expense,           // 21
    kind_concurrent,        // 22
    kind_schedule,          // 23
};
// Must equal the index of the table's last entry: a new kind needs both a new entry and a higher
// limit here, or the dispatcher rejects it.
constexpr int32_t kLastKind = 23;

} // namespace

// A result of 0 covers both a last argument without a comma and a failed one, so callers that must
// tell them apart look at the record, as pra_form_hedge_legs does with pra_objp. Kind 0 is
// rejected here, which keeps the table's null entry from being called.
int cm_pars_one_rule_arg(cmop deal, prap **previous, prap **current, int32_t kind) {
  if (kind < 1 || kind > kLastKind) {
    cm_errdie(deal, 0, nullptr, kBadArgtype, "", "");
    return 0;
  }
  // Readers set only the fields that their kind uses, so the record is initialised first; *current
  // must already point at a record.
  cm_init_prap(deal, *current);
  return kKindReaders[kind](arg_state{deal, previous, current});
}
