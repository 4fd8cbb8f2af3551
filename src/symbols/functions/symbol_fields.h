// The deal's own part of its expression name lists, carried by the deal record as its member
// `syms`: the per-symbol "used" marks that the formula front end sets while it parses at
// error-check level 12 and above, and the two tails of the pool-symbol exclusion list that the
// loan-formula checks read. The name lists themselves are the same for every deal and live with
// the evaluator callbacks (symbols/functions/deal_callbacks.h); cm_init_cmosymbl fills this record.
#pragma once

#include <cstdint>
#include <vector>

struct cmo;
struct cmo_coll_slots;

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

  // ---- The collateral symbols (symbols/collateral/) ----
  // Switches of the deal that the LOAN/POOL/ASSET and COLL values read.
  uint8_t script_eval = 0;      // a deal script is being evaluated (read on the top deal)
  uint8_t sell_collat_eval = 0; // the expression of a SELL_COLLAT pay action is being evaluated
  uint8_t contributed_cf = 0;   // some loan is SHORT, FOR_REF_ONLY or has a CURRENCY swap rate
  uint8_t multi_currency = 0;   // the deal's collateral is in several currencies
  uint8_t settings_mode = 0;    // the caller's processing mode is 1 or 2
  uint8_t orig_notional = 0;    // the original notional balances are being computed at parse
  double near_zero_tol = 0.0;   // above 0: amounts below it read 0 (a tolerance-scoped evaluation)
  int32_t coll_age = 0;         // the deal's collateral age in months
  int32_t collat_accum_var = 0; // the COLLAT variable being accumulated; 0 none
  // Set while COLL values are read or recorded.
  uint8_t coll_cf_used = 0;     // some COLL item read a collateral cash-flow value
  uint8_t uses_new_def_amt = 0; // usage bytes of COLL items (the word is items.coll_need_flags)
  uint8_t uses_forb_new_def_amt = 0;
  uint8_t uses_default_accum = 0;
  uint8_t uses_liquidate_accum = 0;
  uint8_t uses_coll_bal = 0;
  uint8_t pnote_cf_updated = 0; // the PNOTE groups' cash flows are up to date this period
  // The deal-level amounts of the current period that COLL reads on group 0.
  double princ_due_curpaid = 0.0;
  double princ_due_unpaid = 0.0;
  double asset_reinv = 0.0;
  // A payment-to-payment worker copy: the deal record it works for, whose groups COLL reads.
  cmo *pmt2pmt_owner = nullptr;
  // The group queries COLL calls; NULL: the built-in table (symbols/collateral/coll_slots.h).
  const cmo_coll_slots *coll_slots = nullptr;
};
