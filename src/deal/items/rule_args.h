// The pay-rule argument record (`prap`) and the argument segments (`argsect`) of a payment rule:
// the text between a rule's parentheses is split at semicolons into segments, and each segment is
// a singly linked list of argument records, one per argument, in the order of the text. This
// header also holds the argument-keyword table with its codes, the record's set-up and teardown,
// the segment vector's growth and the error routine that names the rule's deal file and line.
//
// Records are allocated zero-filled through the deal's allocation context. A record owns its
// expression (`pra_expr`) and the text of a long name (`pra_longname`); `pra_objp` only refers
// (into the deal's tables, or at the record's own `pra_trname`).
#pragma once

#include <cstdint>

#include "deal/items/item_name.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// ---- Argument codes (`pra_code`) ----
constexpr int32_t PRA_CODE_EXPR = -9993;   // an expression is in pra_expr
constexpr int32_t PRA_CODE_DATE = -9992;   // a date is in pra_date
constexpr int32_t PRA_CODE_AMOUNT = -9991; // an amount is in pra_amount
constexpr int32_t PRA_CODE_EMPTY = -9990;  // an empty argument list; its value is 1e21
constexpr int32_t PRA_CODE_ABSENT = -1;    // an optional argument keyword was absent
constexpr int32_t PRA_CODE_SLIPPERY = 990; // jump types
constexpr int32_t PRA_CODE_STICKY = 991;
constexpr int32_t PRA_CODE_JUMPS_FIRST = 9100; // WHEN only: BALANCE, FACTOR, REDUCE_FACTOR,
                                               // PRINCIPAL are 9100 to 9103
constexpr int32_t PRA_CODE_ARGKEY_FIRST = 9601; // argument keyword k is 9601 + k
constexpr int32_t PRA_CODE_SYMVAR_FIRST = 9700; // symbol variable n is 9700 + n

// Numeric values of the empty argument and of NOLIMIT.
constexpr double PRA_EMPTY_VALUE = 1e21;
constexpr double PRA_NOLIMIT_VALUE = 1e20;

// At most this many argument segments a rule.
constexpr int32_t PRA_MAX_SEGMENTS = 200;

// The argument keywords in code order (NULL-terminated): entry k has the code 9601 + k.
extern const char *const argkey_list[];
// Their positions, for the code that switches on a keyword.
enum argkey_index : int32_t {
  ARGKEY_PRIOR = 0,
  ARGKEY_AT,
  ARGKEY_THEN,
  ARGKEY_INTEREST,
  ARGKEY_OF,
  ARGKEY_ACCRUAL,
  ARGKEY_BALANCE,
  ARGKEY_PRINCIPAL,
  ARGKEY_BY,
  ARGKEY_INTPMT,
  ARGKEY_PRINCPMT,
  ARGKEY_MIN,
  ARGKEY_MAX,
  ARGKEY_BOND_VALUE,
  ARGKEY_PLUS,
  ARGKEY_MINUS,
  ARGKEY_HOLD_PLUS,
  ARGKEY_HOLD_MINUS,
  ARGKEY_HOLD,
  ARGKEY_CROSSOVER,
  ARGKEY_ORIGINAL_RATIO,
  ARGKEY_PRO_RATA,
  ARGKEY_FACTOR,
  ARGKEY_PCT,
  ARGKEY_CLASS,
  ARGKEY_GROUP,
  ARGKEY_CREDIT_ENHANCEMENT,
  ARGKEY_NOWHERE,
  ARGKEY_NOLIMIT,
  ARGKEY_CASH_ACCOUNT,
  ARGKEY_SCH,
  ARGKEY_BLK_EXPR,
  ARGKEY_DRF_SCHED,
  ARGKEY_COUNT
};
// The code of argument keyword k.
constexpr int32_t pra_argkey_code(int32_t k) { return PRA_CODE_ARGKEY_FIRST + k; }

// One argument of a payment rule.
struct prap {
  prap *pra_next = nullptr; // next argument of the same segment; NULL ends the segment
  int32_t pra_code = 0;     // the argument code (above)
  double pra_amount = 0.0;  // explicit amount, code -9991
  int32_t pra_date = 0;     // explicit date (yyyymmdd), code -9992; BUY_COLLAT: reinvestment end
  void *pra_objp = nullptr; // the object the argument resolved to; refers only
  exprp pra_expr = nullptr; // parsed expression, code -9993; owned
  cmo_itemname pra_trname;  // the item name as read; a long name keeps its marker form here
  uint8_t pra_super = 0;       // first argument of a segment marked SUPER
  uint8_t pra_sched_named = 0; // pra_trname holds a schedule name
  int16_t pra_trno = 0;        // tranche the argument names; -1 none
  char *pra_longname = nullptr; // full text of a long item name; owned
  int32_t pra_lineno = 0;       // line of the rule in the deal file being read
  int32_t pra_component = 0;    // block component n of a name written as tranche#n
  double pra_dblval = 0.0;      // run time: the value or share a clause step computed for it
};

// The head of one argument segment: the first record, NULL for an empty segment.
using argsect = prap *;

// Sets pra_trno to -1 and pra_lineno to the record reader's current line number. Every parser
// that fills a record calls it first.
void cm_init_prap(cmop deal, prap *pra);

// A zero-filled record through the deal's context (not yet initialised).
prap *cm_alloc_prap(cmop deal);

// Appends a new zero-filled record to the segment whose head is `head`, after `last` (the last
// record of the segment, NULL when the segment is empty), and returns it.
prap *cm_append_prap(cmop deal, argsect &head, prap *last);

// Frees one segment's records, each with its expression and long name, and nulls the head.
void cm_free_argsect(cmop deal, argsect &head);

// Grows the segment vector `segs` of `nsegs` slots by one empty slot (the first call makes the
// vector). A count above PRA_MAX_SEGMENTS raises "Too many argument segments"; when that error
// comes back nothing is added and -1 is returned. Else the index of the new slot.
int32_t cm_add_argsect(cmop deal, argsect *&segs, int32_t &nsegs);

struct prp;
// Frees segment i of the rule's segments (each record with its expression and long name); a
// segment index outside 0 to the rule's count - 1 raises "Bad arg sect# %d " and frees nothing.
void free_prap_list(cmop deal, prp *rule, int32_t i);

// Frees every segment of the vector and the vector itself; nulls it and zeroes the count.
void cm_free_argsects(cmop deal, argsect *&segs, int32_t &nsegs);

// The name an argument prints: the long text for a long name, else pra_trname.
const char *cm_prap_name(const prap *pra);

// Raises a fatal error whose message is `message` followed by ", %s.CDI line# %d" with the
// deal's name and the record's line number. Returns when the error is taken by a trap.
int cm_prap_errdie(cmop deal, const prap *pra, const char *message);
