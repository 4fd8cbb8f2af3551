// The REMIC tax records of a deal: its trusts (a list the deal owns) and each tranche's tax
// record (owned by the tranche through `tr_taxinfo`), with their release at the deal's teardown.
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
void cmo_free_tax_trust_list(cmop deal, tax_trust **head);

// Appends the trust at the end of the deal's list and returns it, owned by the list.
tax_trust *cm_append_tax_trust(cmop deal, std::unique_ptr<tax_trust> trust);

// Gives the tranche the record, freeing the one it had; returns the record, owned by the tranche.
tax_tranche *cm_set_tranche_taxinfo(trp t, std::unique_ptr<tax_tranche> record);

// Frees each tranche's tax record, the trust list and the cached tax issue deal (closed through
// the closer the interface layer installs).
void cm_free_deal_taxinfo(cmop deal);

// The function that closes a tax issue deal's handle and nulls the slot (ocmo_free); the
// interface layer installs it when the library starts.
using cm_tax_deal_closer = void (*)(OCMO **handle);
void cm_install_tax_deal_closer(cm_tax_deal_closer closer);
