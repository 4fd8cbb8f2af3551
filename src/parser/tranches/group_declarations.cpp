// GROUP and GROUP_MISCINFO records. The properties are whole-word keywords read until a word
// matches none; a GROUP record may then give "=" and its constituent groups, separated by
// blanks, to the end of the record. Constituent vectors start with room for 4 and double.
#include "parser/tranches/group_declarations.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/driver/drive_slots.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "util/error_record.h"

const char CMO_MSG_GROUP_TRAILING[] =
    "Unrecognized characters - %.200s - we are not expecting any other keywords";
const char CMO_MSG_GROUP_REDEFINED[] = "Invalid redefinition of group dependent";
const char CMO_MSG_GROUP_SELF[] = "Group %s cannot be a subgroup of itself";
const char CMO_MSG_GROUP_MIXED_KINDS[] =
    "All constituent groups of group %s must have the same pseudotype";
const char CMO_MSG_GROUP_SAME_CONSTITUENTS[] =
    "Group #%d (%s) and #%d (%s) are made up of the same constituent subgroups.  Please remove "
    "one of them.";

namespace {

// The group property keywords; the position is the code.
const char *const kGroupKeywords[] = {
    "",                  // 0: no word, the keywords end
    "ROOT",              // 1
    "SUBSET",            // 2
    "UNIQUE",            // 3: consumed, the keywords end
    "NO_COLLAT_PREFIX",  // 4
    "ROOT_LIST",         // 5
    "BALANCE_TARGET",    // 6
    "FULLNAME",          // 7
    "CURRENCY",          // 8
    "SYNTHETIC",         // 9
    "GROUND",            // 10
    "CREDIT_OCY_GROUPS", // 11
    nullptr,
};
constexpr int32_t kNoKeyword = -1;
constexpr int32_t kVectStart = 4;
constexpr int32_t kStrictLevel = 12; // EXTENDED: the checks of a group's constituents

// Appends a group number to a counted vector of group numbers.
void append_groupno(cmop deal, int16_t *&v, int16_t &n, int32_t groupno) {
  v = static_cast<int16_t *>(orvexsys_extend_vect(v, n, n + 1, static_cast<int32_t>(sizeof(int16_t)),
                                                  kVectStart, &deal->ctx, nullptr));
  if (v) v[n++] = static_cast<int16_t>(groupno);
}

// Reads the keywords; returns 1 when ROOT, ROOT_LIST or SUBSET was given. The keywords whose
// records the engine does not hold yet are refused by name.
int32_t read_properties(cmop deal, group *g) {
  for (;;) {
    const int32_t code = pars_ith_name_from_list2(deal, kGroupKeywords, 0, 0, 2, kNoKeyword);
    switch (code) {
    case 4: g->gp_no_collat_prefix = 1; break;
    case 9: g->gp_synthetic = 1; break;
    case 10: g->gp_skip |= 2; break;
    case 1: case 2: case 5: case 6: case 7: case 8: case 11:
      cm_not_supported(deal, "GROUP keyword", kGroupKeywords[code]);
      return 0;
    default: return 0; // no word, UNIQUE, or a word that is no keyword
    }
  }
}

group *group_of(cmop deal, int32_t n) { return n >= 0 ? deal->v_groups[n] : nullptr; }

bool lists(const group *g, int16_t groupno) {
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (g->gp_vsubgroups[i] == groupno) return true;
  return false;
}

// A group made of groups takes their pseudotype (that of the first); in strict checking all of
// them must share it, and no other group may be made of the same groups.
void check_constituents(cmop deal, group *g) {
  if (g->gp_skip || g->run.gp_n_xrs > 0 || g->gp_nsubgroups < 1) return;
  const int8_t first = deal->v_groups[g->gp_vsubgroups[0]]->gp_kind;
  if (first) g->gp_kind = first;
  if (!cm_errchk_applies(deal, kStrictLevel)) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (deal->v_groups[g->gp_vsubgroups[i]]->gp_kind != g->gp_kind) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_MIXED_KINDS, cm_longname(&g->gp_name));
      return;
    }
  for (int32_t n = 0; g->gp_no != 0 && n <= deal->top_groupno; ++n) {
    const group *other = deal->v_groups[n];
    if (!other || other == g || other->gp_nsubgroups != g->gp_nsubgroups) continue;
    bool same = true;
    for (int16_t i = 0; same && i < g->gp_nsubgroups; ++i) same = lists(other, g->gp_vsubgroups[i]);
    if (!same) continue;
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SAME_CONSTITUENTS, g->gp_no,
               cm_longname(&g->gp_name), other->gp_no, cm_longname(&other->gp_name));
    return;
  }
}

} // namespace

group *pars_group_basic_info(cmop deal, int32_t *root_or_subset) {
  const int16_t known = deal->max_groupno;
  group *g = group_of(deal, cm_pars_group(deal));
  if (root_or_subset) *root_or_subset = 0;
  if (!g) return nullptr;
  if (g->gp_no > known) g->gp_referenced = 0; // the declaration made it: no reference yet
  const int32_t flag = read_properties(deal, g);
  if (root_or_subset) *root_or_subset = flag;
  return g;
}

void cm_add_subgroup(cmop deal, group *g, group *sub) {
  if (g == sub) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF, cm_longname(&g->gp_name));
    return;
  }
  append_groupno(deal, g->gp_vsubgroups, g->gp_nsubgroups, sub->gp_no);
  if (g->gp_formula)
    append_groupno(deal, sub->gp_vsubsetgroups, sub->gp_nsubsetgroups, g->gp_no);
  else
    append_groupno(deal, sub->gp_vparents, sub->gp_nparents, g->gp_no);
}

int32_t pars_group_declaration(cmop deal) {
  group *g = pars_group_basic_info(deal, nullptr);
  if (!g) return -1;
  if (!pars_maybe_char(deal, '=')) {
    pars_skip_blanks(deal);
    if (*deal->rec_cursor)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_TRAILING, deal->rec_cursor);
    return g->gp_no;
  }
  if (g->gp_vsubgroups) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_REDEFINED);
    return g->gp_no;
  }
  g->gp_nsubgroups = 0;
  for (pars_skip_blanks(deal); *deal->rec_cursor; pars_skip_blanks(deal)) {
    group *sub = group_of(deal, cm_pars_group(deal));
    if (!sub) break;
    cm_add_subgroup(deal, g, sub);
  }
  check_constituents(deal, g);
  return g->gp_no;
}

int cm_pars_group_record(cmop deal, int32_t rectype) {
  if (rectype == CMO_RT_GROUP_MISCINFO)
    pars_group_basic_info(deal, nullptr);
  else
    pars_group_declaration(deal);
  return 0;
}
