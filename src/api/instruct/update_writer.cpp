#include "api/instruct/update_writer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_chains.h"
#include "api/instruct/instruct_text.h"
#include "api/writer/cdu_block_record.h"
#include "api/writer/cdu_credit_record.h"
#include "api/writer/cdu_dist_rows.h"
#include "api/writer/cdu_miscvars.h"
#include "api/writer/cdu_write_state.h"
#include "api/writer/cdu_sink.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/driver/deal_header_fields.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/item_names.h"

const char CMO_MSG_INSTRUCT_TRBLKU_NULL[] =
    "Parsing CDU tranches in memory  for deal %.200s. INSTRUCT_TRBLKU_INFO = NULL";
const char CMO_MSG_INSTRUCT_BAD_UPDT_NAME[] =
    "Parsing record in memory for deal %.200s. Incorrect updt tranche name in "
    "INSTRUCT_TRBLKU_INFO %s";
const char CMO_MSG_INSTRUCT_BAD_COLLAT_KIND[] =
    "Parsing record in memory for deal %.200s tranche %s.  INSTRUCT COLLAT tranche has incorrect "
    "itru_pseudo_type.";
const char CMO_MSG_INSTRUCT_UPDT_NO_BLOCK[] =
    "Parsing record in memory for deal %.200s tranche %s. INSTRUCT tranche need at least one block.";
const char CMO_MSG_INSTRUCT_UPDT_BLOCK_COUNT[] =
    "Parsing record in memory for deal %.200s. Incorrect number of blocks in INSTRUCT_TRBLKU_INFO "
    "for tranche %s.";
const char CMO_MSG_INSTRUCT_BAD_MISC[] =
    "Parsing record in memory for deal %.200s. INSTRUCT_MISC_INFO %s %d outside 0 to %d";
const char CMO_MSG_INSTRUCT_LONG_MISC_NAME[] =
    "Parsing record in memory for deal %.200s. INSTRUCT_MISC_INFO name %d longer than 20 "
    "characters";
const char CMO_MSG_INSTRUCT_UPDT_LONG[] =
    "Parsing CDU tranches in memory  update text of %zu characters exceeds the %d a memory body "
    "holds ";
const char CMO_MSG_INSTRUCT_BAD_CREDIT_KIND[] =
    "Parsing record in memory for deal %.200s tranche %s.  INSTRUCT CREDIT tranche has incorrect "
    "itru_pseudo_type. ";

namespace {

constexpr int32_t kDistVersion = 3;
constexpr const char kVarianceRecord[] = " CDU VARIANCE 0.00 OK\n";
// Coupon and coupon-cap rate of a block record that are not written.
constexpr double kNotWritten = -1e-10;
// Room of one block record's text (its label is at most 51 characters).
constexpr size_t kBlockRoom = 4096;

void fatal2(cmop deal, const char *fmt, const char *a, const char *b) {
  char msg[400];
  std::snprintf(msg, sizeof msg, fmt, a, b);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}


bool collateral_tranche(const tranche *t) {
  return t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
         t->t_kind >= CMO_TK_COLLAT_NET;
}

int32_t own_blocks(cmop deal, const tranche *t) {
  int32_t n = 0;
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next) n += b->blk_trp == t;
  return n;
}

int32_t block_updates(const INSTRUCT_BLKU_INFO *u) {
  int32_t n = 0;
  for (; u; u = u->iblku_next) ++n;
  return n;
}

// The tranche of the record's name; raises for a name of no tranche.
trp tranche_of(cmop deal, const std::string &name) {
  std::string upper = name;
  const int32_t trno = get_tranche_int_choice(deal, upper.data());
  if (trno < 0) {
    fatal2(deal, CMO_MSG_INSTRUCT_BAD_UPDT_NAME, deal->deal_name.c_str(), name.c_str());
    return nullptr;
  }
  if (trno > deal->items.cmo_ntranches) {
    cm_errdieno(deal, "Bad tranche# %d", trno);
    return nullptr;
  }
  return cmo_trancheno_p(deal, trno);
}

// True when the count is in range; else raises the refusal and returns false, for an error trap
// or a caller's message function may take it and return here.
bool misc_count(cmop deal, const char *field, int32_t n, int32_t most) {
  if (n >= 0 && n <= most) return true;
  char msg[400];
  std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_BAD_MISC, deal->deal_name.c_str(), field, n, most);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  return false;
}

