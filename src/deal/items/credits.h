// The deal's credit enhancements: reserve funds, letters of credit and financial guaranties
// (`credp`), the claim buckets of a financial guaranty (`cbtp`), the coded values the records
// hold (item sources, item-list kinds, coverage kinds and the keyword tables behind them) and the
// deal fields that go with them: the credit vector and its two per-enhancement vectors of run
// amounts, the count of claim buckets and the coverage flags of the whole deal.
//
// Records are zero-filled and drawn from the deal's allocation context; a record owns its texts,
// lists, expressions, rate records, pseudo block and claim buckets, which `cm_free_credits`
// releases with it. The credit enhancement section fills the records; the pseudo-tranche builder
// gives each its shadow block; the run time keeps its working state in the run-time fields.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/deal_items.h"
#include "deal/items/item_name.h"
#include "deal/items/pay_whats.h"
#include "deal/items/rate_owner.h"
#include "expr/parseval.h"

struct cmo;
struct currency_rec;
struct wtrap;

// Sources of funding, excess and FOR lists above the block numbers: the keyword's position in
// `cred_source_list` plus 9890.
enum : int32_t {
  CMO_CRED_COLLAT = 9890,
  CMO_CRED_EXTERNAL = 9891,
  CMO_CRED_CASH = 9892,
  CMO_CRED_RULES = 9893,
};
// Kinds of an enhancement (cr_kind); 'c' while DEFINE has only declared its name.
enum : int8_t {
  CMO_CRED_RESERVE_FUND = 0,
  CMO_CRED_LETTER_OF_CREDIT = 1,
  CMO_CRED_FINANCIAL_GUARANTY = 2,
  CMO_CRED_DECLARED = 'c',
};
// Item-list kinds: the positions of `cmo_onlist`.
enum : uint8_t {
  CMO_ON_NONE = 0,
  CMO_ON_COLLAT = 1,
  CMO_ON_BLOCK = 2,
  CMO_ON_CLASS = 3,
  CMO_ON_TRANCHE = 4,
};
// Coverage words: the positions of `cred_covers_list`.
enum : int32_t {
  CMO_COVERS_LOSSES = 0,
  CMO_COVERS_SHORTFALLS = 1,
  CMO_COVERS_ROUNDING = 2,
  CMO_COVERS_MATURITY_BAL = 3,
  CMO_COVERS_MATURITY_WRITEDOWNS = 4,
  CMO_COVERS_COLLECTION = 5,
  CMO_COVERS_RULES = 6,
  CMO_COVERS_MATURITY_INT = 7,
};
// Loss kinds: the positions of `loss_name_list`.
enum : int32_t {
  CMO_CRED_LOSS_DELINQ = 0,
  CMO_CRED_LOSS_HAZARD = 1,
  CMO_CRED_LOSS_BANKRP = 2,
  CMO_CRED_LOSS_FRAUD = 3,
  CMO_N_CRED_LOSS_KINDS = 4,
};
// Account types of COLLECTION coverage: the positions of `miscvar_account_types`.
enum : int32_t {
  CMO_ACCOUNT_TOTAL = 0,
  CMO_ACCOUNT_INTEREST = 1,
  CMO_ACCOUNT_PRINCIPAL = 2,
  CMO_N_ACCOUNT_TYPES = 3,
};
// Entries of the pay-what table and the two the funding uses.
constexpr int32_t CMO_N_PAYWHAT = 29;
constexpr int32_t CMO_PAYWHAT_PRINCIPAL = 0;
constexpr int32_t CMO_PAYWHAT_INTEREST = 2;
// The maturity coverage bits (cr_covers_maturity) and the code a covered block receives.
constexpr uint8_t CMO_COVERS_MATURITY_BAL_BIT = 1;
constexpr uint8_t CMO_COVERS_MATURITY_WRITEDOWNS_BIT = 2;
constexpr int32_t CMO_MATURITY_COVERED = 9999;
// A claim-bucket amount not given by the latest update file.
constexpr double CMO_CBT_NOT_GIVEN = 1e-20;

