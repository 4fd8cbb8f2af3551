// The readers of payment-rule arguments: the general argument reader that the rule-record parser
// calls once per argument, the typed argument reader (one argument of a given kind) and the entry
// to the fixed argument forms of FROM, SUBJECT, ACTION and PAY rules, which read a rule's whole
// parenthesised argument list.
#pragma once

#include <cstdint>

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

struct payrule; // a rule block
struct prp;     // a payment-rule record

// Keyword tables of the argument readers (NULL-terminated, code = position): comparison words
// and symbols, jump types, WHEN jump items, the payrule-ok keywords of SUBJECT PAYRULE_OK and
// the claim-bucket rule keywords of a credit enhancement's claim argument.
extern const char *const bool_list[];
extern const char *const bool2_list[];
extern const char *const jumpt_list[];
extern const char *const jumps_list[];
extern const char *const payrule_ok_list[];
extern const char *const cm_cred_claim_bucket_ruletype_list[];

// Results of pars_rule_arg.
constexpr int PRA_ARG_DONE = 0;  // the argument is complete; go on only if a comma follows
constexpr int PRA_ARG_MORE = -1; // another argument must follow (an optional comma is consumed)
constexpr int PRA_ARG_HOLDVAR = 13; // the next argument is a HOLD keyword's variable: pass 13

// Argument kinds of pars_rule_arg.
constexpr int32_t PRA_KIND_GENERAL = -1;
constexpr int32_t PRA_KIND_HOLDVAR = 13;

// Reads one argument at the cursor into `pra` (initialised here). `rule_type` is the rule's code
// in the record-start keyword table (WHEN 2, CALCULATE 3, FROM 4, SUBJECT 5, PAY 6, GOTO 7,
// ACTION 14, ...); `arg_kind` is PRA_KIND_GENERAL or PRA_KIND_HOLDVAR, any other value is fatal.
int pars_rule_arg(cmop deal, payrule *block, prp *rule, prap *pra, int32_t rule_type,
                  int32_t arg_kind);

// Reads one argument of kind 1 to 23 into *current (initialised here). `previous` and `current`
// are the previous and current records of the segment being built; some kinds append records and
// move them on. Returns 1 when a comma was consumed (or the kind says the list goes on), else 0.
int cm_pars_one_rule_arg(cmop deal, prap **previous, prap **current, int32_t kind);

// Reads the whole parenthesised argument list of a rule that has a fixed argument form and
// returns 1; returns 0, consuming nothing, when the rule's type and subtype have none.
int cm_pars_explicit_rule_args(cmop deal, payrule *block, prp *rule, int32_t rule_type);
