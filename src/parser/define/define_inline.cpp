// The DEFINE kinds that the dispatcher handles itself (see parser/define/define_inline.h). Each
// reads the text after its kind word and sets deal fields; what a kind stored before a later
// error of its record stays stored.
#include "parser/define/define_inline.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/item_name.h"
#include "deal/items/lookups.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/rating_agencies.h"
#include "parser/collateral/shape_keywords.h"
#include "parser/define/define_kinds.h"
#include "parser/define/payrule_section_defs.h"
#include "parser/front/arg_types.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/bond_value_records.h"
#include "parser/sections/obsolete_groups.h"

const char CMO_MSG_FEATURE_UNKNOWN[] =
    "Deal %.200s:  \"%s\" is not a valid keyword for DEFINE FEATURE_REQUIRED ";
const char CMO_MSG_IDXFILE_DUPLICATED[] = "Duplicated DEFINE IDXFILE line";
const char CMO_MSG_IDXFILE_AFTER_INTERNAL[] =
    "DEFINE IDXFILE line found but DEFINE IDXFILE USE_INTERNAL_IDX_FILE already declared";
const char CMO_MSG_INTERNAL_AFTER_IDXFILE[] =
    "DEFINE IDXFILE USE_INTERNAL_IDX_INFO line found but DEFINE IDXFILE line previously declared";
const char CMO_MSG_IDXFILE_EXPECTS[] =
    " DEFINE IDXFILE expects quoted \"IDX_filename\" or USE_INTERNAL_IDX_INFO";
const char CMO_MSG_OBSOLETE_GROUP_IN_USE[] = "Obsolete group name \"%s\" already in use";
const char CMO_MSG_NON_PAYMONTH_LATE[] =
    "DEFINE PAYRULE_SECTION_NON_PAYMONTH must be placed before first tranche/block definition";
const char CMO_MSG_ASSET_WITH_SHIFT[] =
    "ASSET(\"%s\") not allowed to be used in deal with POOL_TO_COLL_SHIFT";

const char *const required_feature_list[] = {
    "3.1A_PAY_RECOLLAT_ANYGROUPS", // byte 0
    nullptr,
};

namespace {

constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;
// Loan data that ASSET_RATING_INFO names is required at this level.
constexpr int8_t kRatingInfoLoandataLevel = 3;
// Item names of ADDL_BVINFO hold at most this many characters.
constexpr int32_t kBvItemNameMax = 20;
// A quoted name read in the letter case of the record holds at most this many characters.
constexpr int32_t kQuotedMax = 500;

// The double-quoted text at the cursor (at most 500 characters), its copy freed at once.
std::string quoted_text(cmop deal) {
  pars_skip_blanks(deal);
  char *copy = pars_string2(deal, '"'); // made only once both quotes were read
  std::string text = copy ? copy : "";
  orvexsys_free(copy, 0, &deal->ctx);
  return text;
}

// The double-quoted text at the cursor (in the letter case of the record with `asread`), cut to
// 500 characters; `label` names the record when the closing quote is missing.
std::string quoted_label(cmop deal, const char *label, int asread) {
  pars_skip_blanks(deal);
  char *copy = nullptr;
  cm_pars_quoted_string(deal, &copy, 1, asread, label, "");
  std::string text = copy ? copy : "";
  orvexsys_free(copy, 0, &deal->ctx);
  if (text.size() > static_cast<size_t>(kQuotedMax)) text.resize(kQuotedMax);
  return text;
}

// A comma-separated list of double-quoted names; each goes to `take`, which returns false to end
// the list (after an error that came back).
template <class Take> void quoted_list(cmop deal, Take take) {
  do {
    if (!take(quoted_text(deal))) return;
    pars_skip_blanks(deal);
  } while (pars_maybe_char(deal, ','));
}

void asset_rating_info(cmop deal) {
  const std::string name = quoted_label(deal, "DEFINE ASSET_RATING_INFO", 1);
  cmo_add_req_loandata(deal, name.c_str(), kRatingInfoLoandataLevel);
  cm_load_rating_agency_idl_info_TS(nullptr, deal);
  cm_find_addl_rating_copname(nullptr, deal, name.c_str(), 1);
}

void default_balloon_sched(cmop deal) {
  const int32_t code = pars_ith_name_from_list2(deal, balloonsched_list, 0, 1, 1, -1);
  if (code >= 0) deal->coll.default_balloon_sched = static_cast<int8_t>(code);
}

void feature_required(cmop deal) {
  const std::string name = quoted_label(deal, "DEFINE FEATURE_REQUIRED", 0);
  int32_t feature = -1;
  for (int32_t i = 0; required_feature_list[i] && feature < 0; ++i)
    if (name == required_feature_list[i]) feature = i;
  if (feature < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FEATURE_UNKNOWN, deal->deal_name.c_str(),
               name.c_str());
    return;
  }
  cmo_define_fields &d = deal->define;
  if (!d.required_features) d.required_features = std::make_unique<cmo_required_features>();
  (*d.required_features)[static_cast<size_t>(feature)] = 1;
}

