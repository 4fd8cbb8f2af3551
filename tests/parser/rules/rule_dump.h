// The canonical dump of parsed payment-rule sections that the tests compare with texts written
// by hand. One line per block, then one line per record (two blanks in), list by list in the
// order WHEN, calculations, FROM, SUBJECT, PAY; a record with argument segments ends in " /n"
// for its n segments, or, in the full dump, is followed by a line "    [i]" per segment and the
// segment's arguments (the argument dump, six blanks in).
//
//   BLOCK [SECTION=name] [GROUP=n] [LABEL="text"] [FROM="t"] [TO="t"] [WHAT="t"] [AS="t"]
//         [GOTO=target] [HOLD] [IGNORE_SCHED] [AFTER_IGNORE_SCHED] [WRITEDOWN] [NOTIONAL]
//   WHEN [NOT] subtype [OR]
//   CALC var=n [INDEXED=n,...] = formula | CALC D | CALC ALLOC kind
//   PRINT width.decimals[%] formula | SET formula | ACTION subtype
//   FROM subtype [CLASS] [CREDIT]
//   SUBJECT [modifier] subtype
//   PAY [HOLD=n[,n...]] [CLASS] paywhat [modifier] [GROUP=n] paytype [LOSS_ORDER=n] [CREDIT]
#pragma once

#include <sstream>
#include <string>

#include "deal/items/payrules.h"
#include "parser/rules/rule_arg_dump.h"
#include "parser/rules/rule_records.h"

inline std::string dump_text_field(const char *name, const char *text) {
  return text ? std::string(" ") + name + "=\"" + text + "\"" : "";
}

inline std::string dump_modifier(const prp *r) {
  return r->pr_kind ? std::string(" ") + rulekey_list[r->pr_kind - CMO_PRK_NOT] : "";
}

inline std::string dump_block_line(const payrule *b) {
  std::ostringstream o;
  o << "BLOCK";
  if (b->pb_section) o << " SECTION=" << b->pb_section;
  if (b->pb_groupno) o << " GROUP=" << b->pb_groupno;
  if (const prlabel *l = b->pb_label)
    o << dump_text_field("LABEL", l->lb_text) << dump_text_field("FROM", l->lb_from)
      << dump_text_field("TO", l->lb_to) << dump_text_field("WHAT", l->lb_what)
      << dump_text_field("AS", l->lb_as);
  if (b->pb_goto) o << " GOTO=" << b->pb_goto;
  if (b->pb_hold) o << " HOLD";
  if (b->pb_ignore_sched) o << " IGNORE_SCHED";
  if (b->pb_after_ignore_sched) o << " AFTER_IGNORE_SCHED";
  if (b->pb_writedown_pay) o << " WRITEDOWN";
  if (b->pb_notional_pay) o << " NOTIONAL";
  return o.str() + "\n";
}

inline std::string dump_calcvars(const prp *r) {
  std::string out;
  for (const prcalcvar *c = r->pr_calcvar; c; c = c->next)
    out += (out.empty() ? "" : ",") + std::to_string(c->cv_var) + (c->cv_index ? "[]" : "");
  return out;
}

inline std::string dump_calc_record(const prp *r) {
  std::ostringstream o;
  const char *expr = r->pr_expr ? r->pr_expr : "";
  switch (r->pr_marker) {
  case 'V':
    o << "CALC var=" << r->pr_var;
    if (r->pr_calcvar) o << " INDEXED=" << dump_calcvars(r);
    o << " = " << expr;
    break;
  case 'D': o << "CALC D"; break;
  case '>':
    o << "PRINT " << int{r->pr_print_width} << "." << r->pr_print_decimals
      << (r->pr_print_pct ? "%" : "") << " " << expr;
    break;
  case 'S': o << "SET " << expr; break;
  case '!': o << "ACTION " << action_list[r->pr_subtype]; break;
  default: o << "CALC ALLOC " << (r->pr_marker ? std::string(1, r->pr_marker) : "?"); break;
  }
  return o.str();
}

inline std::string dump_pay_record(const prp *r) {
  std::ostringstream o;
  o << "PAY";
  if (r->pr_var) o << " HOLD=" << (r->pr_calcvar ? dump_calcvars(r) : std::to_string(r->pr_var));
  if (r->pr_class) o << " CLASS";
  o << " " << paywhat_list[r->pr_paywhat] << dump_modifier(r);
  if (r->pr_kind == CMO_PRK_GROUP) o << " GROUP=" << r->pr_groupno;
  o << " " << pay_list[r->pr_subtype];
  if (r->pr_loss_order) o << " LOSS_ORDER=" << int{r->pr_loss_order};
  if (r->pr_credit) o << " CREDIT";
  return o.str();
}

inline std::string dump_segments(const prp *r) {
  std::string out;
  for (int32_t i = 0; i < r->pr_nsegs; ++i) {
    out += "    [" + std::to_string(i) + "]\n";
    std::istringstream lines(dump_prap_list(r->pr_segs[i]));
    for (std::string line; std::getline(lines, line);) out += "      " + line + "\n";
  }
  return out;
}

inline std::string dump_record(const char *list, const prp *r, bool full) {
  std::string line;
  const std::string what = list;
  if (what == "WHEN")
    line = std::string("WHEN") + dump_modifier(r) + " " + when_list[r->pr_subtype] +
           (r->pr_or_next ? " OR" : "");
  else if (what == "CALC") line = dump_calc_record(r);
  else if (what == "FROM")
    line = std::string("FROM ") + from_list[r->pr_subtype] + (r->pr_class ? " CLASS" : "") +
           (r->pr_credit ? " CREDIT" : "");
  else if (what == "SUBJECT")
    line = std::string("SUBJECT") + dump_modifier(r) + " " + subject_list[r->pr_subtype];
  else line = dump_pay_record(r);
  if (full) return "  " + line + "\n" + dump_segments(r);
  return "  " + line + (r->pr_nsegs ? " /" + std::to_string(r->pr_nsegs) : "") + "\n";
}

inline std::string dump_block(const payrule *b, bool full) {
  std::string out = dump_block_line(b);
  const struct {
    const char *name;
    const prp *first;
  } lists[] = {{"WHEN", b->pb_when}, {"CALC", b->pb_calc}, {"FROM", b->pb_from},
               {"SUBJECT", b->pb_subject}, {"PAY", b->pb_pay}};
  for (const auto &l : lists)
    for (const prp *r = l.first; r; r = r->pr_next) out += dump_record(l.name, r, full);
  return out;
}

// Every block of the holder, in order: the short dump, and the full dump with the arguments.
inline std::string dump_paysect(const paysect *holder, bool full = false) {
  std::string out;
  for (const payrule *b = holder ? holder->ps_blocks : nullptr; b; b = b->pb_next)
    out += dump_block(b, full);
  return out;
}
inline std::string dump_paysect_args(const paysect *holder) { return dump_paysect(holder, true); }
