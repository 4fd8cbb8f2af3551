// The DEFINE record dispatcher (see parser/define/define_dispatch.h).
#include "parser/define/define_dispatch.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "parser/define/define_inline.h"
#include "parser/define/define_kinds.h"
#include "parser/driver/drive_slots.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_DEFINE_TRAILING[] = "Unexpected info after define statement - %.200s";

namespace {

constexpr int32_t kSortedWholeWord = 3;

// A kind whose text another parser reads: the flags some kinds set first, then its slot.
void run_slot(cmop deal, int32_t kind) {
  if (kind == CMO_DK_EXCHANGE) deal->define.exchange_defined = 1;
  if (kind == CMO_DK_PROSPECTUS_GROUPS) deal->define.prospectus_groups_defined = 1;
  if (cm_define_handler h = cm_drive_handlers(deal).define[kind]) {
    h(deal);
    return;
  }
  cm_not_supported(deal, "DEFINE", define_kind_list[kind]);
  // Taken by a trap: the unread text is the missing handler's, not left-over text.
  deal->rec_cursor += std::strlen(deal->rec_cursor);
}

// At EXTENDED: text left on the record that is not a "!" comment.
void trailing_check(cmop deal) {
  if (!deal->rec_cursor || !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  pars_skip_blanks(deal);
  const char *rest = deal->rec_cursor;
  if (*rest && *rest != '!')
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DEFINE_TRAILING, rest);
}

} // namespace

void cm_pars_define(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, define_kind_list, CMO_DK_COUNT, 0,
                                                kSortedWholeWord, -1);
  if (kind < 0) run_slot(deal, CMO_DK_SYMVAR); // the cursor is still at the word
  else if (!cm_pars_define_inline(deal, kind)) run_slot(deal, kind);
  trailing_check(deal);
}

int cm_pars_define_record(cmop deal, int32_t) {
  cm_pars_define(deal);
  return 0;
}
