// The kind statements of PREPAYMENT scripts, recognised so that they are reported clearly.
#include "symbols/scripts/script_kinds.h"

#include <string>

#include "parser/lexer/parse_cursor.h"
#include "symbols/scripts/script_parse.h"

namespace {

// The PREPAYMENT statement keywords (position = keyword code), matched as whole words.
const char *const script_PREPAY_keyword_list[] = {
    "SMM_FRAC", "SMM", "CPR", "PSA", "ABS", "MHP", "HEP", "PPC", "MDR", "CDR", "SDA", "ORIG_MDR",
    "ORIG_CDR", "SEVERITY", "RECOV_LAG", "DELINQ", "TOPDEAL_DELINQ", "DRAW_SMM", "DRAW_CPR",
    "BALLOON_EXTEND%", "BALLOON_EXTEND", "DEBUG", "DO_SCALE", "SERV_ADV_PRINC%", "SERV_ADV_INT%",
    "SERV_ADV", "ZERO_LOSS_NEAR_BALLOON", "CPY", "CPP", "SPR", "SDR", "TABLE_FILE", "ORIG_SDR",
    "ALLOW_MONTHLY_PREPAY", "ALLOW_MONTHLY_DEFAULT"};

} // namespace

int cm_pars_script_PREPAY(cmop deal, scrhdlp h, scriptnodep *, scriptnodep *, int *ended, int) {
  for (const char *keyword : script_PREPAY_keyword_list) {
    if (!pars_maybe_token(deal, keyword)) continue;
    const std::string message = std::string("PREPAYMENT statement ") + keyword +
                                " is not supported yet";
    cm_script_parserr(deal, h, message.c_str());
    cm_script_skip_record(deal);
    *ended = 1;
    return 1;
  }
  return 0;
}
