// COLLAT_GROUPS and GRP_LOANSTAT records and the prospectus-group list. Groups are otherwise
// made on first reference; these records make them ahead and give them their marks.
#include "parser/define/collat_groups.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/independent_groups.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loanstat_buckets.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "util/error_record.h"

// Reads lists of collateral groups and writes what each list says onto the group records. The
// COLLAT_GROUPS handler makes group 0, then picks a reader by sub-keyword; plain declarations,
// INTEREST_ONLY and the prospectus list share one loop, where a mode selects the mark. INDEPENDENT
// and VIRTUAL_REREMIC have their own list syntax, and GRP_LOANSTAT fills one monthly table of a
// group. A reader stops at the first reference it cannot use, and what it has already marked or
// registered stays.
const char CMO_MSG_COLLATG_AFTER_RULES[] =
    "For deal %.200s: COLLAT_GROUPS... should be declared before payment rules ";
const char CMO_MSG_COLLATG_IO_NO_LIST[] =
    "COLLAT_GROUPS INTEREST_ONLY requires list of groups or \"NONE\" ";
const char CMO_MSG_COLLATG_IO_TWICE[] = "COLLAT_GROUPS INTEREST_ONLY defined twice in CDI ";
const char CMO_MSG_COLLATG_NO_DEALNAME[] = "dealname expected";
const char CMO_MSG_COLLATG_ASSOC_SIZE[] =
    "COLLAT_GROUPS INDEPENDENT association holds more than %d groups";

// The position of a word is the index into a group's lstat_tables, so 3MON selects slot 3; the
// order must stay in step with those slots.
const char *const glstat_mon_back_list[] = {"CURRENT", "1MON",  "2MON",  "3MON", "4MON",
                                            "5MON",    "6MON",  "7MON",  "8MON", "9MON",
                                            "10MON",   "11MON", "12MON", nullptr};

namespace {

// COLLAT_GROUPS sub-keywords by code; no match is DECLARE.
enum : int32_t { kDeclare = 0, kIndependent = 1, kVirtualReremic = 2, kInterestOnly = 3 };
// Same order as the codes above, since the position of the matched word is used as the form.
const char *const kSubKeywords[] = {"DECLARE", "INDEPENDENT", "VIRTUAL_REREMIC", "INTEREST_ONLY",
                                    nullptr};
constexpr int32_t kPrefixThenToken = 1;
constexpr int32_t kMaxDealName = 8;

bool deal_file(const cmop deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }

// The mark of a listed group; a number without a group record is the group error and marks
// nothing.
void mark_group(cmop deal, int32_t groupno, int32_t mode) {
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  if (mode == CMO_COLLATG_INTEREST_ONLY) g->gp_pure_io = CMO_GP_PURE_IO_WACIO;
  if (mode == CMO_COLLATG_PROSPECTUS) g->gp_prospectus = 1;
}

// "r .. n" after a reference r: the groups r + 1 to n, each made and marked.
void declare_range(cmop deal, int32_t from, int32_t mode) {
  // The caller has already handled the first group, so "4 .. 6" adds 5 and 6 here, and an end at
  // or below the start adds nothing.
  pars_skip_blanks(deal);
  const int32_t last = pars_longint(deal);
  for (int32_t n = from + 1; n <= last; ++n) {
    if (!cm_setup_group(deal, n)) return;
    mark_group(deal, n, mode);
  }
}

void interest_only(cmop deal) {
  // Returns before the flag is set, so a record without a list does not count as the declaration
  // and a later one can still supply it.
  if (!pars_data_remains(deal)) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_COLLATG_IO_NO_LIST);
    return;
  }
  cmo_cluster_fields &clus = deal->clus;
  if (clus.io_groups_declared) {
    // A repeat is reported only in the deal file; in an update file it is passed over silently.
    // Either way the first declaration stands and the rest of the record is skipped.
    if (deal_file(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_COLLATG_IO_TWICE);
    deal->rec_cursor += std::strlen(deal->rec_cursor);
    return;
  }
  // Set before NONE is tested, so NONE also counts as the one declaration.
  clus.io_groups_declared = 1;
  if (pars_maybe_word(deal, "NONE")) return;
  cm_pars_collatg_declare(deal, CMO_COLLATG_INTEREST_ONLY);
}

// The deal name of a VIRTUAL_REREMIC list: up to the next blank or "=", 1 to 8 characters.
bool read_deal_name(cmop deal, char (&name)[kMaxDealName + 1]) {
  pars_skip_blanks(deal);
  char *start = deal->rec_cursor;
  // "ABC=1" gives "ABC", with no blank needed before the "=". The cursor moves only once the
  // length is accepted, and the limit keeps the copy and its terminator inside the 9-byte buffer.
  const size_t len = std::strcspn(start, " \t=!");
  if (len < 1 || len > static_cast<size_t>(kMaxDealName)) {
    cm_errdie_with_syntax_at_msg(deal, start, CMO_MSG_COLLATG_NO_DEALNAME);
    return false;
  }
  std::memcpy(name, start, len);
  name[len] = '\0';
  deal->rec_cursor = start + len;
  return true;
}

