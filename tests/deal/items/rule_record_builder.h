// Payment-rule records built by hand, as the rule parser leaves them: one record of a statement
// type's keyword code with its argument segments, each a chain of arguments. The records live in
// the builder (deques keep their addresses) and own nothing of the deal's.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "deal/items/payrules.h"

struct RuleRecordBuilder {
  // One argument: a code, with a date for -9992 or an expression text for -9993.
  struct Arg {
    int32_t code;
    int32_t date = 0;
    const char *text = nullptr;
    Arg(int32_t c, int32_t d = 0, const char *t = nullptr) : code(c), date(d), text(t) {}
  };
  using Segments = std::vector<std::vector<Arg>>;

  std::deque<prap> args;
  std::deque<std::vector<argsect>> segs;
  std::deque<prp> records;
  std::deque<payrule> rule_blocks;
  std::deque<std::string> texts;

  prp *record(int32_t code, const Segments &segments, int32_t lineno = 30) {
    prp &r = records.emplace_back();
    r.pr_subtype = static_cast<uint8_t>(code);
    r.pr_lineno = lineno;
    auto &v = segs.emplace_back();
    for (const auto &seg : segments) {
      argsect head = nullptr;
      prap **tail = &head;
      for (const Arg &a : seg) {
        prap &p = args.emplace_back();
        p.pra_code = a.code;
        p.pra_date = a.date;
        p.pra_lineno = lineno;
        if (a.text) p.pra_expr = texts.emplace_back(a.text).data();
        *tail = &p;
        tail = &p.pra_next;
      }
      v.push_back(head);
    }
    r.pr_segs = v.data();
    r.pr_nsegs = static_cast<int32_t>(v.size());
    return &r;
  }
  payrule *rule_block() { return &rule_blocks.emplace_back(); }
};
