// The deal's hedges (swaps, caps, floors, currency and credit-default contracts and the like):
// the list of hedge records in order of creation, each with its number (from 0), its terms and
// its legs (numbered from 0 within the hedge, one per cash-flow direction and kind), their
// tables, the look-ups of a hedge and of a leg by name and by number, and their creation and
// release. The hedge section fills the records; formulas and payment rules look them up.
#pragma once

#include <cstdint>

#include "deal/items/rate_owner.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// The most hedges a deal may have.
constexpr int32_t OCMO_MAX_N_HEDGES = 1000;

struct currency_rec;
struct definevar;

// Leg roles, directions and types (hl_role, hl_direction, hl_type: positions of their tables).
enum : int32_t {
  CMO_HLEG_ORDINARY = 0,
  CMO_HLEG_TERMINATION = 1,
  CMO_HLEG_DEAL_PAYS = 1,
  CMO_HLEG_DEAL_RECEIVES = 2,
  CMO_HLEG_OPTIMAL_INTPMT = 1,
  CMO_HLEG_INTPMT = 2,
  CMO_HLEG_PRINCPMT = 3,
  CMO_HLEG_CASHFLOW = 4,
  CMO_HLEG_FORMULA = 5,
};
// Leg flags (hl_flags).
enum : int32_t {
  CMO_HLEG_EXCLUDE_FROM_PV = 1,
  CMO_HLEG_INCLUDE_SHORTFALLS_IN_OPTIMAL = 2,
  CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE = 4,
  CMO_HLEG_IN_PAYRULE = 8,
};
// hleg_state bit of a leg whose amount is computed for the current period (cleared at every
// period start); its amount stands for the period once set.
constexpr int32_t CMO_HLEG_AMOUNT_COMPUTED = 2;
// hleg_state bit of a leg whose termination payment is settled; it outlives the period.
constexpr int32_t CMO_HLEG_TERM_SETTLED = 64;
// hleg_term_override of a leg without a caller's termination payment.
constexpr double CMO_HLEG_NO_OVERRIDE = -1e20;
// hg_balance_block of a hedge not to be built as a tranche.
constexpr int32_t CMO_HEDGE_NO_BUILD = -9999;
// The pseudo-block kinds of a leg's block and a hedge's balance block.
constexpr int8_t CMO_PSEUDO_BLOCK_HEDGE_LEG = 12;
constexpr int8_t CMO_PSEUDO_BLOCK_HEDGE_BALANCE = 13;

// NULL-terminated tables (index = code).
extern const char *const cmo_hedge_type_list[];      // GENERIC, CAP, FLOOR, SWAP, ... NEGAM
extern const char *const cmo_hedge_covers_list[];    // "????", INT_COLLECTION
extern const char *const cmo_hleg_direction_list[];  // "????", DEAL_PAYS, DEAL_RECEIVES
extern const char *const cmo_hleg_type_list[];       // "????", OPTIMAL_INTPMT ... FORMULA

