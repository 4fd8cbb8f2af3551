// Life of the master pool list connection: creation, the two cleans and the release.
#include "pooldata/masterlist/connection_life.h"

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "deal/items/pibond_vects.h"
#include "expr/parseval.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/masterlist/loan_data_items.h"
#include "pooldata/pipe/poolpipe_reader.h"

namespace {

// Failure ends the program, so callers use the result without a null check. The count must be
// above 0, since calloc may return null for an empty block and that would abort too. The memory
// belongs to the C heap and goes back through std::free.
template <typename T>
T *zeroed(size_t count) {
  void *block = std::calloc(count, sizeof(T));
  if (!block) std::abort(); // nothing of a half-built connection could be used
  return static_cast<T *>(block);
}

// Nulling the slot makes a repeated release harmless, which matters because pool_fini_conn
// releases texts that an earlier clean may already have freed.
void free_text(char **slot) {
  std::free(*slot);
  *slot = nullptr;
}

// The extended history vectors are not allocated by pool_init_conn, so a null vector or a count of
// 0 is skipped.
template <typename T>
void clear_vector(T *v, int32_t n) {
  if (v && n > 0) std::memset(v, 0, sizeof(T) * n);
}

// The loan attributes are cleared together: texts empty, numbers 0, then the markers.
void clear_loan_attributes(mpl *m) {
  // The name pointer lies inside the range zeroed below, so its text has to be freed first or the
  // memset would lose it.
  free_text(&m->mpl_poolname);
  // The range follows declaration order in `mpl`: a field placed between mpl_property and
  // mpl_curdraw is zeroed as well, and an owned pointer placed there needs its own release before
  // the memset.
  char *from = reinterpret_cast<char *>(&m->mpl_property);
  char *to = reinterpret_cast<char *>(&m->mpl_curdraw) + sizeof(m->mpl_curdraw);
  std::memset(from, 0, static_cast<size_t>(to - from));
  // The markers go in after the memset, which would otherwise turn them into 0, a value that reads
  // as given.
  m->mpl_actfactor = kMplNotGiven;
  m->mpl_maxdraw = kMplNotGiven;
  m->mpl_curdraw = kMplNotGiven;
  m->mpl_drawterm = static_cast<int32_t>(kMplNotGiven);
}

// The values of the POOLPIPE conversion: the taken-over texts released, the block cleared.
void clear_conversion_values(mpl *m) {
  // These texts are declared outside the block zeroed below, so they are released and nulled one
  // by one.
  for (char **text : {&m->mpl_amortsched, &m->mpl_intsched, &m->mpl_callsched, &m->mpl_callprot,
                      &m->mpl_addl_asset_string, &m->mpl_mosdelinq_table, &m->mpl_drawlockout,
                      &m->mpl_stepupsched, &m->mpl_stepupschedmonths})
    free_text(text);
  std::free(m->mpl_wlrec);
  m->mpl_wlrec = nullptr;
  // Everything from mpl_balloonsched to mpl_deferint is a plain number or a character array. An
  // owned pointer added between them would leak here.
  char *from = reinterpret_cast<char *>(&m->mpl_balloonsched);
  char *to = reinterpret_cast<char *>(&m->mpl_deferint) + sizeof(m->mpl_deferint);
  std::memset(from, 0, static_cast<size_t>(to - from));
  // Index 0 is a valid entry of the balloon schedule list, so not given is -1 and is set after the
  // memset.
  m->mpl_balloonsched = -1;
}

// Reads mpl_want_hist and mpl_n_hist_req to decide what to clear, so it has to run before either
// is reset. With mpl_n_hist_req 24, the extended vectors hold 36 entries, of which 0 to 23 are
// cleared and 24 to 35 stay.
void clear_histories(mpl *m) {
  clear_vector(m->mpl_factors, kMplHistMonths);
  if (m->mpl_want_hist) {
    clear_vector(m->mpl_hist_curwac, kMplHistMonths);
    clear_vector(m->mpl_hist_curnet, kMplHistMonths);
    clear_vector(m->mpl_hist_curwam, kMplHistMonths);
    clear_vector(m->mpl_hist_curwala, kMplHistMonths);
  }
  m->mpl_n_factors = 0;
  // The last 12 entries of the extended vectors are kept.
  clear_vector(m->mpl_xfactors, m->mpl_n_hist_req);
  if (m->mpl_want_hist) {
    clear_vector(m->mpl_xhist_curwac, m->mpl_n_hist_req);
    clear_vector(m->mpl_xhist_curnet, m->mpl_n_hist_req);
    clear_vector(m->mpl_xhist_curwam, m->mpl_n_hist_req);
    clear_vector(m->mpl_xhist_curwala, m->mpl_n_hist_req);
  }
}

// Only the two texts are nulled. The vector pointers keep their old values, so no clean may run
// between this call and the release of the record itself.
void release_vectors(mpl *m) {
  free_text(&m->mpl_msg);
  free_text(&m->mpl_pathbuf);
  std::free(m->mpl_factors);
  std::free(m->mpl_hist_curwac);
  std::free(m->mpl_hist_curnet);
  std::free(m->mpl_hist_curwam);
  std::free(m->mpl_hist_curwala);
  std::free(m->mpl_xfactors);
  std::free(m->mpl_xhist_curwac);
  std::free(m->mpl_xhist_curnet);
  std::free(m->mpl_xhist_curwam);
  std::free(m->mpl_xhist_curwala);
}

} // namespace