// NULL-terminated keyword tables; the index is the code. The shortfall table is the block
// keywords' `shortfall_name_list` (parser/tranches/block_keywords.h).
extern const char *const cmo_onlist[];             // "??", COLLAT, BLOCK, CLASS, TRANCHE
extern const char *const loss_name_list[];         // DELINQ, HAZARD, BANKRP, FRAUD
extern const char *const cred_covers_list[];       // LOSSES ... MATURITY_INT (8)
extern const char *const miscvar_account_types[];  // TOTAL, INTEREST, PRINCIPAL
extern const char *const cred_subtype_list[];      // unknown, AGENCY_WRAP ... PRINCIPAL_FACILITY
extern const char *const cred_source_list[];       // COLLAT, EXTERNAL, CASH, RULES

// One claim bucket of a financial guaranty.
struct cmo_claim_bucket {
  // Run time.
  double cbt_deferred = 0.0;     // accumulated deferred claim
  double cbt_deferred_int = 0.0; // accumulated interest on deferred claims
  double cbt_new_claim = 0.0;    // claim added in the current period
  double cbt_period_int = 0.0;   // interest accrued in the current period
  double cbt_period_work[2] = {};
  double cbt_paid_old = 0.0;     // deferred claims paid by DEFERCLAIM_OLD rules
  double cbt_paid_int = 0.0;     // interest on deferred claims paid by DEFERCLAIM_INT rules
  int32_t cbt_int_live = 0;      // 0: a DEFERCLAIM_INT payment is reported as not live
  // Parsed.
  cmo_claim_bucket *cbt_next = nullptr; // next bucket of the same enhancement
  char *cbt_name = nullptr;             // as written between double quotes; owned
  int32_t cbt_number = 0;               // 1 for the first bucket, then the previous + 1
  int32_t cbt_payas_withdraw = 0;       // DEFERCLAIM_INT_PAYAS_WITHDRAW
  cmo_intrate_owner cbt_rate;           // AT: the rate on deferred claims
  blkp *cbt_for_blocks = nullptr;       // FOR blocks in order (owned vector, capacity from 4)
  int32_t cbt_n_for_blocks = 0;
  double cbt_accum_deferclaim = CMO_CBT_NOT_GIVEN;     // ACCUM_DEFERCLAIM of the latest update
  double cbt_accum_deferclaim_int = CMO_CBT_NOT_GIVEN; // ACCUM_DEFERCLAIM_INT of the latest
};
using cbtp = cmo_claim_bucket *;

