// The canonical text of a segment's argument records, for the tests of the rule parsers: one
// line per record, the code in words where it names a kind (a keyword, a variable, a typed
// value), then the fields the record's readers set.
#pragma once

#include <cstdio>
#include <string>

#include "deal/items/rule_args.h"

// One record: "<code>" then " name=<text>" (long text for a long name), " trno=<n>",
// " amount=<x>", " date=<d>", " expr", " sched", " obj" (when pra_objp is set), " comp=<n>".
// Codes: "kw:<KEYWORD>", "var:<n>", "amount", "date", "expr", "empty", "absent", else the number.
inline std::string dump_prap(const prap *a) {
  std::string out;
  const int32_t c = a->pra_code;
  const int32_t key = c - PRA_CODE_ARGKEY_FIRST;
  if (key >= 0 && key < ARGKEY_COUNT)
    out = std::string("kw:") + argkey_list[key];
  else if (c >= PRA_CODE_SYMVAR_FIRST)
    out = "var:" + std::to_string(c - PRA_CODE_SYMVAR_FIRST);
  else if (c == PRA_CODE_AMOUNT)
    out = "amount";
  else if (c == PRA_CODE_DATE)
    out = "date";
  else if (c == PRA_CODE_EXPR)
    out = "expr";
  else if (c == PRA_CODE_EMPTY)
    out = "empty";
  else if (c == PRA_CODE_ABSENT)
    out = "absent";
  else
    out = std::to_string(c);
  const char *name = cm_prap_name(a);
  if (name[0]) out += std::string(" name=") + name;
  if (a->pra_trno >= 0) out += " trno=" + std::to_string(a->pra_trno);
  if (c == PRA_CODE_AMOUNT) {
    char buf[40];
    std::snprintf(buf, sizeof buf, " amount=%.10g", a->pra_amount);
    out += buf;
  }
  if (a->pra_date) out += " date=" + std::to_string(a->pra_date);
  if (a->pra_sched_named) out += " sched";
  if (a->pra_objp) out += " obj";
  if (a->pra_component) out += " comp=" + std::to_string(a->pra_component);
  return out;
}

// The records of one segment, one line each.
inline std::string dump_prap_list(const prap *first) {
  std::string out;
  for (const prap *a = first; a; a = a->pra_next) out += dump_prap(a) + "\n";
  return out;
}

// Every segment of a rule, each introduced by "seg <i>:" on its own line.
inline std::string dump_argsects(const argsect *segs, int32_t nsegs) {
  std::string out;
  for (int32_t i = 0; segs && i < nsegs; ++i)
    out += "seg " + std::to_string(i) + ":\n" + dump_prap_list(segs[i]);
  return out;
}