// Only a failed allocation of the record itself gives null; a failed buffer allocation aborts. A
// record handed in must come from the C heap, because pool_fini_conn ends with std::free on it.
mpl *pool_init_conn(mpl *m) {
  if (!m) m = static_cast<mpl *>(std::calloc(1, sizeof(mpl)));
  if (!m) return nullptr;
  m->mpl_msg = zeroed<char>(kMplMsgBufSize);
  m->mpl_pathbuf = zeroed<char>(kMplPathBufSize);
  m->mpl_factors = zeroed<double>(kMplHistMonths);
  m->mpl_n_factors = kMplHistMonths;
  m->mpl_state = zeroed<char>(6);
  m->mpl_zip = zeroed<char>(11);
  // Creates the first ARM entry only because mpl_armp is still null, one reason why a record
  // handed in has to be zero-filled.
  pool_mpl_armp(m);
  m->mpl_files = zeroed<mplfile>(kMplFileSlots);
  m->mpl_actfactor = kMplNotGiven;
  return m;
}

// Keeps the buffers, the open file slots, the ARM list and the caller's settings, so the next
// request can reuse them.
int32_t pool_clean_mpl(mpl *m) {
  m->mpl_gnma_construction = 0;
  m->mpl_gnma_project = 0;
  m->mpl_poolnum_value = 0;
  m->mpl_pooltype = 0;
  m->mpl_issue_month = 0;
  m->mpl_first_pay_month = 0;
  m->mpl_issue_given = 0;
  m->mpl_matur_month = 0;
  m->mpl_curnet = 0.0;
  m->mpl_curwam = 0;
  m->mpl_origwam = 0;
  m->mpl_origwala = 999;
  m->mpl_origterm = 0;
  m->mpl_amortterm = 0;
  m->mpl_ioperiod = 0;
  m->mpl_curwac = 0.0;
  m->mpl_origwac = 0.0;
  m->mpl_curwala = 999;
  m->mpl_origbal = 0.0;
  m->mpl_cusip[0] = '\0';
  m->mpl_paymfreq = 0;
  m->mpl_prefundterm = 0;
  m->mpl_prefundtype = 0;
  m->mpl_prefundrate = -999.0;
  m->mpl_amort_beyond_balloon = 0;
  m->mpl_giant = 0;
  m->mpl_mega_avg_wac = 0.0;
  m->mpl_mega_avg_net = 0.0;
  m->mpl_mega_avg_wam = 0;
  m->mpl_mega_avg_wala = 0;
  m->mpl_mega_avg_factor = kMplNotGiven;
  if (m->mpl_state) m->mpl_state[0] = '\0';
  if (m->mpl_zip) m->mpl_zip[0] = '\0';
  m->mpl_nmon2nextpay = -999;
  clear_loan_attributes(m);
  m->mpl_msg_flag = 0;
  m->mpl_prepamt = 0.0;
  m->mpl_netloss = 0.0;
  m->mpl_orig_ltv = 0.0;
  m->mpl_cur_ltv = 0.0;
  m->mpl_intshort_rate = m->mpl_ssrashort_rate = m->mpl_intloss_rate = 0.0;
  m->mpl_intshort = m->mpl_ssrashort = m->mpl_intloss = 0.0;
  m->mpl_cfshort = m->mpl_fc_profit = 0.0;
  m->mpl_curpmt = 0.0;
  m->mpl_arm_state = 0;
  m->mpl_geo_state = 0;
  m->mpl_arm_plan[0] = '\0';
  m->mpl_orignet = 0.0;
  m->mpl_ovr_slot = -1;
  m->mpl_multsubst_text[0] = '\0';
  m->mpl_mos_extended = 0;
  // The items are freed through the allocation context of the requesting deal, so mpl_ocmop must
  // still be set at this point.
  pool_free_ldp_list(mpl_ldp_deal(m), &m->mpl_ldp);
  clear_histories(m);
  clear_conversion_values(m);
  return 0;
}

