// The pool-pipe reader: opening a POOLPIPE file, finding and reading its pools record by record,
// and freeing readers with everything they own.
#include "pooldata/pipe/poolpipe_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "datapipe/typed_fields.h"
#include "pooldata/pipe/field_rows.h"
#include "util/alloc.h"
#include "util/case_files.h"

namespace {

constexpr int32_t kMaxLoandataName = 40; // characters after "@LD_" or "@LDX_"
constexpr int32_t kMaxLoanvalName = 100; // characters after "@LV_"

// The datapipe's messages reach the owner's hook with the reader as its first argument.
void reader_message(void *arg, const char *text) {
  auto *pp = static_cast<poolpipe *>(arg);
  if (pp->msg_fcn) pp->msg_fcn(pp, text);
}

void say(poolpipe *pp, const std::string &text) {
  if (pp->msg_fcn) pp->msg_fcn(pp, text.c_str());
}

std::string with_name(const char *format_head, const char *name) {
  return std::string(format_head) + name + ")\n";
}

// Opens the datapipe from the format file, else the format text, else the data file's head.
// A format text is handed to the datapipe as its lines, which it reads during the open.
dpp open_datapipe(poolpipe *pp, const char *fmt_text, const char *fmt_fname) {
  dp_msg_fcn hook = pp->msg_fcn ? reader_message : nullptr;
  if (fmt_fname) return dp_open_datapipe(pp->fname, DP_READ, fmt_fname, DP_FMT_FILE, hook, pp);
  if (!fmt_text) return dp_open_datapipe(pp->fname, DP_READ, nullptr, DP_FMT_IN_DATA, hook, pp);
  std::vector<std::string> lines;
  for (const char *at = fmt_text; *at;) {
    const char *end = std::strchr(at, '\n');
    if (!end) end = at + std::strlen(at);
    std::string line(at, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = *end ? end + 1 : end;
  }
  std::vector<char *> cells;
  for (std::string &line : lines) cells.push_back(line.data());
  cells.push_back(nullptr);
  return dp_open_datapipe(pp->fname, DP_READ, cells.data(), DP_FMT_LINES, hook, pp);
}

bool begins_with(const char *name, const char *prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The first fault of the file's field names, in the order the checks run, or empty: a loan-data
// name too long, a loan-value name too long, no POOLNUM, a field whose conversion is not built.
std::string field_fault(poolpipe *pp) {
  dpp dp = pp->dpp;
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const char *name = dp->fmts[i].name;
    const size_t n = std::strlen(name);
    const size_t prefix = begins_with(name, "@LD_") ? 4 : begins_with(name, "@LDX_") ? 5 : 0;
    if (!prefix) continue;
    if (n - prefix > kMaxLoandataName) return with_name("ERROR: LOANDATA field name too long (", name);
    pp->has_loandata = 1;
  }
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const char *name = dp->fmts[i].name;
    if (!begins_with(name, "@LV_")) continue;
    if (std::strlen(name) - 4 > kMaxLoanvalName)
      return with_name("ERROR: LOANVAL field name too long (", name);
    pp->has_loanval = 1;
  }
  if (pp->fldno[PP_KW_POOLNUM] < 0) return "ERROR: POOLNUM field missing in override file";
  bool converted[PP_N_KEYWORDS] = {};
  for (size_t g = 0; g < pp_n_field_groups; ++g)
    for (size_t i = 0; i < pp_field_groups[g]->count; ++i)
      converted[pp_field_groups[g]->rows[i].code] = true;
  for (size_t i = 0; i < pp_n_unread_keywords; ++i) converted[pp_unread_keywords[i]] = true;
  for (int32_t k = 0; k < PP_N_KEYWORDS; ++k) {
    if (pp->fldno[k] >= 0 && !converted[k])
      return std::string("ERROR: POOLPIPE field ") + poolpipe_keyword_list[k] +
             " pp_dpp_to_rpi is not supported yet\n";
  }
  return {};
}

// A record's text of a keyword the reader tests; null when the file lacks the field or the
// record leaves it empty.
const char *record_text(poolpipe *pp, int32_t code) {
  const int32_t fldno = pp->fldno[code];
  if (fldno < 0) return nullptr;
  const char *text = pp_get_text_value(pp, fldno);
  return text && *text ? text : nullptr;
}

bool passes_filters(poolpipe *pp) {
  if (pp->dealname_filter && pp->fldno[PP_KW_DEALNAME] >= 0) {
    const char *deal = record_text(pp, PP_KW_DEALNAME);
    if (!deal) return false;
    const bool by_prefix = pp->dealname_prefix && begins_with(deal, pp->dealname_prefix);
    if (std::strcmp(deal, pp->dealname_filter) != 0 && !by_prefix) return false;
  }
  if (pp->alternate_id_filter && pp->fldno[PP_KW_ALTERNATE_ID] >= 0) {
    const char *id = record_text(pp, PP_KW_ALTERNATE_ID);
    if (!id || std::strcmp(id, pp->alternate_id_filter) != 0) return false;
  }
  return true;
}

void set_cur_poolnum(poolpipe *pp, const char *number) {
  pp_free_text(&pp->cur_poolnum);
  pp->cur_poolnum = orvexsys_cpymalloc(number, nullptr);
}

// Rewinds and puts the sought number into the value array as the key of the POOLNUM field; the
// key points at the reader's own copy, which the datapipe does not take over. A value array
// handed over to the loan data is replaced first: a read makes a fresh one.
bool set_poolnum_key(poolpipe *pp, const char *number) {
  dpp dp = pp->dpp;
  dp_seek_datapipe(dp, 0, 0);
  if (!dp->vals) {
    dp_read_datapipe(dp);
    dp_seek_datapipe(dp, 0, 0);
  }
  set_cur_poolnum(pp, number);
  if (!dp->vals || !pp->cur_poolnum) return false;
  dataval *key = &dp->vals[pp->fldno[PP_KW_POOLNUM]];
  dp_clear_dataval_fld(dp, key);
  if (key->kind != DPV_STRING) {
    if (dp->msgfcn) dp->msgfcn(dp->msgarg, DP_MSG_SET_MISMATCH);
    return false;
  }
  key->v.s = pp->cur_poolnum;
  return true;
}

bool find_by_number(poolpipe *pp, const char *number) {
  if (!set_poolnum_key(pp, number)) return false;
  while (true) {
    if (dp_seek_datapipe(pp->dpp, 4, pp->fldno[PP_KW_POOLNUM]) != 0) return false;
    if (dp_read_datapipe(pp->dpp) != 0) return false;
    if (passes_filters(pp)) return true;
  }
}

// No filter applies here. With no such pool the datapipe moves to its end, so that a following
// read of the next pool finds none either.
bool find_at_or_after(poolpipe *pp, const char *number) {
  if (!set_poolnum_key(pp, number)) return false;
  if (dp_seek_datapipe(pp->dpp, 5, pp->fldno[PP_KW_POOLNUM]) != 0) {
    dp_seek_datapipe(pp->dpp, 1, 0);
    return false;
  }
  return dp_read_datapipe(pp->dpp) == 0;
}

bool find_first_record(poolpipe *pp, const char *number, int32_t mode) {
  switch (mode) {
  case PP_READ_NEXT: return dp_read_datapipe(pp->dpp) == 0;
  case PP_READ_BY_NUMBER: return number && find_by_number(pp, number);
  case PP_READ_AT_OR_AFTER: return number && find_at_or_after(pp, number);
  default: return false;
  }
}

// The record just read continues the pool: it carries the pool's number and passes the filters.
bool continues_pool(poolpipe *pp) {
  const char *number = record_text(pp, PP_KW_POOLNUM);
  if (!number || !pp->cur_poolnum || std::strcmp(number, pp->cur_poolnum) != 0) return false;
  return passes_filters(pp);
}

} // namespace

