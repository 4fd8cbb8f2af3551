// The mechanics that the fixed argument forms of FROM, SUBJECT, ACTION and PAY rules share: the
// opening "(" with the rule's first segment, appending a record and reading one typed argument
// into it, a ';' that opens a new segment, the closing ")", and the graded checks made after
// class, cash-account and subaccount arguments.
#pragma once

#include <cstdint>

#include "deal/items/hedges.h"
#include "deal/items/payrules.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

// The state of one form: the rule, its block, and the previous and current (last appended)
// records of the segment being built.
struct pra_form {
  pra_form(cmop d, payrule *b, prp *r) : deal(d), block(b), rule(r) {}
  cmop deal;
  payrule *block;
  prp *rule;
  int32_t seg = 0;
  prap *previous = nullptr;
  prap *current = nullptr;
  prap scratch; // stands in for a record that could not be made
};

// Reads "(" and makes sure the rule has its first segment (count 1). False when an error came
// back.
bool pra_form_open(pra_form &f);
// Reads ")" exactly.
bool pra_form_close(pra_form &f);
// Appends a record to the current segment and reads an argument of `kind` into it: the typed
// reader's result (1 when a comma followed), or 0 when the record could not be made.
int pra_form_read(pra_form &f, int32_t kind);
// Reads arguments of `kind` while a comma follows each.
void pra_form_list(pra_form &f, int32_t kind);
// When a ';' follows (consumed), opens a new segment and returns true.
bool pra_form_maybe_segment(pra_form &f);
// Opens a new segment: the rule's count grows (above 200: "Too many argument segments"), and
// the deal's per-segment work vectors with it. False when an error came back.
bool pra_form_new_segment(pra_form &f);

// Makes the hedge of the record just read the deal's current hedge (whose legs the next
// arguments name) and, when the rule belongs to the deal's section for non-payment months,
// appends its number to that section's hedges. Returns the hedge (NULL when none was read).
hedge *pra_form_take_hedge(pra_form &f);

// Reads the legs of the current hedge while a comma followed (`more` is the result of the
// argument before them). Each leg must have the direction, and is marked as named in a rule;
// else `fmt` is raised with the hedge's and the leg's names. False after an error.
bool pra_form_hedge_legs(pra_form &f, int more, int32_t direction, const char *fmt);

// The graded checks.
// Root-class check (EXTENDED) after a class argument, with the rule word "FROM" or "PAY".
void pra_check_root_class(pra_form &f, const prap *arg, const char *word);
// Bucket-tipped check (EXTENDED) of a CASH_ACCOUNT rule; `message` is the rule's text.
void pra_check_bucket_tipped(cmop deal, payrule *block, const char *message);
// PIK-mix check (MODERATE) after a class argument of a CLASS-form PAY INTSHORT rule.
void pra_check_pik_mix(cmop deal, const prap *arg);
// Subaccount-variable check (MODERATE) after a subaccount variable; `rule_text` is
// "from: SUBACCOUNT" or "subject to: SUBACCOUNT".
void pra_check_subaccount_var(cmop deal, const prap *arg, const char *rule_text);