// The misc record's counts within its arrays, its names within their fields. More named values
// than the record holds are cut to its capacity, and the cut count is written back.
// False when a count or a name is refused: the record is then not written.
bool check_misc(cmop deal, INSTRUCT_MISC_INFO &m) {
  if (m.imisc_n_values > INSTRUCT_MAX_MISC_VALUES) m.imisc_n_values = INSTRUCT_MAX_MISC_VALUES;
  if (!misc_count(deal, "imisc_n_values", m.imisc_n_values, INSTRUCT_MAX_MISC_VALUES) ||
      !misc_count(deal, "imisc_n_index_triggers", m.imisc_n_index_triggers,
                  INSTRUCT_MAX_INDEX_TRIGGERS) ||
      !misc_count(deal, "imisc_n_scheds", m.imisc_n_scheds, INSTRUCT_MAX_SCHEDS))
    return false;
  for (int32_t i = 0; i < m.imisc_n_values; ++i) {
    if (strnlen(m.imisc_names[i], sizeof m.imisc_names[i]) < sizeof m.imisc_names[i]) continue;
    char msg[400];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_LONG_MISC_NAME, deal->deal_name.c_str(), i + 1);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return false;
  }
  return true;
}

// Every check of the chain, in chain order: the tranche of each name, the row kind of
// collateral and credit tranches, and one block update per block of the tranche.
void check_updates(cmop deal, const INSTRUCT_TRBLKU_INFO *chain) {
  const char *dname = deal->deal_name.c_str();
  for (const INSTRUCT_TRBLKU_INFO *u = chain; u; u = u->itru_next) {
    const std::string name(u->itru_name, strnlen(u->itru_name, sizeof u->itru_name));
    const trp t = tranche_of(deal, name);
    if (!t) return;
    const char *tname = cm_longname(&t->t_name);
    if (collateral_tranche(t)) {
      if (u->itru_pseudo_type != CMO_WCDU_DIST_COLLATERAL) return fatal2(deal, CMO_MSG_INSTRUCT_BAD_COLLAT_KIND, dname, tname);
      continue;
    }
    const int32_t blocks = own_blocks(deal, t);
    if (blocks > 0 && !u->itru_blkup) return fatal2(deal, CMO_MSG_INSTRUCT_UPDT_NO_BLOCK, dname, tname);
    if (blocks != block_updates(u->itru_blkup))
      return fatal2(deal, CMO_MSG_INSTRUCT_UPDT_BLOCK_COUNT, dname, name.c_str());
    if (t->t_credp && (u->itru_pseudo_type < CMO_WCDU_DIST_FIRST_CREDIT || u->itru_pseudo_type > CMO_WCDU_DIST_LAST_CREDIT))
      return fatal2(deal, CMO_MSG_INSTRUCT_BAD_CREDIT_KIND, dname, tname);
  }
}

std::string record_name(const INSTRUCT_TRBLKU_INFO &u) {
  return std::string(u.itru_name, strnlen(u.itru_name, sizeof u.itru_name));
}

// The record's distribution row. The interest paid goes under "Int$Paid" (slot 0) and the
// principal paid under "Princ$Paid" (slot 1), the columns the update-file reader takes them from.
OCMO_WCDUDST cm_itrup_to_wcdudstp(const INSTRUCT_TRBLKU_INFO &u, const std::string &name) {
  OCMO_WCDUDST row{};
  row.wcdudst_kind = u.itru_pseudo_type;
  row.wcdudst_name = name.c_str();
  double *v = row.wcdudst_values;
  v[0] = u.itru_int_paid;
  v[1] = u.itru_prin_paid;
  v[6] = u.itru_bal_ntl;
  if (u.itru_pseudo_type != CMO_WCDU_DIST_COLLATERAL) {
    v[4] = u.itru_prin_accdir;
    v[5] = u.itru_prin_accru;
    return row;
  }
  v[4] = u.itru_orig_bal;
  v[5] = u.itru_prev_bal;
  v[6] = u.itru_cur_bal;
  v[10] = u.itru_servfee;
  return row;
}

// The rows of the chain whose tranches are (or are not) collateral tranches, in chain order.
void write_table(cmop deal, const INSTRUCT_TRBLKU_INFO *chain, bool collateral,
                 std::string &text) {
  const bool couponcap = deal->blocks.cmo_has_cpncap != 0;
  for (const INSTRUCT_TRBLKU_INFO *u = chain; u; u = u->itru_next) {
    const std::string name = record_name(*u);
    if (collateral_tranche(tranche_of(deal, name)) != collateral) continue;
    text += cm_cdu_dist_row(cm_itrup_to_wcdudstp(*u, name), deal->deal_category, couponcap,
                            kDistVersion);
  }
}

