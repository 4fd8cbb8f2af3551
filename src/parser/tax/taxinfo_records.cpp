#include "parser/tax/taxinfo_records.h"

#include <memory>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/tax_info.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/lexer/tranche_numbers.h"
#include "parser/tax/tax_records.h"
#include "util/alloc.h"
#include "util/text.h"

namespace {

const char *const kSubRecords[] = {"TRUST", "TRANCHE", nullptr};
enum : int32_t { K_TRUST = 0, K_TRANCHE = 1 };

const char *const kTrustGroups[] = {"COLLATS", "BONDS", nullptr};
enum : int32_t { K_COLLATS = 0, K_BONDS = 1 };

const char *const kBondKinds[] = {"REGULAR", "RESIDUAL", nullptr};
enum : int32_t { K_REGULAR = 0, K_RESIDUAL = 1 };

// ISSUE_PRICE100 comes before ISSUE_PRICE so that the longer keyword is tried first.
const char *const kTrancheKeys[] = {"ISSUE_PRICE100", "ISSUE_PRICE", "ISSUE_YIELD", "TAXCF_TYPE",
                                    nullptr};
enum : int32_t { K_PRICE100 = 0, K_PRICE = 1, K_YIELD = 2, K_TAXCF_TYPE = 3 };

constexpr int32_t kPrefixThenToken = 1;

int32_t keyword(cmop deal, const char *const *table, int err) {
  return pars_ith_name_from_list2(deal, table, 0, err, kPrefixThenToken, -1);
}

// The trust name, upper-cased; the reader's copy is released at once.
std::string read_trust_name(cmop deal) {
  char *text = pars_string2(deal, '"');
  std::string name = text ? text : "";
  if (text) orvexsys_free(text, 0, &deal->ctx);
  upcasestr(name.data());
  return name;
}

const tax_trust *trust_named(cmop deal, const std::string &name) {
  for (const tax_trust *t = deal->tax.tax_trusts; t; t = t->tt_next.get())
    if (t->tt_name == name) return t;
  return nullptr;
}

// One or more quoted tranche names joined by "+", each number appended to the list. False when
// a name's error came back.
bool read_tranche_list(cmop deal, std::vector<int32_t> &list, int32_t &count) {
  do {
    const int32_t trno = cm_pars_trno(deal);
    if (trno < 0) return false;
    list.push_back(trno);
    count = static_cast<int32_t>(list.size());
  } while (pars_maybe_char(deal, '+'));
  return true;
}

// REGULAR and RESIDUAL groups up to the first word that is neither, which is left for the caller.
bool read_bonds(cmop deal, tax_trust &t) {
  for (;;) {
    switch (keyword(deal, kBondKinds, 0)) {
    case K_REGULAR:
      if (!read_tranche_list(deal, t.tt_vregulars, t.tt_nregulars)) return false;
      break;
    case K_RESIDUAL: {
      const int32_t trno = cm_pars_trno(deal);
      if (trno < 0) return false;
      t.tt_residual = trno;
      break;
    }
    default:
      return true;
    }
  }
}

bool read_trust_groups(cmop deal, tax_trust &t) {
  while (pars_data_remains(deal)) {
    switch (keyword(deal, kTrustGroups, 1)) {
    case K_COLLATS:
      if (!read_tranche_list(deal, t.tt_vcollats, t.tt_ncollats)) return false;
      break;
    case K_BONDS:
      if (!read_bonds(deal, t)) return false;
      break;
    default:
      return false; // "Not a valid keyword" came back
    }
  }
  return true;
}

// The tranche the TRANCHE sub-record names, or NULL after "Tranche name %s not declared yet."
trp named_tranche(cmop deal) {
  cm_pars_tmp_trname(deal);
  const char *full = cm_longname(&deal->items.tmp_trname);
  std::string name = full; // the look-up upper-cases its text in place
  const int32_t trno = get_tranche_int_choice(deal, name.data());
  if (trno >= 0)
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (t->t_trno == trno) return t;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "Tranche name %s not declared yet.", full);
  return nullptr;
}

bool read_tranche_value(cmop deal, tax_tranche &x, int32_t key) {
  switch (key) {
  case K_PRICE100: x.tx_issue_price100 = pars_dbl(deal); return true;
  case K_PRICE: x.tx_issue_price = pars_dbl(deal); return true;
  case K_YIELD: x.tx_issue_yield = pars_dbl(deal); return true;
  case K_TAXCF_TYPE: {
    const int32_t method = keyword(deal, CM_TAXCF_TYPE_NAMES, 1);
    if (method < 0) return false;
    x.tx_taxcf_type = CM_TAXCF_TYPE_CODES[method];
    return true;
  }
  default: return false; // "Not a valid keyword" came back
  }
}

} // namespace

int cm_pars_taxinfo(cmop deal, int32_t) {
  switch (keyword(deal, kSubRecords, 1)) {
  case K_TRUST: cm_pars_taxinfo_trust(deal); break;
  case K_TRANCHE: cm_pars_taxinfo_tranche(deal); break;
  default: break; // "Not a valid keyword" came back
  }
  return 0;
}

int32_t cm_pars_taxinfo_trust(cmop deal) {
  pars_exact(deal, "REMIC");
  const std::string name = read_trust_name(deal);
  if (const tax_trust *old = trust_named(deal, name)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "TAX TRUST \"%s\" already defined", old->tt_name.c_str());
    return -1;
  }
  auto made = std::make_unique<tax_trust>();
  made->tt_name = name;
  // Appended before its groups are read: a failed record leaves the trust in the list.
  tax_trust &t = *cm_append_tax_trust(deal, std::move(made));
  if (!read_trust_groups(deal, t)) return t.tt_residual;
  cm_check_parsed_tax_trust(deal, t);
  return t.tt_residual;
}

void cm_pars_taxinfo_tranche(cmop deal) {
  const trp t = named_tranche(deal);
  if (!t) return;
  auto made = std::make_unique<tax_tranche>();
  made->tx_trno = t->t_trno;
  tax_tranche &x = *cm_set_tranche_taxinfo(t, std::move(made));
  while (pars_data_remains(deal))
    if (!read_tranche_value(deal, x, keyword(deal, kTrancheKeys, 1))) return;
}
