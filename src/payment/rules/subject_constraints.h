// The SUBJECT part of a payment rule: after its FROM and CALCULATE parts, each clause limits the
// rule's total (`cmo_from_amt`: a ceiling, an original proportion, subaccounts) or sets up what
// its pay actions read (per-section proportions, the payout fraction of PAYOUT_PCT, the rule
// keyword of NON_MONTHLY). Per-section amounts and ratios go to the rule state's two segment
// work vectors (`seg_work1` amounts, `seg_work2` ratios).
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_ILLEGAL_SUBJECT[];   // "Illegal CMO_SUBJECT"
extern const char CMO_MSG_PROPORTION_DATE[];   // "Not allow date in subj to: PROPORTION"

// Result of cmo_subject: run the PAY part, or skip the rule.
// (End of the section, 1, is a result the interpreter accepts from other SUBJECT steps.)
enum : int32_t { CMO_SUBJECT_PAY = 0, CMO_SUBJECT_END = 1, CMO_SUBJECT_SKIP = 2 };

// Applies the rule's SUBJECT clauses in order; `strict` is false for a SUPER rule (or while a
// collar search runs), which applies them even with nothing available.
int32_t cmo_subject(cmop deal, const payrule *rule, bool strict);

// The clauses, each on the running rule's state.
void subj_ceiling(cmop deal, const prp *clause);
void original_proportion(cmop deal, const prp *clause);
// 1 to skip the rule (nothing to share while strict), else 0.
int32_t assign_proportion(cmop deal, const prp *clause, bool strict);
void subj_subaccount(cmop deal, const prp *clause);
void subj_payout_pct(cmop deal, const prp *clause);
