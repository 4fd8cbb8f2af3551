// The balloon-extension, geographic, loss and payment-flag groups of the record conversion. A
// record makes at most one balloon-extension row (when it gives a month above 0) and one
// geographic row (when it gives a state); rows are never merged. The amounts and flags are the
// record's own members by the common rule.
#include <cstddef>
#include <iterator>

#include "datapipe/typed_fields.h"
#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/pipe/raw_pool_info.h"

#define PP_OF(type, code, shape, member) \
  { code, shape, offsetof(type, member), sizeof(type::member), #member }

namespace {

constexpr int32_t kBalloonExtMonth = 323;
constexpr int32_t kGeoState = 191;

const pp_field_row balloon_ext_rows[] = {
    PP_OF(rpi_balloon_ext, kBalloonExtMonth, PP_INT, balloon_ext_month),
    PP_OF(rpi_balloon_ext, 324, PP_DOUBLE, balloon_ext_coup_inc),
    PP_OF(rpi_balloon_ext, 325, PP_TEXT, balloon_ext_amort),
};

const pp_field_row geo_rows[] = {
    PP_OF(rpi_geo, kGeoState, PP_TEXT, geo_state),
    PP_OF(rpi_geo, 189, PP_INT, geo_type),
    PP_OF(rpi_geo, 190, PP_INT, geo_orig_year),
    PP_OF(rpi_geo, 192, PP_DOUBLE, geo_curbal),
    PP_OF(rpi_geo, 193, PP_DOUBLE, geo_curbal_pct),
    PP_OF(rpi_geo, 194, PP_INT, geo_loan_count),
    PP_OF(rpi_geo, 195, PP_DOUBLE, geo_loan_count_pct),
};

const pp_field_row amount_rows[] = {
    PP_OF(rpi, 71, PP_DOUBLE, netloss),
    PP_OF(rpi, 186, PP_INT, loss_is_carryover),
    PP_OF(rpi, 72, PP_DOUBLE, prepamt),
    PP_OF(rpi, 279, PP_DOUBLE, schedamt),
    PP_OF(rpi, 281, PP_DOUBLE, reported_int),
    PP_OF(rpi, 73, PP_DOUBLE, intshort),
    PP_OF(rpi, 74, PP_DOUBLE, ssrashort),
    PP_OF(rpi, 184, PP_INT, payoff_day),
    PP_OF(rpi, 185, PP_INT, assume_sched_prin),
    PP_OF(rpi, 285, PP_INT, assume_partial_prepay),
    PP_OF(rpi, 381, PP_INT, adjust_prepay_with_loss),
    PP_OF(rpi, 75, PP_DOUBLE, cfshort),
    PP_OF(rpi, 76, PP_DOUBLE, intloss),
    PP_OF(rpi, 77, PP_DOUBLE, intpmt),
    PP_OF(rpi, 78, PP_DOUBLE, prinpmt),
    PP_OF(rpi, 253, PP_INT, curserv_incl_master),
    PP_OF(rpi, 254, PP_INT, curserv_incl_trustee),
    PP_OF(rpi, 261, PP_TEXT, inherit_cdh_info),
    PP_OF(rpi, 280, PP_TEXT, balloonsched),
    PP_OF(rpi, 286, PP_DOUBLE, fc_profit),
};

// A new row takes its missing markers on every record, first or continuation, so a field the
// record leaves out is missing rather than zero.
template <typename Row, size_t N>
void fill_row(poolpipe *pp, Row **head, const pp_field_row (&rows)[N]) {
  Row *row = pp_append_zeroed(head);
  pp_convert_rows(pp, rows, N, reinterpret_cast<char *>(row), 1);
}

void convert_balloon_ext(poolpipe *pp, int32_t) {
  const int32_t month = pp_get_int_value(pp, kBalloonExtMonth);
  if (month == DP_NA_INT || month <= 0) return;
  fill_row(pp, &pp->rpi->balloon_ext_list, balloon_ext_rows);
}

void convert_geo(poolpipe *pp, int32_t) {
  const int32_t fldno = pp->fldno[kGeoState];
  const char *state = fldno >= 0 ? pp_get_text_value(pp, fldno) : nullptr;
  if (!state || !state[0]) return;
  fill_row(pp, &pp->rpi->geo_list, geo_rows);
}

} // namespace

const pp_field_group pp_balloon_ext_fields = {balloon_ext_rows, std::size(balloon_ext_rows),
                                              nullptr, convert_balloon_ext};
const pp_field_group pp_geo_fields = {geo_rows, std::size(geo_rows), nullptr, convert_geo};
const pp_field_group pp_amount_fields = {amount_rows, std::size(amount_rows), nullptr, nullptr};
