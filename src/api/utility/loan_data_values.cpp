// The value side of loan data: a caller's single value or per-period forecast put into an item,
// an item's value for a period, a named item found on a pool or in a loose list, and a loan's
// value built from its properties when the loan itself has none.
#include "api/utility/loan_data_values.h"

#include <cstdio>
#include <cstring>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_loandata.h"
#include "deal/items/loan_data.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "parser/derivation/cdo_data.h"

const char CMO_LD_ABSENT[] = "";
const char CMO_LD_NO_TEXT[] = "";
const char CMO_LD_TEXTS_DIFFER[] = "";

namespace {

void set_single_value(cmop deal, cmo_loandata &v, const double *values, char **texts) {
  v.ld_numeric = 0;
  v.ld_strval = nullptr;
  v.ld_asof = 0;
  if (values) {
    v.ld_value = values[0];
    v.ld_numeric = 1;
  }
  if (texts && texts[0]) v.ld_strval = cm_intern_loandata_text(deal, texts[0]);
}

void set_forecast(cmop deal, cmo_loandata &v, int32_t n, const double *values, char **texts) {
  orvexsys_free(v.ld_forecast, 0, cmo_ctx(deal));
  v.ld_forecast = nullptr;
  if (n > 0) v.ld_forecast = cm_new_loandata_forecast(deal, n, values, texts);
}

// The item of that name in a loose list: the first character compared first, then the rest.
cmo_loandata_item *find_in_list(cmo_loandata_item *list, const char *name) {
  for (cmo_loandata_item *e = list; e; e = e->next)
    if (e->ld_name && e->ld_name[0] == name[0] && std::strcmp(e->ld_name, name) == 0) return e;
  return nullptr;
}

// The text accumulated over items: the item's text, or a marker.
void accumulate_text(const char *text, const char **acc) {
  if (!text) *acc = CMO_LD_NO_TEXT;
  else if (!*acc) *acc = text;
  else if (*acc != CMO_LD_NO_TEXT && *acc != CMO_LD_ABSENT && *acc != CMO_LD_TEXTS_DIFFER &&
           std::strcmp(*acc, text) != 0)
    *acc = CMO_LD_TEXTS_DIFFER;
}

const char *loan_name(const pool *pip) { return pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum; }

void put_message(char *message, const char *format, const char *a, const char *b,
                 const char *c = nullptr) {
  if (message) std::snprintf(message, CMO_LD_MESSAGE_SIZE, format, a, b, c);
}

} // namespace

int32_t cm_get_loandata_val(cmop, const cmo_loandata_item *item, int32_t period, double *number,
                            const char **text) {
  const cmo_loandata &v = item->ld;
  const auto *f = static_cast<const cmo_loandata_forecast *>(v.ld_forecast);
  int32_t found = 0;
  double value = 0.0;
  const char *t = v.ld_strval;
  if (f) {
    const int32_t i = period > f->n ? f->n : period < 0 ? 0 : period;
    if (f->values) {
      value = f->values[i];
      found = 1;
    } else if (v.ld_numeric) {
      value = v.ld_value;
      found = 1;
    }
    if (f->texts) t = f->texts[i];
  } else if (v.ld_numeric) {
    value = v.ld_value;
    found = 1;
  }
  if (found && number) *number = value;
  if (text) *text = t;
  return found;
}

int32_t cmo_get_pi_loandata(cmop deal, const pool *pip, int32_t number, const char *name,
                            cmo_loandata_item *list, int32_t period, double *out,
                            const char **acc) {
  cmo_loandata_item *item = pip ? cmo_find_pi_loandatap(deal, pip, number, name)
                                : (name ? find_in_list(list, name) : nullptr);
  if (!item) {
    if (out) *out = 0.0;
    if (acc) *acc = CMO_LD_ABSENT;
    return 1;
  }
  double value = 0.0;
  const char *text = nullptr;
  const int32_t has_number = cm_get_loandata_val(deal, item, period, &value, &text);
  if (out) *out = has_number ? value : 0.0;
  if (acc) accumulate_text(text, acc);
  return has_number || text ? 0 : 1;
}

int32_t cm_property_to_loan_forecast(cmop deal, const pool *pip, const mb_work *work,
                                     int32_t number, const char *name, int32_t scale, double *out,
                                     const char **text, char *message) {
  const int32_t period = work ? work->fx.w_per : 0;
  if (!pip->pi_loanattrp && number < 0) {
    put_message(message, "Can't find %s because loan %s has no commercial operating info", name,
                loan_name(pip));
    return 1;
  }
  double value = 0.0;
  const char *acc = nullptr;
  if (cmo_get_pi_loandata(deal, pip, number, name, nullptr, period, &value, &acc) == 0) {
    *out = scale && work ? value * work->fx.w_pmt_scale : value;
    if (text) *text = acc;
    return 0;
  }
  // Loans carry no property lists (PROPERTY records are refused when the collateral is read):
  // a loan without the item is a single-property loan that has no value of it.
  const char *item_name = name;
  if (number >= 0 && number < deal->loandata.n) item_name = deal->loandata.entries[number].ld_name;
  if (item_name) put_message(message, "Single-property loan %s has no %s info", loan_name(pip), item_name);
  return 1;
}

extern "C" {

void ocmo_set_loandata_forecast(OCMO *handle, cmo_loandata_item *item, int32_t n, double *values,
                                char **texts) {
  ocmo_entry(handle, "OCMO_SET_LOANDATA_FORECAST", [&] {
    cmop deal = handle->ocmo_cmop;
    if (n == OCMO_LOANDATA_SINGLE_VALUE) set_single_value(deal, item->ld, values, texts);
    else set_forecast(deal, item->ld, n, values, texts);
    // The CDO names of a forecast take their standard forms like those of the pools.
    if (n > 0 && cm_deal_wants_cdo_data(deal)) cmo_derive_cdo_data(deal, nullptr, n, item);
  });
}

int32_t ocmo_get_loandata_val(OCMO *handle, cmo_loandata_item *item, int32_t period,
                              double *number, char **text) {
  return ocmo_c_boundary(0, [&] {
    cmop deal = ocmo_entry_deal(handle, "OCMO_ADDL_INFO");
    cm_thread_get_cmoerrp(deal)->error_set = CMO_ERROR_NONE;
    deal->saved_column = 0;
    if (period == -1) {
      const auto *f = static_cast<const cmo_loandata_forecast *>(item->ld.ld_forecast);
      return f ? f->n : 0;
    }
    const char *t = nullptr;
    const int32_t found = cm_get_loandata_val(deal, item, period, number, text ? &t : nullptr);
    if (text) *text = const_cast<char *>(t);
    return found;
  });
}

int32_t ocmo_property_to_loan_forecast(OCMO *handle, pool *loan, mb_work *work, const char *name,
                                       int32_t scale, double *out, char **text, char *message) {
  int32_t result = 1;
  const int rc = ocmo_entry(handle, "OCMO_PROPERTY_TO_LOAN_FORECAST", [&] {
    const char *t = nullptr;
    result = cm_property_to_loan_forecast(handle->ocmo_cmop, loan, work, -1, name, scale, out, &t,
                                          message);
    if (text) *text = const_cast<char *>(t);
  });
  return rc == 0 ? result : 1;
}

} // extern "C"