// One leg of a hedge: one cash-flow direction and kind.
struct hleg {
  hleg *hl_next = nullptr;
  char *hl_name = nullptr; // owned
  int32_t hl_number = 0;   // from 0 within its hedge
  int32_t hl_role = CMO_HLEG_ORDINARY;
  int32_t hl_direction = 0;
  int32_t hl_type = 0;
  int32_t hl_tranche = 0;         // types 1-4: the tranche whose payment it follows
  exprp hl_formula = nullptr;     // type 5: the amount formula
  int32_t *hl_index_deps = nullptr; // index rates its formulas name, each once (owned)
  int32_t hl_n_index_deps = 0;
  int32_t hl_index = -1;          // its one index: -1 none, -2 several
  int32_t hl_block = 0;           // types 1-4: minus the number of its own block; 0 none
  currency_rec *hl_currency = nullptr;
  double hl_shortfall = 0.0;      // SHORTFALL of the latest update file
  int32_t hl_flags = 0;           // CMO_HLEG_* flags
  int32_t hleg_state = 0;         // run-time state bits; bit value 0x40 outlives a period
  double hleg_paid = 0.0;         // paid this period
  cmo_intrate_owner hl_unpaid_int_rate; // UNPAID_INT_RATE
  hleg *hl_termination_leg = nullptr; // the hedge's termination leg of its direction
  // Run time, per period: the amount after the floor and before any shortfall is added, the
  // amount owed (with the carried shortfall under INCLUDE_SHORTFALLS_IN_OPTIMAL), what is still
  // to pay; across periods the unpaid amounts with their interest, which the run starts from
  // the parsed SHORTFALL (hl_shortfall).
  double hleg_optpmt = 0.0;
  double hleg_amt = 0.0;
  double hleg_topay = 0.0;
  double hleg_shortfall = 0.0;
  // A caller's termination payment for a termination leg; CMO_HLEG_NO_OVERRIDE none.
  double hleg_term_override = CMO_HLEG_NO_OVERRIDE;
  double hl_cdu_shortfall = 0.0;  // SHORTFALL of the update file read last
};

// A hedge of the deal: swap, cap, floor, currency or credit-default contract and the like.
struct hedge {
  hedge *hg_next = nullptr;
  char *hg_name = nullptr;      // owned
  char *hg_full_name = nullptr; // owned texts
  char *hg_descr = nullptr;
  char *hg_by = nullptr;
  char *hg_prev_by = nullptr;
  char *hg_id = nullptr;
  int32_t hg_number = 0;   // from 0 in order of creation
  int32_t hg_type = 0;     // position in cmo_hedge_type_list
  int32_t hg_covers = 0;   // position in cmo_hedge_covers_list
  double hg_swaprate = 0.0;
  int32_t hg_startdate = 0; // yyyymmdd
  int32_t hg_enddate = 0;
  int32_t hg_tradedate = 0;
  int32_t hg_n_legs = 0;
  hleg *hg_legs = nullptr; // in order of declaration
  // While parsing minus the number of its balance block (0 none), CMO_HEDGE_NO_BUILD when not
  // to be built as a tranche; after parsing the number of the tranche built for it.
  int32_t hg_balance_block = 0;
  int32_t hg_termination_date = 0;     // yyyymmdd; 0 not given
  definevar *hg_termdate_var = nullptr; // the variable forecasting its termination date
  int32_t hg_n_on = 0;                 // ON items (tranches stay tranches), owned vectors
  uint8_t *hg_on_types = nullptr;
  int32_t *hg_on_numbers = nullptr;
};
using hedgep = hedge *;

// The first hedge whose name equals the text exactly, or NULL.
hedgep cm_hedge_namep(cmop deal, const char *name);
// The first leg of the hedge whose name equals the text, or NULL.
hleg *cm_hedge_leg_namep(cmop deal, hedgep h, const char *name);
// Appends a hedge with a copy of the name, numbered with the deal's hedge count. More than
// OCMO_MAX_N_HEDGES hedges is a graded check at EXTENDED; when it is skipped the hedge stays.
hedgep cm_add_new_hedge(cmop deal, const char *name);
// The hedge with that number; none is the fatal "bad hedge no - %d" (NULL when it comes back).
hedgep cm_hedgeno_p(cmop deal, int32_t number);
// The hedge's leg with that number; none is the fatal "bad hedge legno - %d".
hleg *cm_hedgelegno_p(cmop deal, hedgep h, int32_t number);
// Appends a zero-filled leg with a copy of the name to the hedge, numbered with the hedge's leg
// count (the deal's leg count goes up too), its index -1.
hleg *cm_add_hedge_leg(cmop deal, hedgep h, const char *name);
// Releases the deal's hedges with their legs and clears the list and the current hedge.
void cm_free_hedges(cmop deal);