bool set_virtual_reremic(cmop deal, int32_t groupno, const char *dealname) {
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return false;
  // The group keeps its own copy because the name sits in the caller's local buffer. The earlier
  // text is released first, so a group listed under two deals ends with the later name.
  cmo_release(deal, g->virtual_reremic_deal);
  g->virtual_reremic_deal = cmo_copy_text(deal, dealname);
  return true;
}

} // namespace

int cm_pars_collatgroups(cmop deal, int32_t) {
  if (deal_file(deal) && deal->items.rules.main)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_COLLATG_AFTER_RULES,
                      deal->deal_name.c_str());
  // Done for every form, so group 0 exists even when the list does not name it; if it cannot be
  // made, the record is not read.
  if (!cm_setup_group(deal, 0)) return 0;
  pars_skip_blanks(deal);
  const int32_t form =
      pars_ith_name_from_list2(deal, kSubKeywords, 0, 0, kPrefixThenToken, kDeclare);
  switch (form) {
  case kIndependent: cm_pars_collatg_independent(deal); break;
  case kVirtualReremic: cm_pars_collatg_virtual_reremic(deal); break;
  case kInterestOnly: interest_only(deal); break;
  default: cm_pars_collatg_declare(deal, CMO_COLLATG_DECLARE); break;
  }
  return 0;
}

void cm_pars_collatg_declare(cmop deal, int32_t mode) {
  while (pars_data_remains(deal)) {
    const int32_t g = cm_pars_group(deal);
    if (g < 0) return;
    // DECLARE has no mark to set, so the lookup is skipped.
    if (mode != CMO_COLLATG_DECLARE) mark_group(deal, g, mode);
    pars_skip_blanks(deal);
    if (pars_maybe_len(deal, "..")) declare_range(deal, g, mode);
  }
}

void cm_pars_collatg_independent(cmop deal) {
  // Set before the list is read, so even an empty list turns it on.
  deal->grp.has_independent_groups = 1;
  int16_t assoc[CMO_COLLATG_MAX_ASSOC];
  int16_t n = 0;
  while (pars_data_remains(deal)) {
    const int32_t g = cm_pars_group(deal);
    if (g < 0) return;
    // Checked before the store to keep the write inside the array: the 257th group joined by "+"
    // is refused, and the association being collected is not registered.
    if (n == CMO_COLLATG_MAX_ASSOC) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLLATG_ASSOC_SIZE, CMO_COLLATG_MAX_ASSOC);
      return;
    }
    assoc[n++] = static_cast<int16_t>(g);
    pars_skip_blanks(deal);
    // "1 + 2 3" collects 1 and 2, registers them together when no "+" follows the 2, then
    // registers 3 alone.
    if (pars_maybe_char(deal, '+')) continue;
    cm_set_assoc_groups(deal, n, assoc);
    n = 0;
  }
  // Groups are left over only when the record ends right after a "+"; they are registered as they
  // stand.
  if (n > 0) cm_set_assoc_groups(deal, n, assoc);
}

void cm_pars_collatg_virtual_reremic(cmop deal) {
  while (pars_data_remains(deal)) {
    char dealname[kMaxDealName + 1];
    if (!read_deal_name(deal, dealname)) return;
    pars_skip_blanks(deal);
    pars_exact_char(deal, '=');
    // A separator keeps the same deal name for the next group; without one the outer loop expects
    // a new name. "ABC = 1, 2 DEF = 3" gives ABC to groups 1 and 2 and DEF to group 3.
    do {
      const int32_t g = cm_pars_group(deal);
      if (g < 0 || !set_virtual_reremic(deal, g, dealname)) return;
    } while (pars_block_separator(deal));
  }
}

void cm_pars_define_prospectus_groups(cmop deal) {
  cm_pars_collatg_declare(deal, CMO_COLLATG_PROSPECTUS);
}

int cm_pars_grouplstat(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  const int32_t groupno = cm_pars_maybe_group(deal);
  if (groupno < 0) return 0;
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0;
  pars_skip_blanks(deal);
  const int32_t month =
      pars_ith_name_from_list2(deal, glstat_mon_back_list, 0, 1, kPrefixThenToken, -1);
  // An unknown month must stop here, as -1 would index before the first table.
  if (month < 0) return 0;
  const int32_t width = cm_pars_loanstat_width(deal);
  // A reference to the group's own slot, so a new table is stored on the group at once. A later
  // record for the same group and month reads into the same table instead of allocating another.
  cmo_loanstat_bucket *&table = g->lstat_tables[month];
  if (!table) table = cmo_alloc_vector<cmo_loanstat_bucket>(deal, CMO_LOANSTAT_NBANDS);
  if (!table) return 0;
  for (int32_t b = 0; b < CMO_LOANSTAT_NBANDS; ++b) cm_read_loanstat_fields(deal, &table[b], width);
  return 0;
}
