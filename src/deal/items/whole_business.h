// The whole-business record of a W line (hung from the pool's servicing record): the income
// items (formulas or chains of leases), the expense items, the current value and the
// liquidation value, all formulas that the whole-business asset model evaluates. Every item is
// allocated through the deal's allocation context and freed with the pool.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// One lease of a LEASE income, its terms in months.
struct piwb_lease_terms {
  int32_t origterm;            // ORIGTERM; -999 unset
  int32_t remterm;             // REMTERM; -999 unset
  int32_t offterm;             // OFFTERM
  int32_t pmtcalc_period;      // PMTCALC_PERIOD
  double curpmt;               // CURPMT
  char *pmtcalc;               // PMTCALC (expression handle, owned), or NULL
};
struct piwb_lease {
  piwb_lease *next;
  piwb_lease_terms *terms;     // points at `inline_terms`
  piwb_lease_terms inline_terms;
  // The lease's run: the last loan period with rent, the loan period after which the rent is
  // re-evaluated, and the rent per period (-1 while not yet known).
  int32_t end_per;
  int32_t next_review_per;
  double rent;
};

// Income kinds.
enum : int32_t { CMO_WB_INCOME_NONE = 0, CMO_WB_INCOME_FORMULA = 1, CMO_WB_INCOME_LEASE = 2 };

struct piwb_income_desc {
  char *name;                  // the quoted name (owned), or NULL
  int32_t kind;                // CMO_WB_INCOME_*
  char *formula;               // FORMULA (expression handle, owned), or NULL
};
struct piwb_income {
  piwb_income *next;
  piwb_income_desc inline_desc;
  piwb_income_desc *desc;      // points at `inline_desc`
  piwb_lease *leases;          // LEASE: the first lease
  uint8_t as_princ;            // AS_PRINC: the income is paid as principal
  double amount;               // the income of the run's current period
  piwb_lease *cur_lease;       // LEASE: the lease that runs now (one of `leases`)
};

constexpr uint32_t CMO_WB_PAY_BY_DEAL = 1;
struct piwb_expense {
  piwb_expense *next;
  char *name;                  // the quoted name (owned), or NULL
  uint32_t flags;              // CMO_WB_PAY_BY_DEAL
  char *formula;               // the expense formula (expression handle, owned)
  double amount;               // the expense of the run's current period
};

// LIQVAL kinds.
enum : int32_t { CMO_WB_LIQVAL_FRAC = 0 };

struct piwb {
  piwb_income *incomes;
  piwb_expense *expenses;
  char *curval;                // CURVAL formula (expression handle, owned), or NULL
  char *liqval;                // LIQVAL formula (expression handle, owned), or NULL
  int32_t liqval_kind;         // CMO_WB_LIQVAL_*, set when LIQVAL is read
};

// Releases the record with every item, lease and formula it holds, and nulls the slot.
void cm_free_piwb(cmop deal, piwb *&wb);
