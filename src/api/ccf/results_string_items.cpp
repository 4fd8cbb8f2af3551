// The scalar items of the per-tranche results string: the statistics parameter record's and the
// handle's, each with its item name, and how one is written and read back.
#include <type_traits>

#include "api/ccf/results_string.h"

const spstr_item<ocmot_statsparam> spstr_statsparam_items[12] = {
    {"SETTLE_DATE", &ocmot_statsparam::sp_start_date},
    {"SETTLE_DATE_ORIG", &ocmot_statsparam::sp_settle_date},
    {"ADJ_NDAYS_PREV", &ocmot_statsparam::sp_adj_ndays_prev},
    {"ADJ_NDAYS_NEXT", &ocmot_statsparam::sp_adj_ndays_next},
    {"N_CASHFLOWS", &ocmot_statsparam::sp_nper},
    {"DAYCOUNT", &ocmot_statsparam::sp_daycount},
    {"ACTACT_AEND", &ocmot_statsparam::sp_year_basis},
    {"PYBASIS", &ocmot_statsparam::sp_pybasis},
    {"ACCRUEDINT", &ocmot_statsparam::sp_accruedint},
    {"PSEUDOTYPE", &ocmot_statsparam::sp_pseudotype},
    {"DM_INDEXTYPE", &ocmot_statsparam::sp_dm_indextype},
    {"MAX_INDEXLAG", &ocmot_statsparam::sp_index_lag},
};

// The handle keeps these results under the names the statistics give them: the days till the
// next payment are the statistics' payment delay, the actual factor the factor over the
// price/yield basis, the net-money factor the factor of the net money, the face the position's
// face, the face at the current balance the position's balance, the accrued surplus the
// alternate accrued amount, the accrued per 100 the accrued in percent of the basis, the lives
// of interest, principal and implied balance the two further lives and the net life, and the
// principal maturity the last period with principal.
const spstr_item<OCMO> spstr_short_results[3] = {
    {"OCMOT_DAYS_TILL_NXTPAY", &OCMO::ocmot_delay_days},
    {"OCMOT_MATURES", &OCMO::ocmot_matures},
    {"OCMOT_WAL", &OCMO::ocmot_wal},
};

const spstr_item<OCMO> spstr_full_results[14] = {
    {"OCMOT_DAYS_ACCRUED", &OCMO::ocmot_accrued_days},
    {"OCMOT_FACTOR_DATE", &OCMO::ocmot_factor_date},
    {"OCMOT_ACTUAL_FACTOR", &OCMO::ocmot_py_factor},
    {"OCMOT_NETMONEY_FACTOR", &OCMO::ocmot_factor},
    {"OCMOT_FACE", &OCMO::ocmot_orig_face},
    {"OCMOT_FACE_CURBAL", &OCMO::ocmot_balance},
    {"OCMOT_ACCRUED", &OCMO::ocmot_accrued},
    {"OCMOT_ACCRUED_SURPLUS", &OCMO::ocmot_alt_accrued},
    {"OCMOT_ACCRUED100", &OCMO::ocmot_accrued_pct},
    {"OCMOT_WAL_INT", &OCMO::ocmot_wal_2},
    {"OCMOT_WAL_PRINC", &OCMO::ocmot_wal_3},
    {"OCMOT_WAL_IMPLIED_BALANCE", &OCMO::ocmot_wal_net},
    {"OCMOT_LOCKOUT", &OCMO::ocmot_lockout},
    {"OCMOT_PRINC_MATURES", &OCMO::ocmot_last_prin_per},
};

template <typename R>
void spstr_put_item(spstr_text &text, const R &rec, const spstr_item<R> &item) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(rec.*member)>;
        if constexpr (std::is_same_v<T, const double>)
          text.put("=ENV %s %.14g\n", item.name, rec.*member);
        else if constexpr (std::is_same_v<T, const long>)
          text.put("=ENV %s %ld\n", item.name, rec.*member);
        else
          text.put("=ENV %s %d\n", item.name, rec.*member);
      },
      item.field);
}

template <typename R>
void spstr_store_value(R &rec, const spstr_item<R> &item, double value) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(rec.*member)>;
        if constexpr (std::is_same_v<T, double>) rec.*member = value;
        else rec.*member = spstr_truncate<T>(value);
      },
      item.field);
}

template void spstr_put_item(spstr_text &, const ocmot_statsparam &,
                             const spstr_item<ocmot_statsparam> &);
template void spstr_put_item(spstr_text &, const OCMO &, const spstr_item<OCMO> &);
template void spstr_store_value(ocmot_statsparam &, const spstr_item<ocmot_statsparam> &, double);
template void spstr_store_value(OCMO &, const spstr_item<OCMO> &, double);