void idxfile_name(cmop deal) {
  cmo_define_fields &d = deal->define;
  if (cm_errchk_applies(deal, kExtended)) {
    if (d.idxfile_name) cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_IDXFILE_DUPLICATED);
    if (d.use_internal_idx_info)
      cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_IDXFILE_AFTER_INTERNAL);
  }
  d.idxfile_name = quoted_label(deal, "DEFINE IDXFILE", 1);
}

void idxfile(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) {
    idxfile_name(deal);
    return;
  }
  cmo_define_fields &d = deal->define;
  if (!pars_maybe_word(deal, "USE_INTERNAL_IDX_INFO")) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_IDXFILE_EXPECTS);
    return;
  }
  d.use_internal_idx_info = 1;
  if (pars_maybe_word(deal, "SINCE")) {
    pars_skip_blanks(deal);
    d.internal_idx_since = pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL);
    return;
  }
  if (d.idxfile_name && cm_errchk_applies(deal, kExtended))
    cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_INTERNAL_AFTER_IDXFILE);
}

void obsolete_group_names(cmop deal) {
  quoted_list(deal, [&](const std::string &name) {
    if (get_group_int_choice(deal, name.c_str()) >= 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OBSOLETE_GROUP_IN_USE, name.c_str());
      return false;
    }
    cm_add_obsolete_group_name(deal, name.c_str());
    return true;
  });
}

void obsolete_payrule_sections(cmop deal) {
  std::vector<std::string> &list = deal->items.rules.obsolete_payrule_sections;
  quoted_list(deal, [&](const std::string &name) {
    list.push_back(name);
    return true;
  });
  cm_validate_obsolete_payrule_section_names(deal);
}

// The name of a PAYRULE_SECTION_* record into `slot`, then its rule block when "=" follows.
void payrule_section(cmop deal, std::string &slot) {
  slot = quoted_text(deal);
  cm_validate_obsolete_payrule_section_names(deal);
  if (!pars_maybe_char(deal, '=')) return;
  const std::string section = slot; // the rules may not change the name while it is read
  cm_pars_paysect_rules(deal, section.c_str());
}

void non_paymonth(cmop deal) {
  cmo_rule_fields &rf = deal->items.rules;
  if (rf.payrule_section_non_paymonth.empty() && deal->blocks.cmo_tranche_seen) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NON_PAYMONTH_LATE);
    return;
  }
  payrule_section(deal, rf.payrule_section_non_paymonth);
}

void pool_to_coll_shift(cmop deal) {
  const uint8_t yes = static_cast<uint8_t>(pars_yes_no(deal) == 1);
  deal->run.pool_to_coll_shift = yes;
  deal->items.pool_to_coll_shift_declared = yes;
  // An ASSET attribute that a shifting deal cannot use may have been read already.
  const int32_t bad = deal->items.shift_bad_attr;
  if (yes && bad && cm_errchk_applies(deal, kExtended))
    cm_graded_errdief(deal, kExtended, CMO_MSG_ASSET_WITH_SHIFT, cm_pool_symname(bad));
}

} // namespace

bool cm_pars_define_inline(cmop deal, int32_t kind) {
  cmo_define_fields &d = deal->define;
  switch (kind) {
  case CMO_DK_ADDL_BVINFO: cm_pars_addl_bvinfo(deal); return true;
  case CMO_DK_ASSET_RATING_INFO: asset_rating_info(deal); return true;
  case CMO_DK_COLLATVAR_OVER_PHASE: d.collatvar_over_phase = 1; return true;
  case CMO_DK_DEFAULT_BALLOON_SCHED: default_balloon_sched(deal); return true;
  case CMO_DK_FEATURE_REQUIRED: feature_required(deal); return true;
  case CMO_DK_IDXFILE: idxfile(deal); return true;
  case CMO_DK_OBSOLETE_GROUP_NAMES: obsolete_group_names(deal); return true;
  case CMO_DK_OBSOLETE_PAYRULE_SECTIONS: obsolete_payrule_sections(deal); return true;
  case CMO_DK_PAYRULE_SECTION_LAST_PAYRULES:
    payrule_section(deal, deal->items.rules.payrule_section_last_payrules);
    return true;
  case CMO_DK_PAYRULE_SECTION_NON_PAYMONTH: non_paymonth(deal); return true;
  case CMO_DK_POOL_TO_COLL_SHIFT: pool_to_coll_shift(deal); return true;
  case CMO_DK_TR_INDEXDEPS_ALL: d.tr_indexdeps_all = 1; return true;
  default: return false;
  }
}

void cm_pars_addl_bvinfo(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) {
    pars_exact_char(deal, '"');
    return;
  }
  cmo_itemname field;
  cm_pars_item_name(deal, &field, kBvItemNameMax, CMO_KEEP_COPY, "ADDL_BVINFO");
  const std::string item = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  if (item.empty()) return; // the missing-name error came back
  cm_pars_bval(deal, item.c_str());
}
