// Stripping, accumulating and averaging tranche period records.
#include "payment/interest/record_strip.h"

#include <algorithm>
#include <cmath>

#include "payment/interest/tranche_record.h"

namespace {

// The fraction each field takes, by tranche kind: P principal, I interest, B balance, N
// notional, '-' unchanged. Fields 71, 77, 86, 89..93 and 94..107 are never touched.
constexpr const char kRegular[] =
    "PI-BPIPIIIIN" "PPPNPPPII---" "IIPPPIIIIPII" "-II---------" "------------"
    "------------" "------------" "-B-PP-------" "------------";
constexpr const char kCollat[] =
    "PI-BPIIIPPIB" "PBBPPPIIIIII" "IIIPIIII-III" "BIPIPIIPPPPP" "PPPPBPPPPPIP"
    "IPPPIPIPIII-" "IIPPI-IPPPPI" "IB----------" "------------";
constexpr const char kCredit[] =
    "IIIBI-IIII-B" "IIB-IBIII---" "------------" "-II---------" "------------"
    "------------" "------------" "------------" "------------";
constexpr const char kExpense[] =
    "-I-BI-I-----" "------------" "------------" "------------" "------------"
    "------------" "------------" "------------" "------------";
static_assert(sizeof kRegular == CMO_DSKIO_NFLDS + 1 && sizeof kCollat == CMO_DSKIO_NFLDS + 1 &&
              sizeof kCredit == CMO_DSKIO_NFLDS + 1 && sizeof kExpense == CMO_DSKIO_NFLDS + 1);

const char *kind_letters(const tranche *t) {
  if (cm_is_collat_tranche(t)) return kCollat;
  if (t->t_credp) return kCredit;
  if (t->t_expp) return kExpense;
  return kRegular;
}

} // namespace

void cmo_strip_dskiot_cf(cmop, const tranche *t, double *rec, double prin_frac, double int_frac,
                         double bal_frac, double notional_frac) {
  if (t->t_kind == CMO_TK_SYMVAR) return;
  const char *letters = kind_letters(t);
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    switch (letters[f]) {
      case 'P': rec[f] *= prin_frac; break;
      case 'I': rec[f] *= int_frac; break;
      case 'B': rec[f] *= bal_frac; break;
      case 'N': rec[f] *= notional_frac; break;
      default: break;
    }
  }
}

void cmo_accum_comp_dskiofld(cmop, int32_t is_collateral, int32_t field, double weight1,
                             double weight2, double *combined, const double *component) {
  const double r = component[field];
  double &c = combined[field];
  if (field == DSKIOFLD_CLASS_ENTITLED) {
    c = std::max(c, r);
  } else if (field == DSKIOFLD_CLASS_PREPAYPCT || (is_collateral && field == DSKIOFLD_INTSHORTLOST)) {
    c += r * weight1;
  } else if (!is_collateral && field == DSKIOFLD_SUPPORT_PCT) {
    c += r * component[DSKIOFLD_BALANCE];
  } else if (!is_collateral && (field == DSKIOFLD_COUPON || field == DSKIOFLD_DAYS_ACCRUED ||
                                field == DSKIOFLD_COUPONCAPRATE)) {
    c += r * weight2;
  } else {
    c += r;
  }
}

void cmo_waccum_dskioflds(cmop, int32_t is_collateral, double weight1_total,
                          double weight2_total, double *combined) {
  if (!is_collateral && combined[DSKIOFLD_BALANCE] != 0.0)
    combined[DSKIOFLD_SUPPORT_PCT] /= combined[DSKIOFLD_BALANCE];
  if (weight1_total == 0.0) return;
  if (is_collateral) {
    combined[DSKIOFLD_INTSHORTLOST] /= weight1_total;
    combined[DSKIOFLD_CLASS_PREPAYPCT] /= weight1_total;
    return;
  }
  combined[DSKIOFLD_CLASS_PREPAYPCT] /= weight1_total;
  // A weight-2 total of 0 with a weight-1 total set leaves the weighted sums as they are
  // instead of dividing by 0.
  if (weight2_total != 0.0) {
    combined[DSKIOFLD_DAYS_ACCRUED] /= weight2_total;
    combined[DSKIOFLD_COUPON] /= weight2_total;
    combined[DSKIOFLD_COUPONCAPRATE] /= weight2_total;
  }
  combined[DSKIOFLD_DAYS_ACCRUED] = std::trunc(combined[DSKIOFLD_DAYS_ACCRUED] + 0.49999);
}
