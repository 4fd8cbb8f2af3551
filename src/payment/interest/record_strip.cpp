// Stripping, accumulating and averaging tranche period records.
#include "payment/interest/record_strip.h"

#include <algorithm>
#include <cmath>

#include "clock/deal_clock.h"
#include "clock/origbal_schedule.h"
#include "clock/tranche_dates.h"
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
// Each table holds one letter per field plus the closing NUL, hence the + 1. The loop in
// cmo_strip_dskiot_cf indexes them by field number without a bounds check, so a new field must get
// a letter in all four tables, and this stops the build until it does.
static_assert(sizeof kRegular == CMO_DSKIO_NFLDS + 1 && sizeof kCollat == CMO_DSKIO_NFLDS + 1 &&
              sizeof kCredit == CMO_DSKIO_NFLDS + 1 && sizeof kExpense == CMO_DSKIO_NFLDS + 1);

// The order of the tests decides: a collateral tranche that also has a credit record takes the
// collateral letters. A tranche that passes no test, a symbol-variable one included, gets the
// regular table.
const char *kind_letters(const tranche *t) {
  if (cm_is_collat_tranche(t)) return kCollat;
  if (t->t_credp) return kCredit;
  if (t->t_expp) return kExpense;
  return kRegular;
}

// The balance fields that follow the balance in force after the period's payment when it differs
// from the one its amounts were paid at.
constexpr int32_t kUnscaledBalances[] = {
    DSKIOFLD_BALANCE,        DSKIOFLD_PY_BASIS_BAL,   DSKIOFLD_NOTIONAL_BAL,
    DSKIOFLD_WRITEDOWNACCUM, DSKIOFLD_PIKCURBAL,      DSKIOFLD_UNREALIZED_WRITEDOWNACCUM,
    DSKIOFLD_INTSHORTACCUM,  DSKIOFLD_WDBALINTACCUM,  DSKIOFLD_ACCUMCPCAPSHORT,
    DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE, DSKIOFLD_ACCUM_DEFERCLAIM_DUE};

// Compares the addresses of the tables, not their text, which works because kind_letters returns
// the arrays themselves.
bool is_regular(const tranche *t) { return kind_letters(t) == kRegular; }

// The ratio of an entry that is in force; 0 for none.
double ratio_of(const pbbr *e) { return e ? e->pbbr_ratio : 0.0; }

} // namespace

void cm_read_tr_unscale_pbbr_frac(cmop deal, trp t, double *rec, int32_t period,
                                  double default_adjustment, double *adjustment,
                                  int32_t *effect_date) {
  // Symbol-variable tranches need their own test because kind_letters can class them as regular.
  // On this and the other early returns `adjustment` and `effect_date` are not written, so the
  // caller must preset them.
  if (period >= deal->clock.startper || !is_regular(t) || t->t_kind == CMO_TK_SYMVAR) return;
  blkp b = cm_tr_first_block(deal, t);
  if (!b) return;
  const pbbr *now = cm_get_pbbrp(deal, b, cm_curper_to_deal_paydate(deal, period));
  const pbbr *before = cm_get_pbbrp(deal, b, cm_curper_to_deal_paydate(deal, period - 1));
  const pbbr *applied = b->b_pbbr_applied;
  // u takes the stored record back to the unreduced scale: an applied ratio of 0.5 gives u = 2.
  // With no applied entry, or one reduced to a 0 balance, the record is taken as unscaled.
  const double u = applied && applied->pbbr_balance > 0.0 ? 1.0 / applied->pbbr_ratio : 1.0;
  double g = u, f = u; // the balance and the amount factors
  // Say the applied ratio is 0.5, the previous entry's 1.0 and this period's 0.8, taking effect
  // after the payment (timing not 0). Then g = 2 * 0.8 = 1.6 and f = 2 * 1.0 = 2. With timing 0
  // both would be 1.6. A ratio of 0 is not used as a factor, so g or f then keeps its earlier
  // value.
  if (now) {
    if (now->pbbr_ratio > 0.0) g = u * now->pbbr_ratio;
    if (now->pbbr_timing == 0) f = g;
    else if (ratio_of(before) > 0.0) f = u * before->pbbr_ratio;
  }
  cmo_strip_dskiot_cf(deal, t, rec, f, f, f, f);
  rec[DSKIOFLD_CASHFLOW] *= f;
  // For a balance already multiplied by f, the factor g / f replaces f with g. With f = 2 and g =
  // 1.6, a stored balance of 50 has become 100 and now becomes 80.
  if (g != f)
    for (int32_t field : kUnscaledBalances) rec[field] *= g / f;
  // The same entry in force in both periods means that no reduction took effect in this one, so no
  // principal is added.
  if (!now || !before || now == before) return;
  // The balance must already be at its new scale here. If the entries' balances fall from 100 to
  // 80 and the record's balance is 80, adj = (100 / 80 - 1) * 80 = 20.
  const double adj = now->pbbr_balance > 0.0
                         ? (before->pbbr_balance / now->pbbr_balance - 1.0) * rec[DSKIOFLD_BALANCE]
                         : default_adjustment;
  rec[DSKIOFLD_PRINCIPAL] += adj;
  if (adjustment) *adjustment = adj;
  if (effect_date && now->pbbr_effect_date) *effect_date = now->pbbr_effect_date;
}

void cmo_strip_dskiot_cf(cmop, const tranche *t, double *rec, double prin_frac, double int_frac,
                         double bal_frac, double notional_frac) {
  if (t->t_kind == CMO_TK_SYMVAR) return;
  const char *letters = kind_letters(t);
  // The same field can take a different fraction by kind: with a principal fraction of 0.5 and an
  // interest fraction of 0.25, field 0 goes from 100 to 50 for a regular tranche but to 25 for a
  // credit one.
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
    // The weight is the component's own balance, and cmo_waccum_dskioflds divides by the combined
    // one, so the balance field must be accumulated too. Balances 100 and 300 with percentages 0.2
    // and 0.4 sum to 140, and 140 / 400 = 0.35.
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
  // A zero weight-1 total ends the averaging here, so the weight-2 fields stay sums and the days
  // are not rounded. The support percentage above is averaged regardless, as it depends on neither
  // total.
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
  // Adding 0.49999 before cutting sends an exact half down: 30.5 becomes 30, while 30.6 becomes
  // 31.
  combined[DSKIOFLD_DAYS_ACCRUED] = std::trunc(combined[DSKIOFLD_DAYS_ACCRUED] + 0.49999);
}
