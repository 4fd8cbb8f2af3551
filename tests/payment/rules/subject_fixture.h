// A rule deal (tranche A: blocks 1 and 2, B: block 3) whose first rule's SUBJECT part the tests
// apply with 1000 to pay.
#pragma once

#include <string>

#include "parser/rules/rules_fixture.h"
#include "payment/rules/subject_constraints.h"

struct SubjectRuleDeal : RuleDeal {
  int parsed = 0;
  // Parses the SUBJECT lines before a PAY action and gives the rule 1000 to pay.
  void parse(const std::string &subject) {
    parsed = rules(subject + "\nPAY: SEQUENTIAL(\"A\")");
    deal.rec_file_kind = CMO_PARSED;
    run().cmo_from_amt = 1000;
  }
  cmo_rule_run &run() { return deal.items.rules.run; }
  // The SUBJECT result, or -1 when an error stopped it.
  int subject(bool strict = true) {
    int32_t r = -1;
    if (land([&] { r = cmo_subject(&deal, block(0), strict); }) != 0) return -1;
    return r;
  }
};
