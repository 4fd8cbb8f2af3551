// The pool keyword dispatcher (see parser/collateral/pool_keywords.h): one loop that finds the
// next keyword, checks that it may stand here and hands it to its handler by code; in full mode
// the pool record is completed afterwards.
#include "parser/collateral/pool_keywords.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_keyword_line.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/features/loan_attr_list.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/keyword_checks.h"

const char CMO_MSG_NOT_VALID_POOL_KEYWORD[] = "Not a valid keyword: \"%.*s\" for loan %s";
const char CMO_MSG_XRS_MIXED[] = "old and new syntax of XRS_xx can't be mixed";
const char CMO_MSG_XRS_INVALID[] = "invalid XRS no";
const char CMO_MSG_FULL_PREFIX_LETTER[] = "FULL_ expects a prefix letter between A to Z";
const char CMO_MSG_FULL_PREFIX_SINGLE[] = "FULL_ expects single char prefix letter between A to Z";

namespace {

constexpr int32_t kNoKeyword = -1;
constexpr int32_t kQuotedWordMax = 1900;   // characters of an unknown word in its message
constexpr size_t kScratchMax = 32768;      // the scratch copy of an unknown word
constexpr int32_t kXrsSlotPO = 1;
constexpr int32_t kXrsSlotIO = 3;
constexpr int32_t kXrsSlotMax = 10;
constexpr const char *kAfterNextstage = "after NEXTSTAGE";


// The one capital letter after "FULL_", which a blank or the end of the record must follow.
char pars_full_prefix_letter(cmop deal) {
  const char letter = *deal->rec_cursor;
  if (letter < 'A' || letter > 'Z') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FULL_PREFIX_LETTER);
    return 0;
  }
  ++deal->rec_cursor;
  const char after = *deal->rec_cursor;
  if (after != '\0' && !cm_is_blank(after)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FULL_PREFIX_SINGLE);
    return 0;
  }
  return letter;
}

// An XRS_ item (the prefix consumed): PO or IO in the old form, or a slot number, then the
// fraction of that strip (slot 1 to 10, kept at slot - 1).
void pars_xrs_item(cmop deal, cm_pool_kw_line &l) {
  pool *pip = l.pip;
  if (!pip->pi_xrs_frac) pip->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
  int32_t slot = 0;
  if (!l.xrs_numbered) {
    if (pars_maybe_len(deal, "PO"))
      slot = kXrsSlotPO;
    else if (pars_maybe_len(deal, "IO"))
      slot = kXrsSlotIO;
    else if (l.xrs_old && cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_MIXED) == 0)
      return;
    else
      l.xrs_numbered = true;
  }
  if (l.xrs_numbered)
    slot = pars_longint(deal);
  else
    l.xrs_old = true;
  if (slot < 1 || slot > kXrsSlotMax) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_INVALID);
    return;
  }
  const double fraction = pars_dbl(deal);
  if (pip->pi_xrs_frac) pip->pi_xrs_frac[slot - 1] = fraction;
}

// The word at the keyword start is no keyword: in mode 0 the run ends there silently; in the
// other modes it is fatal, quoted up to 1900 characters.
void report_unknown_word(cmop deal, cm_pool_kw_line &l) {
  deal->rec_cursor = l.kw_start;
  pars_skip_blanks(deal);
  const std::string word(deal->rec_cursor,
                         std::min<size_t>(static_cast<size_t>(cm_scan_word(deal)), kScratchMax));
  const int32_t shown = std::min<int32_t>(static_cast<int32_t>(word.size()), kQuotedWordMax);
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOT_VALID_POOL_KEYWORD, shown, word.c_str(),
             l.pip->pi_pnum);
}

// The permitted-keyword checks of a known code; false when a check failed and came back, so
// that the keyword is not parsed.
bool keyword_permitted(cmop deal, cm_pool_kw_line &l, int32_t code) {
  const char *name = pi_addl_list[code];
  if (l.unmodified) {
    if (cmo_check_keyword_allowed(deal, l.pip, code, name, cmo_premod_keywords_list,
                                  CMO_ERRCHK_FATAL, 1, ""))
      return false;
    if (!l.premod) l.premod = cm_get_unmodified_pip(deal, l.pip, 1);
  }
  if (l.allowed)
    cmo_check_keyword_allowed(deal, l.pip, code, name, l.allowed, CMO_ERRCHK_MODERATE, 1, "");
  const cmpiserv *serv = l.pip->pi_cmpiservp;
  if (l.stage_added && serv && (serv->cmpiserv_flags & CMO_SERV_NEXTSTAGE)) {
    const bool after_stage = cm_pool_keyword_in_list(allowed_collat_keywords_after_nextstage_list, code);
    const int32_t *list = l.pip->pi_armp && !after_stage ? allowed_collat_keywords_for_arm_list
                                                         : allowed_collat_keywords_after_nextstage_list;
    cmo_check_keyword_allowed(deal, l.pip, code, name, list, CMO_ERRCHK_MODERATE, 1,
                              kAfterNextstage);
  }
  return true;
}

