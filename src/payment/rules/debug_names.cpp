// Debug names and rule display (see debug_names.h).
#include "payment/rules/debug_names.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "deal/items/rule_args.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/thread_strings.h"
#include "parser/front/expr_eval.h"
#include "parser/rules/rule_arg_parsers.h"
#include "parser/rules/rule_records.h"

namespace {

// Values from these bounds on are string codes of the expression language.
constexpr double kStringCodeLow = 4.496e-23;
constexpr double kStringCodeHigh = 4.49699999e-23;
constexpr int32_t kPayXdrfAddlx = 24;

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// A blank and the text.
std::string spaced(const std::string &s) {
  std::string out(1, ' ');
  out += s;
  return out;
}

// `fmt` must hold exactly one conversion, for a double; text beyond 127 characters is cut.
std::string format_value(const char *fmt, double v) {
  char text[128];
  std::snprintf(text, sizeof text, fmt, v);
  return text;
}

bool is_keyword(const char *const *names, int32_t type, const char *word) {
  // The table is recognised by its address, not its contents, so callers must pass when_list
  // itself. Testing that first also keeps `type`, which may belong to another table, from indexing
  // when_list.
  return names == when_list && std::strcmp(when_list[type], word) == 0;
}

// An argument written without a name: operators, keywords, variables, numbers and expressions.
std::string unnamed_arg(cmop deal, const prp *clause, const char *const *names, const prap *a,
                        int32_t position) {
  const int32_t c = a->pra_code;
  const int32_t type = clause->pr_subtype;
  const bool first_op = is_keyword(names, type, "DATE") || is_keyword(names, type, "JUMP");
  // The operator stands first in DATE and JUMP clauses but second in INDEX, after what is
  // compared. Elsewhere a code from 0 to 5 is not an operator and goes on to the tests below.
  const bool op = (position == 0 && first_op) || (position == 1 && is_keyword(names, type, "INDEX"));
  if (op && c >= 0 && c <= 5) return spaced(bool_list[c]);
  if (c >= PRA_CODE_ARGKEY_FIRST && c < PRA_CODE_SYMVAR_FIRST)
    return spaced(argkey_list[c - PRA_CODE_ARGKEY_FIRST]);
  // Variable codes are the variable's number plus PRA_CODE_SYMVAR_FIRST. The upper bound follows
  // the present size of the symbol table, and a code past it falls through to the switch.
  if (c >= PRA_CODE_SYMVAR_FIRST && c < PRA_CODE_SYMVAR_FIRST + deal->symtab.n_symvars)
    return spaced(cm_show_varname(deal, c - PRA_CODE_SYMVAR_FIRST));
  switch (c) {
  case PRA_CODE_EXPR:
    if (names == pay_list && type == CMO_PAY_SELL_COLLAT)
      return spaced(a->pra_expr ? a->pra_expr : ""); // the handle is the formula's text
    // The expression is evaluated at the time of display, so the line shows its current value and
    // not its text.
    return " expr => " + format_value(" %f", a->pra_expr ? cm_eval_expr(deal, a->pra_expr) : 0.0);
  case PRA_CODE_DATE: return spaced(std::to_string(a->pra_date));
  case PRA_CODE_AMOUNT:
    return a->pra_amount == PRA_NOLIMIT_VALUE ? " NOLIMIT" : format_value(" %f", a->pra_amount);
  case PRA_CODE_EMPTY: return "";
  default: return spaced(std::to_string(c));
  }
}

// A named argument: a block of a tranche by the tranche's name (its further blocks are then not
// shown again), a schedule with SCH, else its own name.
std::string named_arg(cmop deal, const prp *clause, const char *const *names, const prap *a,
                      int32_t &skip) {
  const bool credit = names == pay_list && clause->pr_subtype == CMO_PAY_CREDIT_ENHANCEMENT;
  std::string name = a->pra_longname ? a->pra_longname : cm_longname(&a->pra_trname);
  // Credit enhancement arguments of a PAY clause are kept out of the tranche lookup and show their
  // own name.
  if (a->pra_trno >= 0 && a->pra_component < 1 && !credit) {
    if (const trp t = cmo_trancheno_p(deal, a->pra_trno)) {
      name = cm_longname(&t->t_name);
      // For a tranche of 3 blocks this is 2: section_text then passes over the next two arguments,
      // which must be the tranche's remaining blocks.
      skip = t->t_nblocks - 1;
    }
  }
  return spaced((a->pra_sched_named ? "SCH" : "") + quoted(name));
}

std::string section_text(cmop deal, const prp *clause, const char *const *names,
                         const prap *first) {
  std::string out;
  int32_t skip = 0, position = 0;
  for (const prap *a = first; a; a = a->pra_next, ++position) {
    if (a->pra_super) out += " SUPER";
    if (skip > 0) {
      --skip;
    } else {
      const bool named = a->pra_trname.text[0] || a->pra_longname;
      out += named ? named_arg(deal, clause, names, a, skip)
                   : unnamed_arg(deal, clause, names, a, position);
    }
    // The comma waits until the skipped blocks are passed. For a 3-block tranche A followed by B,
    // skip is 2, 1 and 0 after the first three arguments, so the comma comes after the third and
    // the text reads "A", "B".
    if (a->pra_next && skip == 0) out += ",";
  }
  return out;
}

} // namespace

