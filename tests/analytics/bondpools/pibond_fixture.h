// A bond block of a domestic US corporate for the bond-pool tests and benchmarks: 6 %
// semi-annual, day-count letter "1" (30/360), one million issued.
#pragma once

#include <cstring>

#include "api/ocmo_pibond.h"

inline pibond domestic_corporate(int32_t dated, int32_t first_coupon, int32_t maturity) {
  pibond p{};
  p.pib_coupon = 6.0;
  p.pib_daycount = '1';
  p.pib_maturity = maturity;
  p.pib_dated = dated;
  p.pib_first_coupon = first_coupon;
  p.pib_coupon_type = ' ';
  std::strcpy(p.pib_type, "C");
  std::strcpy(p.pib_country, "USA");
  p.pib_domestic = 1;
  p.pib_issue_size = 1000000.0;
  p.pib_freq = 2;
  return p;
}