// One keyword item; false when the run ends (mode 0 at a word that is no keyword).
bool one_item(cmop deal, cm_pool_kw_line &l) {
  pars_skip_blanks(deal);
  l.unmodified = pars_maybe_len(deal, "UNMODIFIED") > 0;
  l.kw_start = deal->rec_cursor;
  int32_t code = cm_pool_keyword_code(deal);
  if (code == kNoKeyword && l.mode == CMO_PK_MODE_FULL) {
    if (cm_pars_maybe_loanattrp(deal, l.pip)) return true;
    if (pars_maybe_len(deal, "XRS_")) {
      code = CMO_PK_XRS_PREFIX;
    } else if (pars_maybe_len(deal, "FULL_")) {
      l.prefix_letter = pars_full_prefix_letter(deal);
      code = CMO_PK_FULL;
    }
  }
  if (code == CMO_PK_XRS_PREFIX) {
    pars_xrs_item(deal, l);
    return true;
  }
  if (code < 0 || code >= CMO_PK_NKEYWORDS) {
    if (l.mode == CMO_PK_MODE_UNTIL_WORD) {
      deal->rec_cursor = l.kw_start;
      return false;
    }
    report_unknown_word(deal, l);
    skip_next_name_tkn(deal); // a taken report: go on after the word
    return true;
  }
  if (!keyword_permitted(deal, l, code)) return true;
  if (cm_pool_kw_handler handler = cmo_pool_keyword_slots[code])
    handler(deal, l, code);
  else
    cm_not_supported(deal, "Pool keyword", pi_addl_list[code]);
  return true;
}

} // namespace

int32_t cm_pool_keyword_code(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (env && env->hash_tables && env->hash_tables[CMO_ENV_POOL_KEYWORD_HASH_SLOT])
    return pars_name_from_hash(deal, env->hash_tables[CMO_ENV_POOL_KEYWORD_HASH_SLOT], 0,
                               kNoKeyword);
  pars_skip_blanks(deal);
  const int32_t n = cm_scan_word(deal);
  for (int32_t code = 0; pi_addl_list[code]; ++code)
    if (static_cast<int32_t>(std::strlen(pi_addl_list[code])) == n &&
        std::strncmp(deal->rec_cursor, pi_addl_list[code], static_cast<size_t>(n)) == 0) {
      deal->rec_cursor += n;
      return code;
    }
  return kNoKeyword;
}

int32_t cm_pool_line_late_level(cmop deal) {
  return deal->rec_file_kind == CMO_PARSE_DEAL_FILE || !deal->hdr.generic_instr_desc.empty()
             ? CMO_ERRCHK_SERIOUS
             : CMO_ERRCHK_LIGHT;
}

void cm_pars_pool_keywords(cmop deal, pool **pipp, int with_phase, int is_new, pool *prev_pip,
                           int line_kind, const int32_t *allowed, pool **tailpp, pool **phasepp,
                           int32_t *prefund_kind, int32_t mode) {
  cm_pool_kw_line l;
  l.pip = *pipp;
  l.mode = mode;
  l.allowed = allowed;
  l.phase = with_phase && phasepp ? *phasepp : nullptr;
  l.c.pipp = pipp;
  l.c.prev_pip = prev_pip;
  l.c.is_new = is_new;
  l.c.line_kind = line_kind;
  l.c.with_phase = with_phase;
  l.c.phasepp = phasepp;
  l.c.tailpp = tailpp;
  l.c.prefund_kind = prefund_kind;
  l.c.late_level = cm_pool_line_late_level(deal);
  l.c.cur_arm = l.pip->pi_armp;
  while (pars_data_remains(deal))
    if (!one_item(deal, l)) break;
  if (mode == CMO_PK_MODE_FULL) {
    *pipp = l.pip;
    l.c.xrs_old = l.xrs_old;
    cm_complete_pool_record(deal, l.c);
    l.pip = *pipp;
  }
  cm_free_tmpbuff(deal, &l.c.business_center);
  if (with_phase && phasepp) *phasepp = l.phase;
  *pipp = l.pip;
}
