// The step-up and component groups of the record conversion, read on every record whatever the
// ARM flag: a record with a step term or date adds one rate step to the pool's step-up record,
// a record with a component number adds one component. Steps and components stand in the order
// of the records that carry them and are never merged.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "datapipe/typed_fields.h"
#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/pipe/raw_pool_info.h"

#define PP_ARMC_ROW(code, shape, member) \
  { code, shape, offsetof(rpi_armc, member), sizeof(rpi_armc::member), #member }

namespace {

constexpr int32_t kStepTerm = 387;
constexpr int32_t kStepDate = 388;
constexpr int32_t kStepValue = 389;
constexpr int32_t kStepWacValue = 390;
constexpr int32_t kCompnum = 64;

// The step keywords; their values go into the new element of the step-up record's arrays, so
// these rows only name them for the reader's check of the fields a file carries.
const pp_field_row stepup_rows[] = {
    {kStepTerm, PP_INT, 0, sizeof(int32_t), "stepup_rate_term"},
    {kStepDate, PP_DATE, 0, sizeof(int32_t), "stepup_rate_date"},
    {kStepValue, PP_DOUBLE, 0, sizeof(double), "stepup_rate_value"},
    {kStepWacValue, PP_DOUBLE, 0, sizeof(double), "stepup_rate_wac_value"},
};

const pp_field_row armc_rows[] = {
    PP_ARMC_ROW(kCompnum, PP_TEXT, compnum),
    PP_ARMC_ROW(65, PP_DOUBLE, compcurbal),
    PP_ARMC_ROW(66, PP_DOUBLE, compcoupon),
    PP_ARMC_ROW(67, PP_DOUBLE, compmargin),
    PP_ARMC_ROW(68, PP_DOUBLE, complifecap),
    PP_ARMC_ROW(69, PP_DOUBLE, complifeflr),
    PP_ARMC_ROW(70, PP_DATE, compresetdate),
    PP_ARMC_ROW(291, PP_DATE, comppaymresetdate),
    PP_ARMC_ROW(196, PP_DOUBLE, comppct),
    PP_ARMC_ROW(288, PP_DOUBLE, compwac),
    PP_ARMC_ROW(289, PP_DOUBLE, compserv),
    PP_ARMC_ROW(287, PP_DOUBLE, comporigrate),
    PP_ARMC_ROW(304, PP_INT, compinteaser),
};

template <typename T> T *grown(T *array, int32_t n) {
  const auto size = static_cast<int32_t>(sizeof(T));
  return static_cast<T *>(pp_realloc(array, (n - 1) * size, n * size));
}

// Reads one row's value into `slot` by the common rule (nothing stored when it is missing).
void read_into(poolpipe *pp, int32_t code, pp_shape shape, void *slot) {
  const pp_field_row row = {code, shape, 0, shape == PP_DOUBLE ? sizeof(double) : sizeof(int32_t),
                            ""};
  pp_convert_rows(pp, &row, 1, static_cast<char *>(slot), 0);
}

// A step is added when the record gives a term (0 included) or a date.
void convert_stepup(poolpipe *pp, int32_t) {
  int32_t term = DP_NA_INT, date = 0;
  read_into(pp, kStepTerm, PP_INT, &term);
  read_into(pp, kStepDate, PP_DATE, &date);
  if (term == DP_NA_INT && date == 0) return;
  rpi *r = pp->rpi;
  if (!r->stepup_info)
    r->stepup_info = static_cast<rpi_stepup_info *>(pp_alloc_zeroed(sizeof(rpi_stepup_info)));
  rpi_stepup_info *s = r->stepup_info;
  const int32_t n = ++s->n_steps;
  s->stepup_rate_term = grown(s->stepup_rate_term, n);
  s->stepup_rate_date = grown(s->stepup_rate_date, n);
  s->stepup_rate_value = grown(s->stepup_rate_value, n);
  s->stepup_rate_wac_value = grown(s->stepup_rate_wac_value, n);
  const int32_t i = n - 1;
  s->stepup_rate_term[i] = DP_NA_INT;
  s->stepup_rate_date[i] = 0;
  s->stepup_rate_value[i] = DP_NA_DBL;
  s->stepup_rate_wac_value[i] = DP_NA_DBL;
  read_into(pp, kStepTerm, PP_INT, &s->stepup_rate_term[i]);
  read_into(pp, kStepDate, PP_DATE, &s->stepup_rate_date[i]);
  read_into(pp, kStepValue, PP_DOUBLE, &s->stepup_rate_value[i]);
  read_into(pp, kStepWacValue, PP_DOUBLE, &s->stepup_rate_wac_value[i]);
}

// A component is added when the record gives a component number; its members start at their
// missing markers on every record.
void convert_armc(poolpipe *pp, int32_t) {
  const int32_t fldno = pp->fldno[kCompnum];
  const char *num = fldno >= 0 ? pp_get_text_value(pp, fldno) : nullptr;
  if (!num || !num[0]) return;
  rpi_armc *c = pp_append_zeroed(&pp->rpi->armc_list);
  pp_convert_rows(pp, armc_rows, std::size(armc_rows), reinterpret_cast<char *>(c), 1);
}

} // namespace

const pp_field_group pp_stepup_fields = {stepup_rows, std::size(stepup_rows), nullptr,
                                         convert_stepup};
const pp_field_group pp_armc_fields = {armc_rows, std::size(armc_rows), nullptr, convert_armc};
