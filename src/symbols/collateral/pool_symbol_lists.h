// The pool values that a pool or loan formula may be barred from reading: the loan-formula checks
// refuse them inside a loan's own rate and reset formulas. The deal keeps two tails of the list
// (from "CURPMT" on and from "PREPAYPENALTY" on) for the checks that bar fewer names.
#pragma once

// NULL-terminated, in this order: rates and margins first, then payments, balances and losses.
extern const char *const cmo_poolsym_expr_full_err_list[];

// The tail of the list that begins at `first`, or NULL when the name is not in it.
const char *const *cmo_poolsym_err_tail(const char *first);
