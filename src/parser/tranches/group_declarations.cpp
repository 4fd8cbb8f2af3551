// GROUP and GROUP_MISCINFO records. The properties are whole-word keywords read until a word
// matches none; a GROUP record may then give "=" and its constituent groups, separated by
// blanks, to the end of the record ("=" is required after ROOT, ROOT_LIST and SUBSET).
// Constituent vectors start with room for 4 and double. SUBSET is a whole-loan feature: a
// membership formula (or every pool, for HMBS groups, XRS strips and note groups), an optional
// EXCLUDE_WHEN formula, and the kinds that the deal keeps one of (the root, the HMBS group,
// the PNOTE_MAIN and PNOTE_TRUST groups).
#include "parser/tranches/group_declarations.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "expr/parseval.h"
#include "parser/driver/drive_slots.h"
#include "parser/front/arg_types.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/xrs_groups.h"
#include "util/error_record.h"

const char CMO_MSG_GROUP_TRAILING[] =
    "Unrecognized characters - %.200s - we are not expecting any other keywords";
const char CMO_MSG_GROUP_REDEFINED[] = "Invalid redefinition of group dependent";
const char CMO_MSG_GROUP_SELF[] = "Group %s cannot be a subgroup of itself";
const char CMO_MSG_GROUP_MIXED_KINDS[] =
    "All constituent groups of group %s must have the same pseudotype";
const char CMO_MSG_GROUP_ROOT_TWICE[] = "Root GROUP already defined";
const char CMO_MSG_GROUP_SUBSET_NOT_WL[] = "SUBSET Group allowed only for whole loan deals";
const char CMO_MSG_GROUP_HMBS_TWICE[] = "Deal can have only one HMBS group";
const char CMO_MSG_GROUP_SUBSET_TWICE[] = "Redefinition of SUBSET Group";
const char CMO_MSG_GROUP_PNOTE_TWICE[] = "multiple %s groups not allowed";
const char CMO_MSG_GROUP_PNOTE_MAIN_HMBS[] = "Deal cannot have both PNOTE_MAIN and HMBS group";
const char CMO_MSG_GROUP_FULLNAME_TWICE[] = "Group %s already has FULLNAME defined as %s";
const char CMO_MSG_GROUP_CURRENCY_TWICE[] = "Group %s already has currency defined as %s";
const char CMO_MSG_GROUP_PNOTE_NO_TARGET[] = "PNOTE group missing BALANCE_TARGET";
const char CMO_MSG_GROUP_HMBS_LIST[] = "Illegal group list in declaration of HMBS group";
const char CMO_MSG_XRS_ONE_REAL_GROUP[] =
    "XRS pseudo group %s must be defined relative to exactly one real group";
const char CMO_MSG_XRS_BEFORE_BANDS[] =
    "XRS pseudogroup cannot be declared before PASS_THRU_RATE statement";
const char CMO_MSG_XRS_NO_SUCH_BAND[] =
    "XRS pseudogroup declaration references non-existent pass-thru band";
const char CMO_MSG_XRS_BAND_TAKEN[] = "can't define \"%s\" as XRS group for %dth XRS band of group "
                                      "%d because it is already defined as \"%s\"";
const char CMO_MSG_XRS_IO_TAKEN[] = "can't define \"%s\" as XRS_IO group of group %d because it is "
                                    "already defined as \"%s\"";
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
constexpr int32_t kNoteNamesStart = 3;
constexpr int32_t kOcyGroupsStart = 10;
constexpr int32_t kStrictLevel = 12; // EXTENDED: the checks of a group's constituents
constexpr int32_t kModerateLevel = 10;

// The note kinds after SUBSET: PNOTE 1, PNOTE_MAIN 2, PNOTE_TRUST 3 (whole words); the group's
// kind is CMO_GROUP_PNOTE - 1 + the code.
const char *const kPnoteKinds[] = {"", "PNOTE", "PNOTE_MAIN", "PNOTE_TRUST", nullptr};
constexpr int32_t kPnoteMain = 2;
constexpr int32_t kPnoteTrust = 3;

// Appends a group number to a counted vector of group numbers.
void append_groupno(cmop deal, int16_t *&v, int16_t &n, int32_t groupno) {
  cmo_append_vect(deal, v, n, static_cast<int16_t>(groupno), kVectStart);
}