void write_rows(cmop deal, const INSTRUCT_TRBLKU_INFO *chain, std::string &text) {
  write_table(deal, chain, false, text);
  bool any_collateral = false;
  for (const INSTRUCT_TRBLKU_INFO *u = chain; u; u = u->itru_next)
    any_collateral = any_collateral || collateral_tranche(tranche_of(deal, record_name(*u)));
  if (!any_collateral) return;
  cm_instruct_printf(text, "\n!\n Collateral_Distributions:   version %d\n", kDistVersion);
  write_table(deal, chain, true, text);
}

// A block's label: the tranche's name alone for a tranche of one block, else name#k.
void block_label(const std::string &tranche, int32_t k, bool only, char (&out)[52]) {
  if (only)
    std::snprintf(out, sizeof out, "\"%s\"", tranche.c_str());
  else
    std::snprintf(out, sizeof out, "\"%s#%d\"", tranche.c_str(), static_cast<int>(k));
}

OCMO_WCDUBLK cm_itrup_to_wcdublkp(const block &b, const INSTRUCT_BLKU_INFO &x,
                                  int32_t next_paydate) {
  OCMO_WCDUBLK r{};
  r.wcdublk_blockno = b.blk_no;
  r.wcdublk_cur_value = x.iblku_amt;
  r.wcdublk_prev_value = x.iblku_prev_amt;
  r.wcdublk_accrete_rate = x.iblku_accrete_rate;
  if (x.iblku_accrete_rate != 0.0)
    r.wcdublk_accreted_value =
        x.iblku_amt * (1.0 + x.iblku_accrete_rate / 100.0 * b.blk_cur_freq / 12.0);
  r.wcdublk_next_deal_paydate = next_paydate;
  r.wcdublk_coupon = r.wcdublk_couponcap_rate = kNotWritten;
  return r;
}

// The block records of a tranche: its blocks in deal order, each with its block update; a
// skipped update writes nothing. Each record stands on the lines after a "!" line, where the
// update-file reader finds it.
void write_blocks(cmop deal, const INSTRUCT_TRBLKU_INFO &u, const tranche *t,
                  int32_t next_paydate, std::string &text) {
  const std::string name = record_name(u);
  const bool only = own_blocks(deal, t) == 1;
  const INSTRUCT_BLKU_INFO *x = u.itru_blkup;
  int32_t k = 0;
  for (const block *b = deal->items.cmo_blkp_list; b && x; b = b->blk_next) {
    if (b->blk_trp != t) continue;
    ++k;
    const INSTRUCT_BLKU_INFO &update = *x;
    x = x->iblku_next;
    if (update.iblku_skip) continue;
    OCMO_WCDUBLK r = cm_itrup_to_wcdublkp(*b, update, next_paydate);
    block_label(name, k, only, r.wcdublk_name);
    std::vector<char> out(kBlockRoom, '\0');
    cdu_sink sink{deal, nullptr, out.data()};
    cm_write_cdu_1block(sink, r);
    text += "!\n";
    text += out.data();
  }
}

// The credit record of a credit tranche's update: row kinds 5, 6, 7 are credit kinds 0, 1, 2.
OCMO_WCDUCRED cm_itrup_to_wcducredp(const INSTRUCT_TRBLKU_INFO &u, const std::string &name) {
  OCMO_WCDUCRED cred{};
  cred.wcducred_kind = u.itru_pseudo_type - CMO_WCDU_DIST_FIRST_CREDIT;
  cred.wcducred_name = name.c_str();
  cred.wcducred_starting_balance = u.itru_start_bal;
  cred.wcducred_total_payout_accum = u.itru_payout_accum;
  return cred;
}

void write_credit(cmop deal, const INSTRUCT_TRBLKU_INFO &u, std::string &text) {
  const std::string name = record_name(u);
  text += "\n!\n";
  text += cm_wcdu_credit_text(deal, cm_itrup_to_wcducredp(u, name));
}

// The writer's misc-variables record of the caller's: the four amounts of the deal line (the
// first is the TOTAL account), copies of the named values, the schedule entries and the index
// triggers. The record points into `names` and into the caller's record, which outlive it.
OCMO_WCDUMISC cm_itrup_to_wcdumiscp(INSTRUCT_MISC_INFO &x, std::vector<std::string> &names,
                                    std::vector<char *> &name_ptrs) {
  OCMO_WCDUMISC m{};
  m.wcdumisc_accounts[0] = x.imisc_amount1;
  m.wcdumisc_deal_amounts[0] = x.imisc_amount2;
  m.wcdumisc_deal_amounts[1] = x.imisc_amount3;
  m.wcdumisc_deal_amounts[2] = x.imisc_amount4;
  names.assign(x.imisc_names, x.imisc_names + x.imisc_n_values);
  for (std::string &n : names) name_ptrs.push_back(n.data());
  m.wcdumisc_names = name_ptrs.data();
  m.wcdumisc_values = x.imisc_values;
  m.wcdumisc_n_values = x.imisc_n_values;
  m.wcdumisc_index_triggers = x.imisc_index_triggers;
  m.wcdumisc_n_index_triggers = x.imisc_n_index_triggers;
  m.wcdumisc_n_scheds = x.imisc_n_scheds;
  for (int32_t i = 0; i < x.imisc_n_scheds; ++i) {
    m.wcdumisc_sched_triggered[i] = x.imisc_sched_triggered[i];
    m.wcdumisc_sched_shortfalls[i] = x.imisc_sched_shortfalls[i];
    m.wcdumisc_sched_numbers[i] = x.imisc_sched_numbers[i];
  }
  return m;
}

