// ocmo_override_asset_read_ccf: reads a CCF file's header values, the balances as of a deal's
// cut-off date, or chosen cash-flow vectors by override code.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ccf/ccf_fields.h"
#include "api/ccf/ccf_messages.h"
#include "api/ocmo_ccf.h"
#include "api/ocmo_dates.h"
#include "clock/update_history.h"
#include "datapipe/datapipe.h"
#include "datapipe/dp_internal.h"
#include "deal/record/deal.h"

namespace {

// Copies a text without one leading and one trailing double quote, cut to the buffer's room.
void copy_unquoted(char *buffer, const char *text, size_t room) {
  if (!buffer || !text) return;
  size_t n = std::strlen(text);
  // Each quote is dropped on its own, so "ABC" gives ABC and an unclosed "ABC gives the same. A
  // lone quote leaves n at 0, and the length test keeps the next line from looking before the
  // text.
  if (n > 0 && text[0] == '"') ++text, --n;
  if (n > 0 && text[n - 1] == '"') --n;
  // The terminator lands at buffer[room] for a text that was cut, so the buffer needs room + 1
  // bytes.
  if (n > room) n = room;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

void read_header(dpp dp, OCMO_ACCF *p) {
  // Names are matched exactly and entries with other names are passed over. When a name occurs
  // twice the later entry wins; a header value the file lacks keeps what clear_header gave it.
  for (dataenvp e = dp->envs; e; e = e->next) {
    // A missing text counts as empty, which gives 0 for the numeric values.
    const char *name = e->name, *v = e->text ? e->text : "";
    while (*v == ' ') ++v;
    if (!std::strcmp(name, "ID1_DEALNAME")) copy_unquoted(p->accf_id1_dealname, v, MAX_CCF_ID_STR_LENGTH);
    else if (!std::strcmp(name, "ID2_TRNAME")) copy_unquoted(p->accf_id2_trname, v, MAX_CCF_ID_STR_LENGTH);
    else if (!std::strcmp(name, "COMMENT")) copy_unquoted(p->accf_comment_str, v, MAX_CCF_COMMENT_STR_LENGTH);
    else if (!std::strcmp(name, "BASE_PAYDATE")) p->accf_base_paydate = std::atol(v);
    else if (!std::strcmp(name, "FIRST_FORECASTED_DATE")) p->accf_first_forecasted_date = std::atol(v);
    else if (!std::strcmp(name, "ORIG_FIRST_PAYDATE")) p->accf_orig_first_paydate = std::atol(v);
    else if (!std::strcmp(name, "MATURITY")) p->accf_maturity = std::atol(v);
    else if (!std::strcmp(name, "CF_LENGTH")) p->accf_cf_length = std::atoi(v);
    else if (!std::strcmp(name, "NOTIONAL_FLAG")) p->accf_notional_flag = std::atoi(v);
    else if (!std::strcmp(name, "NO_WRITEDOWN_FLAG")) p->accf_no_writedown_flag = std::atoi(v);
    else if (!std::strcmp(name, "PRINCSHORT_PAYBACK_AS_INT_FLAG"))
      p->accf_princshort_payback_as_int_flag = std::atoi(v);
    else if (!std::strcmp(name, "FREQ")) p->accf_freq = std::atoi(v);
    else if (!std::strcmp(name, "FACE_AMT")) p->accf_face_amt = std::atof(v);
    else if (!std::strcmp(name, "CUR_COUPON")) p->accf_cur_coupon = std::atof(v);
  }
}

// Runs before read_header so that a value missing from the file comes back as 0 or an empty text
// instead of what the caller's record held before. The three text buffers are optional.
void clear_header(OCMO_ACCF *p) {
  for (char *b : {p->accf_id1_dealname, p->accf_id2_trname, p->accf_comment_str})
    if (b) b[0] = '\0';
  p->accf_base_paydate = p->accf_first_forecasted_date = p->accf_orig_first_paydate = 0;
  p->accf_maturity = 0;
  p->accf_cf_length = p->accf_notional_flag = p->accf_no_writedown_flag = 0;
  p->accf_princshort_payback_as_int_flag = p->accf_freq = 0;
  p->accf_face_amt = p->accf_cur_coupon = 0.0;
}

} // namespace

// Reads one field of the record the datapipe holds now. The record number i only serves the
// message. An unknown field name and a DP_NA_DBL value both give 1 with a message, and *out is set
// only on success.
int asset_read_ccf_get_val(dpp dp, const char *filename, int32_t i, const char *field, double *out,
                           char *msg) {
  const int32_t no = dp_fldname_to_fldno(dp, field);
  if (no < 0) {
    ccf_fail(msg, std::string("Unable to find \"") + field + "\" field in file " + filename);
    return 1;
  }
  const double v = dp_fld_dblval(dp, no, nullptr);
  if (v == DP_NA_DBL) {
    ccf_fail(msg, "Incorrect value in file " + std::string(filename) + " line " +
                      std::to_string(i) + " field " + field);
    return 1;
  }
  *out = v;
  return 0;
}

namespace {

// The limit of mode 1: the deal's cut-off date, else the determination date of the collateral
// pay date of its latest update.
int32_t curbal_limit(OCMO *h) {
  const int32_t cutoff = h->ocmo_cmop->hdr.cutoff_date;
  if (cutoff != 0) return cutoff;
  // Two conversions in a row: the update date gives the collateral pay date, and that gives the
  // determination date.
  const int32_t coll = ocmo_date_convert(h, OCMODATE_CDUDATE_TO_COLLPAYDATE,
                                         cm_latest_update_date(h->ocmo_cmop), nullptr, nullptr);
  return ocmo_date_convert(h, OCMODATE_COLLPAYDATE_TO_DETERMDATE, coll, nullptr, nullptr);
}

int read_records(OCMO *h, dpp dp, OCMO_ACCF *p) {
  const char *fn = p->accf_filename;
  const int32_t limit = p->accf_rw_mode == OCMORWCCF_READ_CURBAL ? curbal_limit(h) : 0;
  // Both ends count: a CF_LENGTH of 3 means four records, 0 to 3, as the writer lays them out.
  for (int32_t i = 0; i <= p->accf_cf_length; ++i) {
    // A file that ends before CF_LENGTH would leave the last record's values in place.
    if (dp_read_datapipe(dp) != 0)
      return ccf_fail(p->accf_errmsg, "Unable to read line " + std::to_string(i) + " of file " +
                                          std::string(fn));
    if (p->accf_rw_mode == OCMORWCCF_READ_VECTORS) {
      for (int32_t k = 0; k < p->accf_n_vectors; ++k) {
        const int32_t code = p->accf_vector_types[k];
        // Checked before the code indexes the name list, which holds 23 names.
        if (code < 0 || code >= 23)
          return ccf_fail(p->accf_errmsg, "Unknown override vector code " + std::to_string(code));
        // Record i goes to entry i of the caller's k-th vector, so the vectors follow the order of
        // accf_vector_types and not the order of the fields in the file.
        if (asset_read_ccf_get_val(dp, fn, i, ocmo_ovrdcf_type_namelist[code],
                                   &p->accf_vectors[k][i], p->accf_errmsg) != 0)
          return 2;
      }
      continue;
    }
    double v[4];
    const char *names[4] = {"VPAYDATES", "VBALANCE", "VUNREALIZED_WRITEDOWNACCUM", "VPIKCURBAL"};
    for (int32_t k = 0; k < 4; ++k)
      if (asset_read_ccf_get_val(dp, fn, i, names[k], &v[k], p->accf_errmsg) != 0) return 2;
    const long date = static_cast<long>(v[0]);
    // The last record dated on or before the limit supplies the balances, which relies on dates
    // that rise through the file. With a limit of 20240315 and records dated 20240225 and
    // 20240325, the second one ends the reading and the first one's values stay. Record 0 is taken
    // whatever its date, so there is a result even if the limit lies before the whole file.
    if (i > 0 && date > limit) return 0;
    p->accf_cur_balance = v[1];
    p->accf_cur_unrealized_writedownaccum = v[2];
    p->accf_cur_pikcurbal = v[3];
    p->accf_cur_paydate = date;
  }
  return 0;
}

} // namespace

extern "C" OCMO_API int ocmo_override_asset_read_ccf(OCMO *ocmop, OCMO_ACCF *p) {
  // The header comes from the file alone; the other modes are refused without a handle, because
  // the balance mode takes its cut-off date from the deal.
  if (!ocmop && p->accf_rw_mode != OCMORWCCF_READ_HEADER)
    return ccf_fail(p->accf_errmsg, "Null OCMO pointer can only be used in "
                                    "ocmo_override_asset_read_ccf() when the read mode is "
                                    "OCMORWCCF_READ_HEADER");
  dp_closer in{dp_open_datapipe(p->accf_filename, DP_READ, p->accf_filename, DP_FMT_IN_DATA,
                                nullptr, nullptr)};
  // A file that cannot be opened gives 1 and no message; the checks that fail later give 2 with
  // one.
  if (!in.dp) return 1;
  // In mode 2 the caller's vectors hold accf_cf_length + 1 values as it set it on entry; the
  // file's CF_LENGTH must not carry the reading past them.
  const int room = p->accf_cf_length;
  // Has to follow the saving of room, since it sets accf_cf_length to 0.
  clear_header(p);
  read_header(in.dp, p);
  // With vectors set up for a length of 360, a file whose CF_LENGTH is 480 is refused here, before
  // a record is read.
  if (p->accf_rw_mode == OCMORWCCF_READ_VECTORS && p->accf_cf_length > room)
    return ccf_fail(p->accf_errmsg, "CF_LENGTH " + std::to_string(p->accf_cf_length) +
                                        " of file " + std::string(p->accf_filename) +
                                        " exceeds the vectors' length " + std::to_string(room));
  dp_seek_datapipe(in.dp, 0, 0);
  // Header mode returns with these zeros, and so does a balance reading that fails at record 0.
  p->accf_cur_balance = p->accf_cur_unrealized_writedownaccum = p->accf_cur_pikcurbal = 0.0;
  p->accf_cur_paydate = 0;
  if (p->accf_rw_mode == OCMORWCCF_READ_CURBAL || p->accf_rw_mode == OCMORWCCF_READ_VECTORS)
    return read_records(ocmop, in.dp, p);
  return 0;
}
