// The rule-section interpreter: one pass over the deal's rule list for a section (NULL: the
// default section). Each rule of the section runs its WHEN test, FROM sources, CALCULATE
// entries, SUBJECT constraints and PAY actions, then follows its GOTO: a later or earlier label,
// RETURN to the rule after the last label GOTO, or END_OF_RULES. The period's main section starts
// the rule state; the default section ends it.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_GOTO_RETURN[];     // "GOTO RETURN not gone to!"
extern const char CMO_MSG_GOTO_NOT_FOUND[];  // "GOTO %s  label not found"
extern const char CMO_MSG_GOTO_LOOP[];       // "GOTO %s  taken %d times in one rule section: ..."
extern const char CMO_MSG_BAD_SUBJECT_RET[]; // "PAY_BLOCK_PRINC: bad SUBJECT return (%d)"

// The most GOTOs one section run follows: far above any waterfall's need, so that only a
// backward GOTO that nothing ends can reach it.
constexpr int32_t CMO_MAX_SECTION_GOTOS = 100000;

// Runs the rules of `section` from `rules`; `init` marks the period's main section.
void pay_block_princ(cmop deal, int init, const char *section, payrule *rules);

// The rule to run after `rule`'s GOTO, or NULL to end the section. `segment` (the position of
// the rule run, from 1) and `return_segment` (where RETURN goes; -1 none) are the caller's.
payrule *cmo_goto(cmop deal, payrule *rules, const payrule *rule, int32_t &segment,
                  int32_t &return_segment);

// The period start of the rule state.
void init_payrules(cmop deal);
