// The C line's positional part (see parser/collateral/reremic_fields.h).
#include "parser/collateral/reremic_fields.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_setup.h"
#include "deal/items/item_name.h"
#include "parser/children/underlying_collat_line.h"
#include "parser/collateral/line_checks.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_TRANCHE_NAME_QUOTED[] = "Tranche name without quote expected";
const char CMO_MSG_TRANCHE_LABEL[] = "Tranche";

namespace {

constexpr int32_t kTrancheNameMax = CMO_PI_NAME_SIZE - 1;

// The child deal is read later, by the update file's line, when the deal file of a REAL_COLLAT
// deal is read and an update file within the last-update limit follows; and never while the deal
// is built in a reduced-parse mode.
bool child_deal_deferred(cmop deal) {
  const cmo_collat_fields &c = deal->coll;
  const bool update_follows = c.reads_update_files &&
                              (c.update_limit_date == 0 || c.asof_date < c.update_limit_date);
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && deal->hdr.real_collat && update_follows)
    return true;
  return c.reduced_parse != 0;
}

} // namespace

void cm_pars_reremic_head(cmop deal, pool *pip) {
  pip->pi_agency = pars_agency(deal);
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_TRANCHE_NAME_QUOTED);
    return;
  }
  cmo_itemname name;
  cm_pars_item_name(deal, &name, kTrancheNameMax, CMO_KEEP_NONE, CMO_MSG_TRANCHE_LABEL);
  std::memcpy(pip->pi_pooltype, name.text, sizeof pip->pi_pooltype);
  cmo_free_embed_longname(deal, &name);
  if (pars_maybe_word(deal, "USE_ALL")) {
    pip->pi_origbal = CMO_USE_ALL_MARK;
    return;
  }
  const double fraction = pars_dbl_noneg(deal);
  pip->pi_origbal = fraction == 0.0 ? CMO_REREMIC_ZERO_FRACTION : fraction;
}

void cm_finish_reremic_line(cmop deal, pool *pip) {
  if (pip->pi_category == CMO_POOL_CAT_POOL) pip->pi_category = CMO_POOL_CAT_REMIC;
  if (pip->pi_category != CMO_POOL_CAT_REMIC) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_CONFLICTING_CATEGORY);
    pip->pi_category = CMO_POOL_CAT_REMIC;
  }
  if (!child_deal_deferred(deal)) process_underlying_cmo(deal, pip, 0);
  cm_setup_group(deal, pip->pi_groupno);
  pip->pi_cftype = CMO_CFTYPE_CHILD;
}