std::string dbgname_from_blkp(cmop deal, const block *b) {
  // An IRR's block is matched by address, so `b` must point into the IRR record; a copy would not
  // match and would go on to the lookup by number.
  if (b->blk_no == 0)
    for (const cmo_irr *r = deal->items.irrs; r; r = r->irr_next)
      if (&r->irr_blk == b) return cm_longname(&r->irr_name);
  return dbgname_from_blockno(deal, b->blk_no);
}

std::string dbgname_from_schedno(cmop deal, int32_t number) {
  if (number < 1 || number > deal->items.n_schedules) {
    cm_sched_errdieno(deal, number);
    return "";
  }
  const schedp s = cmo_schedno_p(deal, number);
  if (!s) return "";
  if (!s->s_name.text[0]) return "Sched# " + std::to_string(number);
  return "SCH" + quoted(cm_longname(&s->s_name));
}

std::string dbgname_from_exprval(cmop deal, exprp expr, double value, const char *format) {
  const char *text = nullptr;
  // With an expression the range of string codes is not tested, since the expression itself
  // decides. When neither way yields a string, the value is printed as a number.
  if (expr) text = parseval_num2qword(expr, value);
  else if (value >= kStringCodeLow && value <= kStringCodeHigh)
    text = cm_thread_val2str(deal, value);
  if (text) return text;
  return format_value(format ? format : "%f", value);
}

std::string cm_payrule_text(cmop deal, const prp *clause, const char *const *names,
                            const char *label) {
  const bool pay = names == pay_list;
  if (pay && clause && clause->pr_subtype == kPayXdrfAddlx) return "";
  char head[256];
  // Under the debugger's line-number option the clause's place: its macro and include
  // positions when it has them, else its line.
  if (!deal->hdr.predefined.dbg_lines)
    std::snprintf(head, sizeof head, "  %s : ", label);
  else if (!clause)
    std::snprintf(head, sizeof head, " (%4d) %s : ", 0, label);
  else if (clause->pr_where)
    std::snprintf(head, sizeof head, " (%.200s) %s : ", clause->pr_where, label);
  else if (clause->pr_lineno >= 0)
    std::snprintf(head, sizeof head, " (%4d) %s : ", clause->pr_lineno, label);
  else
    std::snprintf(head, sizeof head, " %s : ", label);
  std::string out = head;
  // A missing clause still gives a complete line, made of the head and a line break.
  if (!clause) return out + "\n";
  if (clause->pr_class) {
    out += "CLASS ";
    if (clause->pr_loss_order == 1) out += "LOSS ";
  }
  if (pay && clause->pr_paywhat != 0) out += std::string(paywhat_list[clause->pr_paywhat]) + " ";
  // rulekey_list starts at CMO_PRK_NOT, so the kind is shifted down to index it; kinds outside
  // this range add no word.
  if (clause->pr_kind >= CMO_PRK_NOT && clause->pr_kind <= CMO_PRK_INCLUDING_PAIDDOWN)
    out += std::string(rulekey_list[clause->pr_kind - CMO_PRK_NOT]) + " ";
  out += std::string(names[clause->pr_subtype]) + " (";
  // Subtype numbers have a meaning only within their own table, so each is tested together with
  // the table it belongs to.
  const bool over = (names == subject_list && clause->pr_subtype == CMO_SUBJ_ORIGINAL_PROPORTION) ||
                    (pay && clause->pr_subtype == CMO_PAY_CONSTANT_RATIO);
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    out += section_text(deal, clause, names, clause->pr_segs[i]);
    // The separator goes between sections only: two sections A and B of an original-proportion
    // clause read ( "A" OVER "B" ), and of other clauses ( "A" ; "B" ).
    if (i + 1 < clause->pr_nsegs) out += over ? " OVER" : " ;";
  }
  out += " )";
  // Only the word OR is added; the alternative clause is not followed here and needs a call of its
  // own.
  if (clause->pr_or_next) out += " OR ";
  return out + "\n";
}