// What one record's keywords gave: ROOT, ROOT_LIST or SUBSET, and a note kind.
struct properties {
  int32_t root_or_subset = 0;
  int32_t pnote_kind = 0;
};

// A formula with its end check, replacing the one in `slot`.
void read_formula(cmop deal, char *&slot) {
  char *e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_pars_end_expr(deal);
  if (slot) free_expr_unlink(slot);
  slot = e;
}

void root(cmop deal, group *g, int32_t code, properties &p) {
  cmo_group_fields &f = deal->grp;
  if (f.cmo_root_group) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_ROOT_TWICE);
    return;
  }
  f.cmo_root_kind = static_cast<uint8_t>(code);
  f.cmo_root_group = g;
  p.root_or_subset = 1;
}

// XRS WACIO or XRS n after SUBSET: the group is a strip of one band of the group it is made of,
// and gets a band of its own that the constituent list completes.
void xrs_strip(cmop deal, group *g) {
  deal->grp.cmo_xrs_flags |= CMO_XRS_SUBSET_GROUP;
  int32_t bandno = -1;
  if (pars_maybe_word(deal, "WACIO")) {
    g->gp_kind = CMO_GROUP_XRS_WACIO;
    g->gp_pure_io = CMO_GP_PURE_IO_WACIO;
  } else {
    g->gp_kind = CMO_GROUP_XRS;
    bandno = pars_longint(deal);
  }
  xrs_band *band = g->gp_nxrs > 0 ? g->gp_vxrs[0] : cm_add_group_band(deal, g, 0.0);
  if (band) band->xrs_bandno = bandno;
}

void hmbs(cmop deal, group *g) {
  cmo_group_fields &f = deal->grp;
  g->gp_kind = CMO_GROUP_HMBS;
  if (f.cmo_hmbs_group && f.cmo_hmbs_group != g) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_HMBS_TWICE);
    return;
  }
  f.cmo_hmbs_group = g;
}

// The note kind's bookkeeping: one group of each of the kinds MAIN and TRUST, and no PNOTE_MAIN
// group beside an HMBS group. Any note kind puts the deal in note-group mode.
void note_kind(cmop deal, group *g, int32_t kind) {
  cmo_group_fields &f = deal->grp;
  g->gp_kind = static_cast<int8_t>(CMO_GROUP_PNOTE - 1 + kind);
  f.cmo_note_group_mode = 1;
  if (kind != kPnoteMain && kind != kPnoteTrust) return;
  if (f.cmo_pnote_kinds & (1 << kind)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_PNOTE_TWICE, kPnoteKinds[kind]);
    return;
  }
  f.cmo_pnote_kinds |= 1 << kind;
  if ((f.cmo_pnote_kinds & (1 << kPnoteMain)) && f.cmo_hmbs_group)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_PNOTE_MAIN_HMBS);
}

// The quoted note names after a note kind, separated by commas, appended to the group's list.
void note_names(cmop deal, group *g) {
  do {
    pars_skip_blanks(deal);
    if (!pars_peek_char(deal, '"')) break;
    char *name = pars_string2(deal, '"');
    if (!cmo_append_vect(deal, g->gp_pnote_names, g->gp_npnote_names, name, kNoteNamesStart))
      return cmo_release(deal, name);
  } while (pars_maybe_char(deal, ','));
  g->gp_pnote_first = g->gp_npnote_names > 0 ? g->gp_pnote_names[0] : nullptr;
}

void subset(cmop deal, group *g, properties &p) {
  cmo_group_fields &f = deal->grp;
  if (deal->deal_category != CMO_CATEGORY_WL) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_SUBSET_NOT_WL);
    return;
  }
  g->gp_kind = CMO_GROUP_SUBSET;
  // The count is a byte: it stays at 255 rather than wrap to 0, which would read as a deal
  // without subset groups.
  if (f.cmo_nsubset_groups < UINT8_MAX) ++f.cmo_nsubset_groups;
  if (pars_maybe_word(deal, "XRS"))
    xrs_strip(deal, g);
  else if (pars_maybe_word(deal, "HMBS"))
    hmbs(deal, g);
  pars_maybe_word(deal, "FORMULA");
  if (g->gp_formula) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_SUBSET_TWICE);
    return;
  }
  p.pnote_kind = pars_ith_name_from_list2(deal, kPnoteKinds, 0, 0, 2, 0);
  if (p.pnote_kind > 0) {
    note_kind(deal, g, p.pnote_kind);
    note_names(deal, g);
    g->gp_formula = cm_pars_expr_str(deal, "1");
    if (pars_maybe_word(deal, "FULLY_ASSOCIATED")) {
      g->gp_pnote_assoc_mode = CMO_PNOTE_FULLY_ASSOCIATED;
      f.cmo_has_fully_associated = 1;
    }
  } else {
    // A strip over a band, and an HMBS group, take every pool of the groups they are made of.
    const bool strip = g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO;
    if ((strip && pars_peek_char(deal, '=')) || g->gp_kind == CMO_GROUP_HMBS)
      g->gp_formula = cm_pars_expr_str(deal, "1");
    else
      read_formula(deal, g->gp_formula);
  }
  if (pars_maybe_word(deal, "EXCLUDE_WHEN")) read_formula(deal, g->gp_exclude_when);
  p.root_or_subset = 1;
}

