// Mutated payment-rule sections: a section that uses most rule forms, cut short, with one
// character dropped at every position, and with its records in random orders, must parse or end
// in a message, never crash, hang or leak (run under the sanitizers, these tests are where an
// unchecked edge shows); also with a trap that takes every fatal error, so that the code after
// each error routine runs on. Every seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parser/rules/rules_fixture.h"
#include "support/random_pick.h"
#include "support/taking_trap.h"

namespace {

const std::vector<std::string> kRecords = {
    "---- START",
    "WHEN: IS_THERE(\"A\") AND NOT IS_THERE(\"B\") OR IS_TRUE (V1 > 2)",
    "FROM: SPREAD(\"A\")",
    "CALCULATE: V1 = V2 + 1",
    "SUBJECT TO: PRINCPMT ENFORCE PROPORTION(1; 2.5)",
    "PAY: (V2, V3) INTEREST EXCESS SEQUENTIAL(\"A\", HOLD V4; \"B\")",
    "GOTO IGNORE_SCHED NEXT",
    "---- SECTION: \"late\"",
    "PRINT: %9.4 V1",
    "SET: V5 := V1 * 2",
    "PAY: CONSTANT_RATIO(\"A\" OVER \"B\")",
    "PAY: CURRENT CONSTANT_RATIO(\"A\")",
    "---- START_GROUP_RULES: 1",
    "LABEL: ACTION(FROM \"x\", TO \"y\")",
    "---- END_GROUP_RULES: 1",
    "SUBJECT TO: ENFORCE NON_MONTHLY()",
    "ALLOCATE: LOSS PRO_RATA(\"B\")",
};

std::string join(const std::vector<std::string> &records) {
  std::string text;
  for (const std::string &r : records) text += r + "\n";
  return text;
}

// Parses at a level, with or without the trap; the parse must end, and an error must say why.
void parse_survives(const std::string &text, int32_t level, bool trap) {
  RuleDeal d(level);
  d.add_group(1);
  if (trap) {
    TakingTrap taking(&d.deal, true);
    d.rules(text);
    return;
  }
  if (d.rules(text) != 0) {
    EXPECT_FALSE(d.msg().empty()) << text;
  }
}

TEST(MalformedRules, TheWholeSectionParses) {
  RuleDeal d;
  d.add_group(1);
  EXPECT_EQ(d.rules(join(kRecords)), 0) << d.msg();
}

TEST(MalformedRules, CutShortAndDroppedCharacters) {
  const std::string text = join(kRecords);
  for (size_t i = 0; i < text.size(); ++i) {
    std::string dropped = text;
    dropped.erase(i, 1);
    for (bool trap : {false, true}) {
      parse_survives(text.substr(0, i), CMO_ERRCHK_MODERATE, trap);
      parse_survives(dropped, trap ? CMO_ERRCHK_LIGHT : CMO_ERRCHK_FATAL, trap);
    }
  }
}

TEST(MalformedRules, RecordsInRandomOrder) {
  std::mt19937 gen(20261227);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> records;
    for (size_t n = pick(gen, 12) + 1; n > 0; --n) records.push_back(pick_of(gen, kRecords));
    const std::string text = join(records);
    parse_survives(text, round % 2 ? CMO_ERRCHK_MODERATE : CMO_ERRCHK_FATAL, round % 3 == 0);
  }
}

} // namespace