// The MISCVARS section, in the deal's category as its rows are.
void write_misc(cmop deal, INSTRUCT_MISC_INFO &x, std::string &text) {
  std::vector<std::string> names;
  std::vector<char *> name_ptrs;
  OCMO_WCDUMISC m = cm_itrup_to_wcdumiscp(x, names, name_ptrs);
  cm_wcdu_misc_env env;
  env.deal = deal;
  env.handle = cm_instruct_top_handle(deal);
  env.category = deal->deal_category;
  env.update_date = deal->clock.cdu_date;
  env.ngroups = deal->max_groupno;
  text += "\n!\n";
  text += cm_wcdu_miscvars_text(env, m);
}

// The text becomes the deal's body, which the record reader reads as the month's update file.
void install_body(cmop deal, const std::string &text) {
  if (text.size() > static_cast<size_t>(CMO_BODY_CHARS)) {
    char msg[200];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_UPDT_LONG, text.size(), CMO_BODY_CHARS);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return;
  }
  qbuff *q = cm_alloc_body_qbuff(deal);
  if (q) std::memcpy(q->data, text.c_str(), text.size() + 1);
}

} // namespace

void cm_write_cdu_heading(const char *deal_name, int32_t cdu_date, std::string &out) {
  cm_instruct_printf(out,
                     "!  %s.CDU   Version 8   Factors update file  CREATED BY INSTRUCT FEATURE.\n",
                     deal_name);
  cm_instruct_printf(out, "as of %ld\n!\n", static_cast<long>(cdu_date));
  out += "!\n! FLASH Agency Tranche Factors\n!\n";
  cm_instruct_printf(out, "\n!\n Tranche_Distributions:   version %d\n", kDistVersion);
}

void cm_wrmem_cdu_body(cmop deal) {
  const int32_t cdu_date = deal->clock.cdu_date;
  const int32_t yymm = (cdu_date / 100) % 10000;
  cm_instruct_chain<INSTRUCT_TRBLKU_INFO, cm_free_itrup> chain;
  {
    cm_instruct_swap swap(deal);
    auto fcn = reinterpret_cast<ocmo_instruct_trblk_updt_fcn>(
        deal->instruct_fcns[CMO_INSTRUCT_TRBLK_UPDT_FCN]);
    fcn(swap.handle(), chain.out(), yymm);
  }
  if (!chain.get())
    return fatal2(deal, CMO_MSG_INSTRUCT_TRBLKU_NULL, deal->deal_name.c_str(), "");
  check_updates(deal, chain.get());
  if (chain.get()->itru_miscp && !check_misc(deal, *chain.get()->itru_miscp)) return;
  std::string text;
  cm_write_cdu_heading(deal->deal_name.c_str(), cdu_date, text);
  write_rows(deal, chain.get(), text);
  text += "\n!\n";
  const int32_t next_paydate = cm_wcdu_next_paydate(deal, cdu_date);
  for (const INSTRUCT_TRBLKU_INFO *u = chain.get(); u; u = u->itru_next) {
    const trp t = tranche_of(deal, record_name(*u));
    if (!collateral_tranche(t)) write_blocks(deal, *u, t, next_paydate, text);
  }
  for (const INSTRUCT_TRBLKU_INFO *u = chain.get(); u; u = u->itru_next) {
    const trp t = tranche_of(deal, record_name(*u));
    if (t->t_credp) write_credit(deal, *u, text);
  }
  if (chain.get()->itru_miscp) write_misc(deal, *chain.get()->itru_miscp, text);
  cm_instruct_printf(text, "\n!\n!  Collateral factor date:   %ld\n", static_cast<long>(cdu_date));
  text += "\n!\n";
  // The update-file reader takes a file as complete only with a variance record at its end; the
  // caller's factors stand as given, with no variance of their own.
  text += kVarianceRecord;
  install_body(deal, text);
}