void fullname(cmop deal, group *g) {
  if (g->gp_fullname)
    cm_graded_errdief(deal, kModerateLevel, CMO_MSG_GROUP_FULLNAME_TWICE, cm_longname(&g->gp_name),
                      g->gp_fullname);
  pars_skip_blanks(deal);
  char *text = pars_string2(deal, '"');
  cmo_release(deal, g->gp_fullname);
  g->gp_fullname = text;
}

void currency(cmop deal, group *g) {
  if (const currency_rec *old = g->run.gp_currency)
    cm_graded_errdief(deal, kModerateLevel, CMO_MSG_GROUP_CURRENCY_TWICE, cm_longname(&g->gp_name),
                      old->name ? old->name : old->code);
  if (currency_rec *c = cm_pars_currency(deal)) g->run.gp_currency = c;
}

// Group references separated by commas; the list replaces an earlier one.
void credit_ocy_groups(cmop deal, group *g) {
  cmo_release(deal, g->gp_credit_ocy_groups);
  g->gp_ncredit_ocy_groups = 0;
  do {
    group *ref = cm_group_at(deal, cm_pars_group(deal));
    if (!ref ||
        !cmo_append_vect(deal, g->gp_credit_ocy_groups, g->gp_ncredit_ocy_groups, ref,
                         kOcyGroupsStart))
      return;
  } while (pars_maybe_char(deal, ','));
}

// Reads the keywords until a word that is none of them (or UNIQUE, which is consumed).
properties read_properties(cmop deal, group *g) {
  properties p;
  for (;;) {
    const int32_t code = pars_ith_name_from_list2(deal, kGroupKeywords, 0, 0, 2, kNoKeyword);
    switch (code) {
    case 1: case 5: root(deal, g, code, p); break;
    case 2: subset(deal, g, p); break;
    case 4: g->gp_no_collat_prefix = 1; break;
    case 6:
      read_formula(deal, g->gp_balance_target);
      deal->grp.cmo_has_balance_targets = 1;
      break;
    case 7: fullname(deal, g); break;
    case 8: currency(deal, g); break;
    case 9: g->gp_synthetic = 1; break;
    case 10: g->gp_skip |= CMO_GP_GROUND_DECLARED; break;
    case 11: credit_ocy_groups(deal, g); break;
    default: return p; // no word, UNIQUE, or a word that is no keyword
    }
  }
}

group *group_of(cmop deal, int32_t n) { return n >= 0 ? deal->v_groups[n] : nullptr; }

// The name of group n for messages; "" when it has none or is gone.
const char *name_of(cmop deal, int32_t n) {
  const group *g = cm_group_at(deal, n);
  return g ? cm_longname(&g->gp_name) : "";
}

bool lists(const group *g, int16_t groupno) {
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (g->gp_vsubgroups[i] == groupno) return true;
  return false;
}

