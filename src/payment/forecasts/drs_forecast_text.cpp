// The deal-language text of reset forecasts (see payment/forecasts/drs_forecast_text.h).
#include "payment/forecasts/drs_forecast_text.h"

#include <cstdio>

#include "payment/forecasts/drs_forecast_list.h"

namespace {

// snprintf into a std::string; the texts here are short but their names are the caller's.
template <typename... Args> std::string format(const char *fmt, Args... args) {
  // The first pass writes nothing and only returns the length needed, so a long name is not cut
  // off. A negative result, an encoding error, gives an empty string.
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(n > 0 ? n : 0, '\0');
  // The extra one is for the terminating zero, which lands on the string's own terminator.
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

const char kRuleLine[] = "-----------------------------\n";

} // namespace

int32_t cm_drsf_nextstage_date(int32_t reset_date) {
  // Dates are numbers of the form yyyymmdd. 20240315 gives year 2024 and month 4, so the result is
  // 20240401; 20241210 gives month 13, which wraps to 20250101.
  int32_t year = reset_date / 10000, month = reset_date / 100 % 100 + 1;
  if (month > 12) {
    month = 1;
    ++year;
  }
  return year * 10000 + month * 100 + 1;
}

std::string cm_drsf_tranche_line(const ocmodrf_mod_tranche &t, int32_t reset_date, bool floating,
                                 const char *index_name) {
  std::string s = format("NEXTSTAGE %ld", static_cast<long>(cm_drsf_nextstage_date(reset_date)));
  // A fixed coupon ignores the floating fields even when they are set. Without a rate the line
  // holds only the date.
  if (!floating) {
    if (t.ocmodrfm_tr_fixed_rate != CM_DRF_DBL_NA)
      s += format(" COUPON_FIX %.12g", t.ocmodrfm_tr_fixed_rate);
    return s;
  }
  // Both the number and a name are needed, since the text carries the name.
  if (t.ocmodrfm_tr_float_indexno != CM_DRF_INT_NA && index_name)
    s += format(" COUPON_INDEX %s", index_name);
  if (t.ocmodrfm_tr_float_margin != CM_DRF_DBL_NA)
    s += format(" COUPON_MARGIN %.12g", t.ocmodrfm_tr_float_margin);
  if (t.ocmodrfm_tr_float_floor != CM_DRF_DBL_NA)
    s += format(" COUPON_FLOOR %.12g COUPON_INDEX_FLOOR NA", t.ocmodrfm_tr_float_floor);
  return s;
}

std::string cm_drsf_trigger_wrapper_text(int32_t trigno, const char *wrapped) {
  // Trigger 3 gives DRSF_INFO("TRIGGER_TARGETVAL",3); followed by the wrapped text, or by nothing
  // when that is null.
  return format("DRSF_INFO(\"TRIGGER_TARGETVAL\",%d);  %s", trigno, wrapped ? wrapped : "");
}

std::string cm_drsf_expense_wrapper_text(int32_t expno, int32_t slot, const char *wrapped) {
  return format("DRSF_INFO(\"EXPENSE_EXPRVAL\",%d,%d);  %s", expno, slot, wrapped ? wrapped : "");
}

namespace {

// The CALCULATE and BUY_COLLAT lines of the groups that reinvest (lists A to E).
std::string reinvest_text(double B, const std::vector<cm_drsf_reinv_group> &groups) {
  std::string a, b, c, d, e;
  for (const cm_drsf_reinv_group &x : groups) {
    // Compares addresses, so the loop variable must stay a reference. The first group opens the
    // two sum statements and later groups append to them, which is why these pieces carry no line
    // break.
    const bool first = &x == &groups.front();
    a += format("CALCULATE : #DRS___PCT_PRICE_GRP_%d = %s / %s \n", x.g, x.pct.c_str(),
                x.price.c_str());
    b += first ? format("CALCULATE : #DRS___SUM_PCT_PRICE = #DRS___PCT_PRICE_GRP_%d", x.g)
               : format(" + #DRS___PCT_PRICE_GRP_%d", x.g);
    c += first ? format("CALCULATE : #DRS___SUM_PCT = %s", x.pct.c_str())
               : format(" + %s", x.pct.c_str());
  }
  // The order matters, as each line uses the results above it. With B 1000, a balance of 900 and
  // percentages adding up to 80, the amount is 100 and 20 of it is held.
  d = format("CALCULATE : #DRS___REINV_AMT = MAX(0, (%.12g - COLL_BAL))\n", B);
  d += "CALCULATE : #DRS___SUM_PCT = MINMAX(0, #DRS___SUM_PCT, 100)\n";
  d += "CALCULATE : #DRS___HOLD_AMT = #DRS___REINV_AMT * (1 - #DRS___SUM_PCT/100)\n";
  for (const cm_drsf_reinv_group &x : groups) {
    // Splits the part not held by percentage over price. In that example, groups of 30 and 50
    // percent at price 1 get 30 and 50.
    d += format("CALCULATE : #DRS___REINV_AMT_GRP_%d = (#DRS___PCT_PRICE_GRP_%d / "
                "#DRS___SUM_PCT_PRICE * #DRS___SUM_PCT/100) * #DRS___REINV_AMT \n",
                x.g, x.g);
    e += format("----------------------------- \nFROM : NOWHERE ( #DRS___REINV_AMT_GRP_%d ) \n "
                "PAY : BUY_COLLAT ( \"%s\" REINV_END_DATE NONE, TBA, 100. ) \n"
                "----------------------------- \n",
                x.g, x.templ.c_str());
  }
  return format("%s%s%s\n%s\n%s%s", kRuleLine, a.c_str(), b.c_str(), c.c_str(), d.c_str(),
                e.c_str());
}

} // namespace

std::string cm_drsf_collat_rules_text(double B, const std::vector<cm_drsf_reinv_group> &groups) {
  // Handles a balance above B: 1200 against 1000 gives a ceiling of 200, and a balance at or below
  // B gives 0. The reinvestment lines that follow cover the opposite case.
  std::string s = format("----------------------------- \nSUBJECT TO : CEILING ( (MAX(0, "
                         "(COLL_BAL - %.12g))) ) \n       PAY : NEGATIVE RECOLLAT ( 0 ) \n"
                         "----------------------------- \n",
                         B);
  if (!groups.empty()) return s + reinvest_text(B, groups);
  s += kRuleLine;
  // No group reinvests, so the whole shortfall is held: 900 against 1000 holds 100.
  s += format("CALCULATE : #DRS___REINV_AMT = MAX(0, (%.12g - COLL_BAL))\n", B);
  s += "CALCULATE : #DRS___HOLD_AMT = #DRS___REINV_AMT\n";
  return s + kRuleLine;
}