// pool_clean_mpl comes first because it still needs mpl_ocmop to free the loan-data items and
// mpl_want_hist to choose the history vectors; both are reset below.
void pool_clean_mpl_all(mpl *m) {
  pool_clean_mpl(m);
  m->mpl_alt_poolnum[0] = '\0';
  m->mpl_poolnum_starred = 0;
  m->mpl_prefix[0] = '\0';
  m->mpl_factor_base = 0.0;
  m->mpl_io_given = 0;
  m->mpl_ioperiod_orig = 0;
  m->mpl_daycount = 0;
  m->mpl_businessday = 0;
  m->mpl_ocmop = nullptr;
  m->mpl_pip = nullptr;
  m->mpl_fwd_factor = 0.0;
  m->mpl_fwd_yymm = 0;
  m->mpl_prev_factor = 0.0;
  m->mpl_fix_dates = 0;
  m->mpl_want_hist = 0;
  m->mpl_assume_sched_princ = 0;
  m->mpl_netcpn = 0.0;
  m->mpl_curserv = 0.0;
  m->mpl_cf_servfee = 0.0;
  m->mpl_curwam_pi = 0;
  m->mpl_wam_pi = 0;
  m->mpl_curwala_pi = 999;
  m->mpl_wala_pi2 = 999;
  m->mpl_amortterm_pi = 0;
  m->mpl_balloonterm = 0;
  m->mpl_intpmt = -1e29;
  m->mpl_servfee = -999.0;
  std::memset(m->mpl_given_flags, 0, sizeof(m->mpl_given_flags));
  m->mpl_subst_flag = 0;
  m->mpl_subst_month = 0;
  m->mpl_index_override = -1;
  m->mpl_prev_file_flag = 0;
  m->mpl_allow_neg_curserv = 0;
  m->mpl_last_sched_bal = -1e29;
  // The marks the loan data gave belong to the pool read last.
  m->paiddown_date = 0;
  m->multifamily = 0;
  m->umbs = 0;
  free_text(&m->mpl_ext_index_name);
  m->mpl_collat_asof_date = 0;
  // Leaves the list empty, unlike after pool_init_conn; the next pool_mpl_armp call creates a new
  // first entry.
  pool_free_armp(&m->mpl_armp);
  pool_free_balloon_extensionp(&m->mpl_balloon_ext);
  m->mpl_n_balloon_ext = 0;
}

int32_t pool_fini_conn(mpl **ref) {
  if (!ref || !*ref) return 0;
  mpl *m = *ref;
  release_vectors(m);
  if (m->mpl_files) {
    // Each slot is closed while the record and the slot array still exist, since the call takes
    // both.
    for (int32_t i = 0; i < kMplFileSlots; ++i) pool_fini_mplfile(m, &m->mpl_files[i]);
    std::free(m->mpl_files);
  }
  free_text(&m->mpl_state);
  free_text(&m->mpl_zip);
  free_text(&m->mpl_poolname);
  free_text(&m->mpl_ext_index_name);
  // A list the engine did not take over is released only when no one else holds it.
  if (m->mpl_fini_frees_ldp) pool_free_ldp_list(mpl_ldp_deal(m), &m->mpl_ldp);
  clear_conversion_values(m);
  cm_free_pibond(m->mpl_pibond);
  std::free(m->mpl_wl_raw);
  pool_free_armp(&m->mpl_armp);
  pool_free_balloon_extensionp(&m->mpl_balloon_ext);
  pool_free_geop(&m->mpl_geop);
  pp_free_poolpipe(&m->mpl_multsubst_pp);
  std::free(m);
  *ref = nullptr;
  return 0;
}

