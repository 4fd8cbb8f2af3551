// DEFINE DEALREF (see parser/define/define_dealref.h).
#include "parser/define/define_dealref.h"

#include "deal/items/dealrefs.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

namespace {

// The option words by code, matched as prefixes.
const char *const dealref_option_list[] = {
    "WHOLE_DEAL",           // 0
    "INTERNAL",             // 1
    "PARSE_WITH_COLLAT",    // 2
    "MAKE_COLLAT_TR",       // 3
    "CDP_USE_ACTFACTOR",    // 4
    "USE_PRICING_SETTINGS", // 5
    "CDP_DATE",             // 6
    nullptr,
};
// Values must follow the order of the list above. Numbering starts at 3 because the first three
// words need no case of their own.
enum : int32_t { kMakeCollatTr = 3, kCdpUseActfactor, kUsePricingSettings, kCdpDate };
constexpr int32_t kPrefix = 0;

} // namespace

// Finds or adds the child's record, then applies the option words one by one until the record ends
// or a word is not recognised; options already applied stay set.
void cm_pars_dealref_define(cmop deal) {
  pars_skip_blanks(deal);
  char *name = nullptr;
  cm_pars_quoted_string(deal, &name, 1, 0, "DEFINE DEALREF", "");
  cmo_dealref *ref =
      name ? cm_addto_dealref(deal, name, nullptr, nullptr, CMO_DEALREF_KIND_DEFINE) : nullptr;
  // The name is needed only for the lookup, and releasing it before the test of ref covers the
  // failure path too.
  cmo_release(deal, name);
  if (!ref) return;
  while (pars_data_remains(deal)) {
    const int32_t option = pars_ith_name_from_list2(deal, dealref_option_list, 0, 1, kPrefix, -1);
    if (option < 0) return;
    // Words match by prefix, so the rest of the token is skipped before the next option or the
    // CDP_DATE date is read.
    skip_past_end_of_tkn(deal);
    switch (option) {
    case kMakeCollatTr: ref->dr_make_collat_tr = 1; break;
    case kCdpUseActfactor: ref->dr_cdp_use_actfactor = 1; break;
    case kUsePricingSettings: ref->dr_use_pricing_settings = 1; break;
    case kCdpDate:
      pars_skip_blanks(deal);
      ref->dr_cdp_date = pars_date_chk_errlevel(deal, 0);
      break;
    default: break; // accepted, changes nothing
    }
  }
}
