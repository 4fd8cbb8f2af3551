// The REMIC tax records of a deal: the trusts (one collateral tranche, regular tranches and a
// residual tranche each) and each tranche's issue price, issue price per 100, issue yield and
// tax method; with the method keywords, the defaults a tranche's own identifier record gives
// and the checks that a trust is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/record/deal.h"

// The value of a tax double that was not given.
constexpr double CM_TAX_NOT_GIVEN = 8888888.0;

// Tax methods (`tx_taxcf_type`): how a tranche's taxable income splits into qualified stated
// interest and original issue discount.
enum : int32_t {
  CM_TAXCF_NOT_GIVEN = 0,
  CM_TAXCF_OID_PART = 1,           // stated interest plus original issue discount
  CM_TAXCF_OID_ALL = 2,            // all income is original issue discount
  CM_TAXCF_OID_NONE = 3,           // stated interest only
  CM_TAXCF_PREMIUM = 4,            // as OID_NONE
  CM_TAXCF_EXCLUDE_FROM_REMIC = 5, // as OID_NONE
};

// The method keywords in the order they are matched (NULL-terminated), and the code of each.
extern const char *const CM_TAXCF_TYPE_NAMES[];
extern const int32_t CM_TAXCF_TYPE_CODES[];

// The only trust kind.
constexpr int32_t CM_TAX_TRUST_REMIC = 0;

struct tax_trust {
  std::unique_ptr<tax_trust> tt_next;
  std::string tt_name; // upper-cased
  int32_t tt_kind = CM_TAX_TRUST_REMIC;
  int32_t tt_ncollats = 0;
  std::vector<int32_t> tt_vcollats;
  int32_t tt_nregulars = 0;
  std::vector<int32_t> tt_vregulars;
  int32_t tt_residual = -1; // -1 until given
};

struct tax_tranche {
  int32_t tx_trno = 0;
  double tx_issue_price = CM_TAX_NOT_GIVEN;    // full price in currency units
  double tx_issue_price100 = CM_TAX_NOT_GIVEN; // per 100 of face
  double tx_issue_yield = CM_TAX_NOT_GIVEN;    // percent a year
  int32_t tx_taxcf_type = CM_TAXCF_NOT_GIVEN;
  const tax_trust *tx_trust = nullptr; // the trust whose residual this tranche is
};

// Frees every trust of the list and sets the head to none; nothing for a NULL address.
void cmo_free_tax_trust_list(std::unique_ptr<tax_trust> *head);

// A default tax record of tranche trno: the price per 100 from the identifier record's issue
// price when above 0, the yield from its issue yield when given (not 9999999.0) and above 0; the
// full price unset, the method 0.
tax_tranche cm_default_tax_tranche(int32_t trno, double tr_issue_price, double tr_issue_yield);

// The method of a regular tranche that gave none: OID_PART for a tranche that does not accrue,
// is not fully notional and has a principal share, else OID_ALL.
int32_t cm_default_tax_method(bool accrues, bool fully_notional, bool has_principal);

// The checks at the end of a TRUST record, in order: "REMIC TRUST must have ONE collat
// tranche", "REMIC TRUST must have at least ONE regular tranche", "REMIC TRUST must have ONE
// residual tranche". False when one failed and its error came back.
bool cm_check_parsed_tax_trust(cmop deal, const tax_trust &t);

// The checks of the validation, in order: "can only handle REMIC trust", "REMIC trust must
// have ONE collat tranche", "REMIC trust must have at least one bond tranche", "REMIC trust must
// have residual tranche". False when one failed and its error came back.
bool cm_check_tax_trust(cmop deal, const tax_trust &t);
