// The store of supplementary update records, filled by CDU_SUP_INFO records.
#include "parser/records/cdu_sup_info.h"

#include <utility>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_CDU_SUP_INFO_YYMM[] = "For deal %.200s incorrect YYMM %d in CDU_SUP_INFO ";

int cm_pars_cdu_sup_info(cmop deal, int32_t) {
  auto &store = deal->hdr.v_cdu_sup_infos;
  if (store.empty()) store.resize(CMO_CDU_SUP_INFO_MONTHS);
  pars_skip_blanks(deal);
  const int32_t yymm = pars_longint(deal);
  if (yymm < 0 || yymm >= CMO_CDU_SUP_INFO_MONTHS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CDU_SUP_INFO_YYMM, deal->deal_name.c_str(), yymm);
    return 0;
  }
  pars_skip_blanks(deal);
  cmo_cdu_sup_info entry;
  entry.cdu_sup_ctrlno = pars_longint(deal);
  // The text as written: the record buffer is upper-cased, its as-read copy is not.
  const char *rest = deal->rec_cursor;
  if (deal->rec_asread) rest = deal->rec_asread + (deal->rec_cursor - deal->rec_buf);
  entry.cdu_sup_text = rest;
  store[static_cast<size_t>(yymm)].push_back(std::move(entry));
  return 0;
}

void cm_free_v_cdu_sup_infos(cmop deal) {
  std::vector<std::vector<cmo_cdu_sup_info>>().swap(deal->hdr.v_cdu_sup_infos);
}
