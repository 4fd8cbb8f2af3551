// The deal's own part of its expression name lists, carried by the deal record as its member
// `syms`: the per-symbol "used" marks that the formula front end sets while it parses at
// error-check level 12 and above, and the two tails of the pool-symbol exclusion list that the
// loan-formula checks read. The name lists themselves are the same for every deal and live with
// the evaluator callbacks (symbols/functions/deal_callbacks.h); cm_init_cmosymbl fills this record.
#pragma once

#include <cstdint>
#include <vector>

struct cmo_symbol_fields {
  // One mark per symbol number and one spare entry; empty until the set-up has run.
  std::vector<uint8_t> sym_used;
  // The exclusion list from "CURPMT" on and from "PREPAYPENALTY" on; NULL until the set-up.
  const char *const *poolsym_expr_curpmt_err_list = nullptr;
  const char *const *poolsym_expr_short_err_list = nullptr;
  // What the last formula check found (a symbol, function or variable name), or NULL
  // (symbols/functions/expr_checks.cpp).
  const char *check_found_name = nullptr;
  // The pool-attribute names that the loan-formula check (class 3) counts as a find; set by its
  // caller for the one check and cleared after it.
  const char *const *check_pool_symnames = nullptr;
};