poolpipe *pp_init_poolpipe_full(const char *fname, const char *fmt_text, const char *fmt_fname,
                                pp_msg_fcn_t msg_fcn, void *msg_arg) {
  if (!fname || locase_access(fname, 0) != 0) return nullptr;
  auto *pp = static_cast<poolpipe *>(pp_alloc_zeroed(sizeof(poolpipe)));
  pp->rpi = static_cast<rpi *>(pp_alloc_zeroed(sizeof(rpi)));
  pp->fname = orvexsys_cpymalloc(fname, nullptr);
  pp->msg_fcn = msg_fcn;
  pp->msg_arg = msg_arg;
  pp->dpp = pp->fname ? open_datapipe(pp, fmt_text, fmt_fname) : nullptr;
  if (!pp->dpp) {
    pp_free_poolpipe(&pp);
    return nullptr;
  }
  for (int32_t k = 0; k < PP_N_KEYWORDS; ++k)
    pp->fldno[k] = dp_fldname_to_fldno(pp->dpp, poolpipe_keyword_list[k]);
  const std::string fault = field_fault(pp);
  if (!fault.empty()) {
    say(pp, fault);
    pp_free_poolpipe(&pp);
  }
  return pp;
}

poolpipe *pp_init_poolpipe(const char *fname, const char *fmt_text, pp_msg_fcn_t msg_fcn,
                           void *msg_arg) {
  return pp_init_poolpipe_full(fname, fmt_text, nullptr, msg_fcn, msg_arg);
}

int32_t pp_read_one_pool(poolpipe *pp, char *poolnum, int32_t poolnum_size, int32_t mode) {
  if (!pp || !pp->dpp || !find_first_record(pp, poolnum, mode)) return 1;
  pp_dpp_to_rpi(pp, 0);
  if (mode != PP_READ_BY_NUMBER) {
    const char *number = pp->rpi->poolnum ? pp->rpi->poolnum : "";
    set_cur_poolnum(pp, number);
    if (poolnum && poolnum_size > 0) {
      std::strncpy(poolnum, number, poolnum_size - 1);
      poolnum[poolnum_size - 1] = '\0';
    }
  }
  if (pp->one_rec_per_pool) return 0;
  dpp dp = pp->dpp;
  while (true) {
    const int64_t at = dp_getpos_datapipe(dp);
    if (dp_read_datapipe(dp) != 0 || !continues_pool(pp)) {
      dp_setpos_datapipe(dp, at);
      return 0;
    }
    pp_dpp_to_rpi(pp, 1);
  }
}

// The loan data is released before the datapipe closes, because its value arrays are released
// through the datapipe.
void pp_free_poolpipe(poolpipe **slot) {
  if (!slot) return;
  poolpipe *pp = *slot;
  while (pp) {
    if (pp->rpi) {
      pp_free_rpi_lists(pp->rpi);
      pp_free_rpi_texts(pp->rpi);
      orvexsys_free(pp->rpi, 0, nullptr);
    }
    dp_close_datapipe(&pp->dpp);
    pp_free_text(&pp->fname);
    pp_free_text(&pp->cur_poolnum);
    poolpipe *next = pp->next;
    orvexsys_free(pp, 0, nullptr);
    pp = next;
  }
  *slot = nullptr;
}