// One credit enhancement (`credp`, declared with the deal's item fields in
// deal/items/deal_items.h). Number-or-expression values are a double and an expression handle:
// a plain number leaves the handle NULL.
struct cmo_credit {
  int32_t cr_number = 0;  // position in the deal's credit vector, from 0 in order of creation
  char *cr_by = nullptr;  // BY: provider; owned
  cmo_itemname cr_name;   // long names in the long-name form
  char *cr_full_name = nullptr;   // FULL_NAME; owned
  char *cr_description = nullptr; // DESCRIPTION; owned
  uint8_t cr_no_build_tranche = 0;
  currency_rec *cr_currency = nullptr; // CURRENCY: the environment's record, not owned
  int8_t cr_kind = 0;     // CMO_CRED_* kind
  uint8_t cr_subtype = 0; // position in cred_subtype_list; 0 unknown
  int32_t cr_n_on = 0;    // ON items: kinds (CMO_ON_*) and numbers (owned vectors)
  uint8_t *cr_on_types = nullptr;
  int32_t *cr_on_numbers = nullptr;
  int32_t cr_full_coverage_terminated = 0; // yyyymmdd; 0 not given
  uint8_t cr_fund_from_what[CMO_N_PAYWHAT] = {}; // by pay-what: amounts of the funding block used
  int32_t cr_fund_from = 0; // a block number or a CMO_CRED_* source
  int32_t cr_excess_to = 0; // a block number or a CMO_CRED_* source; 0 not given
  uint8_t cr_covers_rules = 0;
  std::vector<wtrap *> cr_wtr_actions; // waterfall-report actions, two per ON item; not owned
  uint8_t cr_covers_collection[CMO_N_ACCOUNT_TYPES] = {};
  uint8_t cr_covers_maturity = 0; // CMO_COVERS_MATURITY_*_BIT
  uint8_t cr_covers_maturity_int = 0;
  uint8_t cr_covers_shortfalls[CMO_N_SHORTFALL_KINDS] = {};
  uint8_t cr_covers_losses[CMO_N_CRED_LOSS_KINDS] = {};
  uint8_t cr_has_fund_at = 0;
  uint8_t cr_has_fund_amount = 0;
  uint8_t cr_has_fund_bal = 0;
  uint8_t cr_has_balance_cap = 0;
  uint8_t cr_has_payment_cap = 0;
  uint8_t cr_has_total_payout_cap = 0;
  uint8_t cr_crossover_when_exhausted = 0;
  // COVERS ... FOR block lists (owned vectors with their lengths).
  int32_t cr_n_shortfall_for[CMO_N_SHORTFALL_KINDS] = {};
  int32_t *cr_shortfall_for[CMO_N_SHORTFALL_KINDS] = {};
  int32_t cr_n_loss_for[CMO_N_CRED_LOSS_KINDS] = {};
  int32_t *cr_loss_for[CMO_N_CRED_LOSS_KINDS] = {};
  int32_t cr_n_maturity_bal_for = 0;
  int32_t *cr_maturity_bal_for = nullptr;
  int32_t cr_n_maturity_int_for = 0;
  int32_t *cr_maturity_int_for = nullptr;
  int32_t cr_reinvest_as_collection = 0; // group + 1 with GROUP, -1 without; 0 not given
  int32_t cr_n_index_deps = 0;           // index rates its formulas name, each once (owned)
  int32_t *cr_index_deps = nullptr;
  uint8_t cr_covers_rounding[CMO_N_PAYWHAT] = {};
  double cr_rounding_unit[CMO_N_PAYWHAT] = {};
  double cr_starting_balance = 0.0; // STARTING_BALANCE of the deal file
  exprp cr_fund_at_expr = nullptr;
  double cr_fund_at = 0.0;
  double cr_fund_amount = 0.0;
  exprp cr_fund_amount_expr = nullptr;
  exprp cr_fund_bal_expr = nullptr;
  double cr_fund_bal = 0.0;
  double cr_balance_cap = 0.0;
  exprp cr_balance_cap_expr = nullptr;
  exprp cr_payment_cap_expr = nullptr;
  double cr_payment_cap = 0.0;
  double cr_total_payout_cap = 0.0;
  exprp cr_excess_release_when = nullptr;
  exprp cr_reinvest_rate_expr = nullptr;
  cmo_intrate_owner cr_reinvest_rate; // REINVEST_AT rate with its conventions
  blkp cr_pseudo_block = nullptr;     // REINVEST_AT PSEUDO_BLOCK; owned, not in the block list
  double cr_run_work[8] = {};         // run time: current-period working amounts
  double cr_cdu_starting_balance = 0.0; // STARTING_BALANCE of the update file read last
  double cr_ref_balance = 0.0;          // run time
  double cr_total_payout_accum = 0.0;   // TOTAL_PAYOUT_ACCUM; never negative
  double cr_ref_total_payout = 0.0;     // run time
  double cr_run_more[4] = {};           // run time: further working amounts
  exprp cr_total_payout_cap_expr = nullptr;
  exprp cr_payout_when = nullptr;
  uint8_t cr_has_loss_cover = 0;
  uint8_t cred_supports_class = 0; // named in a class's SUPPORT_CREDITS list
  blkp cr_block = nullptr;         // shadow block of the pseudo-tranche builder; a deal block
  int32_t cr_trancheno = 0;        // number of its pseudo tranche; 0 while it has none
  cbtp cr_claim_buckets = nullptr; // first claim bucket, in order of creation
};

// The capacity the credit vectors start with; they double when full.
constexpr int32_t CMO_CREDIT_VECTOR_START = 10;

// Makes room for one more enhancement: grows the credit vector and the two per-enhancement
// vectors from the count to the count + 1 (new slots zero-filled). The count stays. False when a
// growth fails and the allocation context returns; the vectors then stay as they were.
bool cm_chk_malloc_cmo_credit_vectors(cmo *deal);

// Creates a credit record named as the field (long names included): grows the vectors, numbers
// it with the count, increments the count and stores it in its slot. NULL when an allocation
// fails and the context returns.
credp cm_add_new_credit(cmo *deal, const cmo_itemname *name, int8_t kind);

// The enhancement's claim bucket of that name (exact text; buckets without a name never match).
// When none matches: NULL without `create`; with it a new bucket at the end of the list,
// numbered 1 when it is the first and the previous number + 1 otherwise, both accumulated
// amounts 1e-20, the deal's bucket count incremented. The caller stores the name.
cbtp cm_get_cred_cbtp(cmo *deal, credp credit, const char *name, int create);

// Releases every enhancement with what it owns, the vectors and the bucket count.
void cm_free_credits(cmo *deal);
