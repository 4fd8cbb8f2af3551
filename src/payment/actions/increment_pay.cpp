// DECREMENT and INCREMENT (see increment_pay.h).
#include "payment/actions/increment_pay.h"

#include <cmath>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/actions/section_args.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "util/error_record.h"

const char CMO_MSG_INCDEC_KEYWORD[] = "Keyword not BY, INTPMT, or PRINCPMT";
const char CMO_MSG_INCDEC_BELOW_ZERO[] =
    "Attempt to decrement balance %f of %s %s by %f in payrule at line %d";

namespace {

constexpr double kNoChange = 0.0005; // a smaller balance change is none
constexpr double kTolerance = 1.0;   // how far below 0 a decrement may take a balance
constexpr double kClosingTolerance = 1000.0; // the same for closing-schedule case 12
constexpr int32_t kClosingCase = 12;

int32_t key_of(const prap *a) { return a ? a->pra_code - PRA_CODE_ARGKEY_FIRST : -1; }

// What the rule adjusts: the field its first argument names, and the argument of the target.
struct incdec_target {
  int32_t field = ARGKEY_BALANCE; // INTEREST, BALANCE, PRINCIPAL or BOND_VALUE
  const prap *target = nullptr;   // the block or class; NULL for BOND_VALUE
  const prap *amount_key = nullptr;
};

incdec_target read_target(const prap *first) {
  incdec_target t;
  const int32_t k = key_of(first);
  if (k == ARGKEY_INTEREST || k == ARGKEY_BALANCE || k == ARGKEY_PRINCIPAL) {
    t.field = k;
    t.target = first->pra_next;
  } else if (k == ARGKEY_BOND_VALUE) {
    t.field = k;
    t.amount_key = first->pra_next;
    return t;
  } else {
    t.target = first;
  }
  t.amount_key = t.target ? t.target->pra_next : nullptr;
  return t;
}

// The amount after the amount keyword: BY's value, or the sum of the listed blocks' interest
// (INTPMT) or principal (PRINCPMT) of the period. False after the keyword error.
bool read_amount(cmop deal, const prap *key, const prap *first, double &amount) {
  amount = 0.0;
  const int32_t k = key_of(key);
  if (k == ARGKEY_BY) {
    amount = cm_arg_dblval(deal, key->pra_next);
    return true;
  }
  if (k != ARGKEY_INTPMT && k != ARGKEY_PRINCPMT) {
    cm_prap_errdie(deal, key ? key : first, CMO_MSG_INCDEC_KEYWORD);
    return false;
  }
  return cm_for_each_section_block(deal, key->pra_next, [&](const prap *, blkp b) {
    amount += k == ARGKEY_INTPMT ? b->blk_int_paid : b->blk_prin_paid;
    return true;
  });
}

// The adjusted field of a block or class target, with what the balance check reports of it.
struct adjusted_field {
  double *value = nullptr;
  const char *kind = "";
  std::string name;
};

adjusted_field field_of(cmop deal, const prp *clause, const incdec_target &t) {
  adjusted_field f;
  if (t.field == ARGKEY_BOND_VALUE) {
    f.value = &deal->items.rules.run.cmo_bv;
    return f;
  }
  if (!t.target) return f;
  if (clause->pr_class) {
    classp c = cmo_classno_p(deal, t.target->pra_code);
    if (!c) return f;
    f.kind = "CLASS";
    f.name = cm_longname(&c->class_name);
    f.value = t.field == ARGKEY_INTEREST    ? &c->class_pay.class_int_recv
              : t.field == ARGKEY_PRINCIPAL ? &c->class_pay.class_prin_recv
                                            : &c->class_curbal;
    return f;
  }
  blkp b = pra_block(deal, t.target->pra_code);
  if (!b) return f;
  f.kind = "BLOCK";
  f.name = dbgname_from_blockno(deal, b->blk_no);
  f.value = t.field == ARGKEY_INTEREST    ? &b->blk_int_paid
            : t.field == ARGKEY_PRINCIPAL ? &b->blk_prin_paid
                                          : &b->blk_curbal;
  return f;
}

// A balance change: a decrement past minus the tolerance takes the balance to 0, reported when
// the check level asks for it.
double balance_change(cmop deal, const prp *clause, const adjusted_field &f, double amount) {
  const double tolerance =
      deal->closing_sched_case == kClosingCase ? kClosingTolerance : kTolerance;
  const double balance = *f.value;
  if (balance + amount >= -tolerance) return amount;
  const int32_t grade = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
  cm_graded_errdief(deal, grade, CMO_MSG_INCDEC_BELOW_ZERO, balance, f.kind, f.name.c_str(),
                    amount, static_cast<int>(clause->pr_lineno));
  return -balance;
}

} // namespace

void increment_pay(cmop deal, const prp *clause, int32_t increment) {
  cm_note_wtr_source(deal, clause);
  const prap *first = cm_clause_section(clause, 0);
  if (!first) return;
  const incdec_target t = read_target(first);
  double amount = 0.0;
  if (!read_amount(deal, t.amount_key, first, amount)) return;
  if (!increment) amount = -amount;
  const adjusted_field f = field_of(deal, clause, t);
  if (!f.value) return;
  const bool balance = t.field == ARGKEY_BALANCE;
  if (balance) {
    if (std::fabs(amount) < kNoChange) return;
    amount = balance_change(deal, clause, f, amount);
  }
  *f.value += amount;
  cm_record_pay_amount(deal, clause, amount);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "      Adjusted by $%.0f, now at $%.0f\n", amount, *f.value);
}
