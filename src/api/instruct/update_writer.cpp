#include "api/instruct/update_writer.h"

#include <cstdio>
#include <cstring>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_chains.h"
#include "api/instruct/instruct_text.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/driver/deal_header_fields.h"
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
const char CMO_MSG_INSTRUCT_BAD_CREDIT_KIND[] =
    "Parsing record in memory for deal %.200s tranche %s.  INSTRUCT CREDIT tranche has incorrect "
    "itru_pseudo_type. ";

namespace {

constexpr int32_t kDistVersion = 3;

void fatal2(cmop deal, const char *fmt, const char *a, const char *b) {
  char msg[400];
  std::snprintf(msg, sizeof msg, fmt, a, b);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}

constexpr int32_t kCollatRow = 4;
constexpr int32_t kFirstCreditRow = 5;
constexpr int32_t kLastCreditRow = 7;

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

void misc_count(cmop deal, const char *field, int32_t n, int32_t most) {
  if (n >= 0 && n <= most) return;
  char msg[400];
  std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_BAD_MISC, deal->deal_name.c_str(), field, n, most);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}

// The misc record's counts within its arrays, its names within their fields. More named values
// than the record holds are cut to its capacity, and the cut count is written back.
void check_misc(cmop deal, INSTRUCT_MISC_INFO &m) {
  if (m.imisc_n_values > INSTRUCT_MAX_MISC_VALUES) m.imisc_n_values = INSTRUCT_MAX_MISC_VALUES;
  misc_count(deal, "imisc_n_values", m.imisc_n_values, INSTRUCT_MAX_MISC_VALUES);
  misc_count(deal, "imisc_n_index_triggers", m.imisc_n_index_triggers, INSTRUCT_MAX_INDEX_TRIGGERS);
  misc_count(deal, "imisc_n_scheds", m.imisc_n_scheds, INSTRUCT_MAX_SCHEDS);
  for (int32_t i = 0; i < m.imisc_n_values; ++i) {
    if (strnlen(m.imisc_names[i], sizeof m.imisc_names[i]) < sizeof m.imisc_names[i]) continue;
    char msg[400];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_LONG_MISC_NAME, deal->deal_name.c_str(), i + 1);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  }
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
      if (u->itru_pseudo_type != kCollatRow) return fatal2(deal, CMO_MSG_INSTRUCT_BAD_COLLAT_KIND, dname, tname);
      continue;
    }
    const int32_t blocks = own_blocks(deal, t);
    if (blocks > 0 && !u->itru_blkup) return fatal2(deal, CMO_MSG_INSTRUCT_UPDT_NO_BLOCK, dname, tname);
    if (blocks != block_updates(u->itru_blkup))
      return fatal2(deal, CMO_MSG_INSTRUCT_UPDT_BLOCK_COUNT, dname, name.c_str());
    if (t->t_credp && (u->itru_pseudo_type < kFirstCreditRow || u->itru_pseudo_type > kLastCreditRow))
      return fatal2(deal, CMO_MSG_INSTRUCT_BAD_CREDIT_KIND, dname, tname);
  }
}

} // namespace

void cm_write_cdu_heading(const char *deal_name, int32_t cdu_date, std::string &out) {
  cm_instruct_printf(out,
                     "!  %s.CDU   Version 8   Factors update file  CREATED BY INSTRUCT FEATURE.\n",
                     deal_name);
  cm_instruct_printf(out, "as of %ld\n!\n", static_cast<long>(cdu_date));
  out += "!\n! FLASH Agency Tranche Factors\n!\n";
  cm_instruct_printf(out, "\n!\n! Tranche_Distributions:   version %d\n", kDistVersion);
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
  if (chain.get()->itru_miscp) check_misc(deal, *chain.get()->itru_miscp);
  std::string text;
  cm_write_cdu_heading(deal->deal_name.c_str(), cdu_date, text);
  cm_not_supported(deal, "INSTRUCT update rows: the update-file row writer", "ocmo_write_cdu_1dst");
}
