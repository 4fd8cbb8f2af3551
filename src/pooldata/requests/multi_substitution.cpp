// Multi-substitution files. The file's reader stays open in the connection between requests:
// each request takes the record chosen ahead by the previous one and chooses the next, so that
// successive requests walk the file; at its end the reader is released and the walk starts over.
// A record may be followed by history records of the same loan, which give its factors of
// earlier months.
#include "pooldata/requests/multi_substitution.h"

#include <cstring>
#include <string>

#include "datapipe/datapipe.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/files/file_names.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/pipe/raw_pool_info.h"

namespace {

constexpr int32_t kNotGiven = -32761;
constexpr int32_t kSubstituted = 2; // SUBST_FLAG of a loan substituted in

bool given(int32_t v) { return v != kNotGiven; }

bool is_history(const rpi *r) { return given(r->subst_hist_nmon) && r->subst_hist_nmon > 0; }

bool deal_is(const mpl *m, const char *deal) {
  return m->mpl_deal_name && std::strcmp(deal, m->mpl_deal_name) == 0;
}

// The record filter of the connection's mode: mode 0 wants this deal's loans substituted in
// this month; mode 1 also takes records that leave the deal, month or flag out; mode 2 takes
// records without a deal name.
bool passes_filter(const mpl *m, const rpi *r) {
  const bool deal_empty = r->dealname[0] == '\0';
  const bool month_now = r->subst_month == m->mpl_asof_month;
  const bool flag_in = r->subst_flag == kSubstituted;
  switch (m->mpl_multsubst_mode) {
  case 0: return deal_is(m, r->dealname) && month_now && flag_in;
  case 1:
    return (deal_empty || deal_is(m, r->dealname)) && (!given(r->subst_month) || month_now) &&
           (!given(r->subst_flag) || flag_in);
  case 2: return (deal_empty || deal_is(m, r->dealname)) && month_now && flag_in;
  default: return true;
  }
}

// Chooses the next fitting record into `into`; at the end of the file `into` is empty and the
// reader is released.
void choose_record(mpl *m, char *into) {
  poolpipe *pp = m->mpl_multsubst_pp;
  while (pp_read_one_pool(pp, into, sizeof m->mpl_multsubst_text, PP_READ_NEXT) == 0) {
    if (!is_history(pp->rpi) && passes_filter(m, pp->rpi)) return;
  }
  into[0] = '\0';
  pp_free_poolpipe(&m->mpl_multsubst_pp);
}

// The chosen record's factors of earlier months from the history records behind it; the
// reader is put back behind the chosen record. False when the record's conversion fails.
bool convert_history(mpl *m) {
  poolpipe *pp = m->mpl_multsubst_pp;
  if (pool_rpi_to_mpl_maybe_ovr(m, pp->rpi, 0) != 0) return false;
  const int64_t at = dp_getpos_datapipe(pp->dpp);
  while (pp_read_one_pool(pp, m->mpl_multsubst_next, sizeof m->mpl_multsubst_next,
                          PP_READ_NEXT) == 0) {
    const rpi *r = pp->rpi;
    if (std::strcmp(m->mpl_multsubst_next, m->mpl_multsubst_text) != 0) break;
    if (r->dealname[0] && !deal_is(m, r->dealname)) break;
    if (given(r->subst_hist_nmon) && r->subst_hist_nmon >= 1)
      pool_rpi_to_mpl_subst_hist(m, r, r->subst_hist_nmon);
  }
  dp_setpos_datapipe(pp->dpp, at);
  return true;
}

bool add_error(mpl *m, const std::string &line) {
  mpl_add_msg(m, line.c_str());
  return false;
}

// Opens the file and chooses its first fitting record; false after an error line.
bool open_file(mpl *m, const std::string &path) {
  m->mpl_multsubst_next[0] = '\0';
  m->mpl_multsubst_pp = mpl_pp_init_poolpipe(m, path.c_str());
  if (!m->mpl_multsubst_pp)
    return add_error(m, mpl_format("ERROR: multi-subst file not found: %s", path.c_str()));
  m->mpl_multsubst_pp->msg_fcn = nullptr;
  m->mpl_multsubst_pp->one_rec_per_pool = 1;
  m->mpl_multsubst_text[0] = '\0';
  choose_record(m, m->mpl_multsubst_text);
  if (!m->mpl_multsubst_text[0] && m->mpl_multsubst_mode != 1)
    return add_error(m, mpl_format("ERROR: no multi-subst pools found in file %s", path.c_str()));
  return true;
}

// The name a reader of `path` was opened under: the connection's path hook may map it.
std::string opened_name(mpl *m, const std::string &path) {
  if (!m->mpl_altpath_fcn) return path;
  const char *mapped = m->mpl_altpath_fcn(m->mpl_altpath_arg, path.c_str(), "rb");
  return mapped ? mapped : path;
}

const char *file_part(const char *name) {
  if (std::strncmp(name, "MULT:", 5) == 0) return name + 5;
  if (std::strncmp(name, "MT:", 3) == 0) return name + 3;
  return nullptr;
}

} // namespace

int32_t pool_handle_multsubst_loans(mpl *m) {
  const char *name = m->mpl_poolnum ? m->mpl_poolnum : "";
  if (name[0] == '@') mpl_not_supported("Display names of '@' pool numbers");
  const char *file = file_part(name);
  if (!file) return 0;
  // The file name comes from the deal's pool number: it must not lead out of the directory.
  if (!pool_plain_file_part(file)) {
    mpl_add_msg(m, mpl_format("ERROR: multi-subst file name (%s) is not a plain file name\n", file)
                       .c_str());
    return 1;
  }
  const std::string path =
      std::string(m->mpl_multsubst_dir ? m->mpl_multsubst_dir : "") + '/' + file;
  if (m->mpl_multsubst_pp && opened_name(m, path) != m->mpl_multsubst_pp->fname)
    pp_free_poolpipe(&m->mpl_multsubst_pp);
  if (!m->mpl_multsubst_pp) {
    if (!open_file(m, path)) return 1;
  } else {
    std::memcpy(m->mpl_multsubst_text, m->mpl_multsubst_next, sizeof m->mpl_multsubst_text);
  }
  if (m->mpl_multsubst_pp && given(m->mpl_multsubst_pp->rpi->subst_hist_nmon) &&
      !convert_history(m))
    return 1;
  m->mpl_multsubst_next[0] = '\0';
  if (m->mpl_multsubst_pp) choose_record(m, m->mpl_multsubst_next);
  m->mpl_poolnum = m->mpl_multsubst_text;
  return 0;
}
