/*
 * Turns the code letters of a bond block into flags, a market code and a day-count basis for the
 * bond calculator record. The flags are worked out first, because the market code depends on them;
 * the day-count step then reads the market code back from the record to decide whether the bond's
 * own letters apply. The country lookups run as a chain in which 0 means "no match, try the next",
 * and some of them also switch on settings in the record.
 */
#include <cstring>

#include "analytics/bondpools/pibond.h"
#include "api/ocmo_bond.h"

namespace {

// A code field of the block equals `code`: bond data texts keep the blanks that fill their
// columns, so a two-letter country in the three-column field reads "UK ".
bool same_code(const char *field, const char *code) {
  // The prefix must match and only blanks may follow, so "AU " equals "AU" but "AUS" does not. The
  // field has to end in a nul, since the scan stops only there.
  const size_t n = std::strlen(code);
  if (std::strncmp(field, code, n) != 0) return false;
  for (const char *rest = field + n; *rest; ++rest)
    if (*rest != ' ') return false;
  return true;
}

bool is_country(const pibond &block, const char *code) {
  return same_code(block.pib_country, code);
}

bool us_or_out(const pibond &block) { return is_country(block, "USA") || is_country(block, "OUT"); }

void apply_coupon_type(char letter, pibond_flags &f) {
  switch (letter) {
  case 'C': f.pay_in_kind = true; break;
  case 'D': f.step = true; break;
  case 'E': f.feature = true; break;
  case 'F': f.at_maturity = true; break;
  case 'G': f.step = f.pay_in_kind = true; break;
  case 'H': f.feature = f.pay_in_kind = true; break;
  case 'I': f.at_maturity = f.step = true; break;
  case 'J': f.at_maturity = f.feature = true; break;
  case 'M': f.bill = true; break;
  default: break;
  }
}

int32_t us_market(const pibond &block, const pibond_flags &f, char type, bd *b) {
  // The order of the tests sets the priority: a bill that also pays at maturity gets 16 or 20,
  // never one of the at-maturity codes.
  if (f.bill) return type == 'A' ? 20 : 16;
  if (f.at_maturity) {
    if (f.step || f.feature) return 56;
    return block.pib_class[0] == 'C' ? 66 : 23;
  }
  if (type == 'A') return 19;
  if (std::strncmp(block.pib_type, "MB", 2) == 0) {
    b->bd_odd_method = 1;
    return 21;
  }
  return 15;
}

// Countries whose code depends on nothing else, or only on the bill flag (0: not listed here).
int32_t plain_country_market(const pibond &block, bool bill) {
  struct Entry {
    const char *country;
    int32_t code, bill_code;
  };
  static const Entry entries[] = {
      {"CAN", 43, 52}, {"AU", 32, 61}, {"BE", 37, 37}, {"DK", 36, 36}, {"NE", 35, 35},
      {"NO", 29, 29},  {"NZ", 47, 62}, {"FI", 45, 45}, {"FR", 25, 25}, {"HK", 46, 46},
      {"SH", 39, 39},  {"SI", 48, 48}, {"SW", 40, 40}, {"TH", 49, 49},
  };
  // A Canadian bill gives 52 and any other Canadian bond 43; a row with two equal codes, such as
  // BE, ignores the flag.
  for (const Entry &e : entries)
    if (is_country(block, e.country)) return bill ? e.bill_code : e.code;
  return 0;
}

// Countries with their own settings; 0 when the country is not one of them.
int32_t country_market_with_settings(const pibond &block, bool bill, char type, bd *b) {
  if (is_country(block, "AV")) return type == 'F' ? 34 : 33;
  if (is_country(block, "SA")) {
    b->bd_first_frac_by_days = 1;
    return 59;
  }
  if (is_country(block, "GE")) {
    if (type != 'E') return 31;
    b->bd_odd_method = 1;
    return 55;
  }
  if (is_country(block, "IR")) {
    if (type != 'G') return 53;
    b->bd_first_frac_by_days = 1;
    return 30;
  }
  if (is_country(block, "IT")) {
    // A bill leaves before the settings below are made, so they reach only the non-bill bonds of
    // this country.
    if (bill) return 58;
    b->bd_pay_bday = 1;
    b->bd_time_by_days = 1;
    return 42;
  }
  if (is_country(block, "JA")) return type == 'S' ? 50 : 24;
  if (is_country(block, "SP")) {
    b->bd_time_by_days = b->bd_keep_day = b->bd_first_frac_by_days = 1;
    return 41;
  }
  if (is_country(block, "UK")) {
    if (bill) return 65;
    if (type == 'G') {
      b->bd_keep_day = b->bd_first_frac_by_days = 1;
      return 26;
    }
    return type == 'B' ? 28 : 44;
  }
  return 0;
}

int32_t basis_from_daycount(const pibond &block) {
  // The domestic flag changes what the same letter means: alternate code '1' gives basis 1 with it
  // and 12 without. The alternate code counts only when the main one matches no case, and 0 tells
  // the caller to keep the basis already set.
  const bool extended = block.pib_domestic == 1;
  switch (block.pib_daycount) {
  case '1': return extended ? 1 : 4;
  case '2': return 9;
  case '3': return 7;
  case '4': return extended ? 2 : 5;
  case '5': return 8;
  default: break;
  }
  const char alt = block.pib_daycount_alt;
  if (extended) {
    if (alt >= '1' && alt <= '8') return 1;
    if (alt == 'A') return 8;
    if (alt == 'B') return 7;
    if (alt == 'C' || alt == 'D') return 9;
    return 0;
  }
  switch (alt) {
  case '0': case '5': return 4;
  case '1': return 12;
  case '2': return 7;
  case '3': return 9;
  case '4': return 8;
  default: return 0;
  }
}

} // namespace

