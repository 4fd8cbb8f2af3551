// The exchange records of a deal, as the class credit model reads them: an exchange of the
// deal's exchange section (its kind: 11 REFI) or the exchange a COMBINE_CLASSES class stands for,
// on the deal's list in order of declaration. The exchange section fills the rest of the record
// when it is built.
#pragma once

#include <cstdint>
#include <vector>

// The kind of a REFI exchange, which the exchange vector of the credit model leaves out.
constexpr int32_t CMO_EXCHANGE_REFI = 11;

struct OCMO;

struct cmo_exchange {
  cmo_exchange *xd_next = nullptr;
  int32_t xd_kind = 0; // 0 none, 1 MACR ... 10 UNCAPPING (the COMBINE_CLASSES types), 11 REFI
  // The tranche numbers of the two sides with their shares (parallel vectors): the right-hand
  // tranches (after "=" of a DEFINE EXCHANGE record, received for the others) and the
  // left-hand tranches (before "="). For a COMBINE_CLASSES class the right-hand side holds the
  // tranches of the classes it combines and the left-hand side its own.
  std::vector<int32_t> xd_vright;
  std::vector<double> xd_vright_share;
  std::vector<int32_t> xd_vleft;
  std::vector<double> xd_vleft_share;
  int32_t xd_wrapped = 0; // WRAPPED: 0 NONE, 1 INT, 2 PRINC, 3 CF
  int32_t xd_date = 0;    // MATURDATE or REFI date, yyyymmdd; 0 when not given
  OCMO *xd_ocmop = nullptr; // the deal's public handle
};
