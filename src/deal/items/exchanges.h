// The exchange records of a deal, as the class credit model reads them: an exchange of the
// deal's exchange section (its kind: 11 REFI) or the exchange a COMBINE_CLASSES class stands for,
// on the deal's list in order of declaration. The exchange section fills the rest of the record
// when it is built.
#pragma once

#include <cstdint>
#include <vector>

// The kind of a REFI exchange, which the exchange vector of the credit model leaves out.
constexpr int32_t CMO_EXCHANGE_REFI = 11;

struct cmo_exchange {
  cmo_exchange *xd_next = nullptr;
  int32_t xd_kind = 0;
  // The tranche numbers of the two sides: the tranches given (first list) and those received
  // for them (second list).
  std::vector<int32_t> xd_first_tranches;
  std::vector<int32_t> xd_second_tranches;
};