pibond_flags pibond_classify(const pibond &block) {
  pibond_flags f;
  f.municipal = std::strncmp(block.pib_type, "MB", 2) == 0;
  f.us_municipal = f.municipal && us_or_out(block);
  // The letter is tested for nul before strchr, which would otherwise find the string's terminator
  // and mark a bond with no letter as a feature bond.
  if (f.us_municipal) {
    if (block.pib_muni_type == 'N') f.step = true;
    else if (block.pib_muni_type && std::strchr("AEFIKRT", block.pib_muni_type))
      f.feature = true;
  } else if (block.pib_domestic == 1) {
    apply_coupon_type(block.pib_coupon_type, f);
    if (same_code(block.pib_freq_code, "9")) f.at_maturity = true;
  }
  return f;
}

int32_t pibond_market_code(const pibond &block, const pibond_flags &flags, bd *b) {
  const char type = block.pib_type[0];
  int32_t maturity = block.pib_maturity;
  int32_t code = 0;
  // The result here is never 0, so a "USA" or "OUT" bond skips the country lookups and the
  // fallback below.
  if (us_or_out(block)) code = us_market(block, flags, type, b);
  if (!code) code = plain_country_market(block, flags.bill);
  if (!code) code = country_market_with_settings(block, flags.bill, type, b);
  if (!code) {
    code = block.pib_maturity_kind == 'D' ? 60 : 38;
    if (code == 60) maturity = block.pib_perp_maturity;
  }
  // Runs last so that it overrides whatever code was found, a bill's included; the maturity chosen
  // above stays as it is.
  if (flags.municipal) {
    code = 21;
    b->bd_odd_method = 1;
  }
  b->bd_market = code;
  return maturity;
}

void pibond_daycount_basis(const pibond &block, bd *b) {
  // Needs bd_market from pibond_market_code. On this return both bases stay untouched; past it,
  // the yield basis follows bd_basis even when no letter matched.
  if (!us_or_out(block) && b->bd_market != 38) return;
  if (const int32_t basis = basis_from_daycount(block)) b->bd_basis = basis;
  b->bd_yield_basis = b->bd_basis;
}