// A group made of groups takes their pseudotype (that of the first); in strict checking all of
// them must share it, and no other group may be made of the same groups.
void check_constituents(cmop deal, group *g) {
  if (g->gp_skip || g->gp_nxrs > 0 || g->gp_nsubgroups < 1) return;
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

// The band record an XRS strip stands on: band n of the real group, or its last band for a
// WACIO strip. Each band, and each group's WACIO strip, has one strip group; a second one is
// reported at MODERATE and, when passed over, replaces the first.
xrs_band *strip_band(cmop deal, group *g, group *real, int32_t n) {
  const int32_t nbands = cm_group_nbands(real);
  if (g->gp_kind == CMO_GROUP_XRS) {
    if (n < 1 || n > nbands) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_NO_SUCH_BAND);
      return nullptr;
    }
    xrs_band *band = real->gp_vxrs[n - 1];
    if (band->xrs_subgroupno != 0 && band->xrs_subgroupno != g->gp_no)
      cm_graded_errdief(deal, kModerateLevel, CMO_MSG_XRS_BAND_TAKEN, cm_longname(&g->gp_name), n,
                        real->gp_no, name_of(deal, band->xrs_subgroupno));
    band->xrs_subgroupno = g->gp_no;
    return band;
  }
  if (real->grp_xrs_io_group && real->grp_xrs_io_group != g)
    cm_graded_errdief(deal, kModerateLevel, CMO_MSG_XRS_IO_TAKEN, cm_longname(&g->gp_name),
                      real->gp_no, cm_longname(&real->grp_xrs_io_group->gp_name));
  real->grp_xrs_io_group = g;
  return real->gp_vxrs[nbands - 1];
}

// An XRS strip group is made of exactly one real group that already has its bands; its own band
// takes the real group's number and the rate of the band it strips.
void check_xrs_strip(cmop deal, group *g) {
  if (g->gp_nsubgroups != 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_ONE_REAL_GROUP, cm_longname(&g->gp_name));
    return;
  }
  xrs_band *own = g->gp_vxrs[0];
  own->xrs_groupno = g->gp_vsubgroups[0];
  group *real = deal->v_groups[own->xrs_groupno];
  if (real->gp_nxrs < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_BEFORE_BANDS);
    return;
  }
  const xrs_band *stripped = strip_band(deal, g, real, own->xrs_bandno);
  if (!stripped) return;
  if (g->gp_kind == CMO_GROUP_XRS_WACIO) own->xrs_bandno = CMO_XRS_IO_BANDNO;
  own->xrs_rate = stripped->xrs_rate;
}

} // namespace

group *pars_group_basic_info(cmop deal, int32_t *root_or_subset) {
  const int16_t known = deal->max_groupno;
  group *g = group_of(deal, cm_pars_group(deal));
  if (root_or_subset) *root_or_subset = 0;
  if (!g) return nullptr;
  if (g->gp_no > known) g->gp_referenced = 0; // the declaration made it: no reference yet
  const properties p = read_properties(deal, g);
  if (root_or_subset) *root_or_subset = p.root_or_subset;
  if (p.pnote_kind > 0 && !g->gp_balance_target)
    cm_graded_errdief(deal, kStrictLevel, "%s", CMO_MSG_GROUP_PNOTE_NO_TARGET);
  return g;
}

void cm_add_subgroup(cmop deal, group *g, group *sub) {
  if (g == sub) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF, cm_longname(&g->gp_name));
    return;
  }
  append_groupno(deal, g->gp_vsubgroups, g->gp_nsubgroups, sub->gp_no);
  if (g->gp_formula)
    cm_addto_vsubsetgroups(deal, sub, g->gp_no);
  else
    append_groupno(deal, sub->gp_vparents, sub->gp_nparents, g->gp_no);
}

void cm_addto_vsubsetgroups(cmop deal, group *g, int32_t subsetno) {
  append_groupno(deal, g->gp_vsubsetgroups, g->gp_nsubsetgroups, subsetno);
}

int32_t pars_group_declaration(cmop deal) {
  int32_t root_or_subset = 0;
  group *g = pars_group_basic_info(deal, &root_or_subset);
  if (!g) return -1;
  if (root_or_subset) {
    if (!pars_exact_char(deal, '=')) return g->gp_no;
  } else if (!pars_maybe_char(deal, '=')) {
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
  if (g->gp_kind == CMO_GROUP_HMBS && (g->gp_nsubgroups != 1 || g->gp_vsubgroups[0] != 0)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_HMBS_LIST);
    return g->gp_no;
  }
  check_constituents(deal, g);
  if (g->gp_nxrs > 0 && (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO))
    check_xrs_strip(deal, g);
  return g->gp_no;
}

int cm_pars_group_record(cmop deal, int32_t rectype) {
  if (rectype == CMO_RT_GROUP_MISCINFO)
    pars_group_basic_info(deal, nullptr);
  else
    pars_group_declaration(deal);
  return 0;
}