// The record is created on first use, so a null mpl_wlrec means that no status was stored.
// pool_clean_mpl frees it, and a pointer returned here must not be kept across a clean.
mpl_wl_status *wl_status(mpl *m) {
  if (!m->mpl_wlrec) {
    m->mpl_wlrec = static_cast<mpl_wl_status *>(std::calloc(1, sizeof(mpl_wl_status)));
    if (!m->mpl_wlrec) std::abort(); // nothing of a half-built pool could be used
  }
  return m->mpl_wlrec;
}

void free_wl_status(mpl *m) {
  std::free(m->mpl_wlrec);
  m->mpl_wlrec = nullptr;
}

mpl_arm_entry *pool_mpl_armp(mpl *m) {
  if (!m->mpl_armp) {
    m->mpl_armp = zeroed<mpl_arm_entry>(1);
    m->mpl_armp->MARGIN = kMplNotGiven;
  }
  return m->mpl_armp;
}

// Entries own their step-up arrays, subname and formula, and these go before the entry. The link
// is read before the entry is freed.
int32_t pool_free_armp(mpl_arm_entry **ref) {
  if (!ref) return 0;
  for (mpl_arm_entry *e = *ref; e;) {
    mpl_arm_entry *next = e->next;
    // The index name may point to text the entry does not own, so the flag decides whether it is
    // freed.
    if (e->arm_index_name_owned) std::free(const_cast<char *>(e->arm_index_name));
    if (mpl_arm_stepup *s = e->arm_stepup) {
      std::free(s->months);
      std::free(s->dates);
      std::free(s->rates);
      std::free(s->spreads);
      std::free(s);
    }
    std::free(e->arm_index_subname);
    if (e->arm_nextstage_margin_formula) free_expr_unlink(e->arm_nextstage_margin_formula);
    std::free(e);
    e = next;
  }
  *ref = nullptr;
  return 0;
}

namespace {

// Suits only entries that own nothing but themselves. A type that gains an owned pointer needs its
// own loop, as pool_free_armp has.
template <typename T>
int32_t free_plain_list(T **ref) {
  if (!ref) return 0;
  for (T *e = *ref; e;) {
    T *next = e->next;
    std::free(e);
    e = next;
  }
  *ref = nullptr;
  return 0;
}

} // namespace

int32_t pool_free_geop(mpl_geo_entry **ref) { return free_plain_list(ref); }

int32_t pool_free_balloon_extensionp(mpl_balloon_ext_entry **ref) { return free_plain_list(ref); }

char *mpl_copy_text(const char *text) {
  if (!text) return nullptr;
  // The count includes the terminator, so "ABC" takes 4 bytes and even an empty text allocates 1.
  const size_t n = std::strlen(text) + 1;
  char *copy = zeroed<char>(n);
  std::memcpy(copy, text, n);
  return copy;
}

void mpl_set_msg(mpl *m, const std::string &text) {
  if (!m->mpl_msg) return;
  // Longer text is cut to 5000 characters, which puts the terminator at index 5000 at the latest,
  // inside the 5002-byte buffer.
  const size_t n = text.size() < static_cast<size_t>(kMplMsgLimit) ? text.size() : kMplMsgLimit;
  std::memcpy(m->mpl_msg, text.data(), n);
  m->mpl_msg[n] = '\0';
}

// Formats twice, first to measure and then to write. The first pass uses up `args`, hence the copy
// for the second. For "%4.4d" with 305 the first pass gives 4, and the second writes "0305". A
// formatting error gives an empty text.
std::string mpl_format(const char *fmt, ...) {
  va_list args, again;
  va_start(args, fmt);
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra 1 is the string's own terminator position, which vsnprintf overwrites with the same
  // zero.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return text;
}

void mpl_not_supported(const std::string &what) {
  throw std::runtime_error(what + " is not supported yet");
}
