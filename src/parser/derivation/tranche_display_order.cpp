// The tranche display order after parsing (see parser/derivation/tranche_display_order.h).
#include "parser/derivation/tranche_display_order.h"

#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/item_names.h"

// Rebuilds the deal's display order from the names the parser collected, then checks its length.
// Named tranches are looked up and placed first, and entries of the old order that no name claimed
// follow. The new vector replaces the old one on the deal only once it is filled. The length check
// runs even when no names were given.
const char CMO_MSG_DISPLAY_NAME_UNDECLARED[] =
    "For deal %.200s tranche \"%s\" from DEFINE/AMENDED TRANCHE DISPLAY ORDER is not declared ";
const char CMO_MSG_DISPLAY_COUNT[] =
    "Internal error: For deal %.200s ntranches_display_order(%d) != cmo_ntranches(%d) ";

namespace {

constexpr int32_t kFirstCapacity = 30;
constexpr int32_t kIgnoreDescriptiveInfo = 8;

// Unknown names are reported (and left out) only where the collateral tranches are made and
// descriptive information is not ignored.
bool checks_names(const cmo *deal) {
  const bool ignore_descriptive =
      deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kIgnoreDescriptiveInfo);
  return deal->make_collat_tranche && !ignore_descriptive;
}

} // namespace

void cm_pars_process_define_tranche_display_order(cmop deal) {
  cmo_block_fields &f = deal->blocks;
  const std::vector<std::string> &names = deal->hdr.tranche_display_names;
  if (!names.empty()) {
    std::vector<int32_t> old(f.cmo_vtranches_display_order,
                             f.cmo_vtranches_display_order + f.ntranches_display_order);
    // Marks old entries already placed by name, so the second pass does not append them again.
    std::vector<bool> taken(old.size(), false);
    std::vector<int32_t> order;
    for (const std::string &name : names) {
      std::string buf = name; // the look-up upper-cases and trims its own copy
      const int32_t trno = get_tranche_int_choice(deal, buf.data());
      if (trno < 0 && checks_names(deal)) {
        cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DISPLAY_NAME_UNDECLARED,
                          deal->deal_name.c_str(), name.c_str());
        continue;
      }
      // With name checks off, a negative look-up result is stored too and counts towards the
      // length.
      order.push_back(trno);
      // One name claims at most one old entry; a repeated name is still pushed again and lengthens
      // the order.
      for (size_t i = 0; i < old.size(); ++i)
        if (!taken[i] && old[i] == trno) {
          taken[i] = true;
          break;
        }
    }
    for (size_t i = 0; i < old.size(); ++i)
      if (!taken[i] && old[i] >= 0) order.push_back(old[i]);
    // Doubling keeps at least one spare slot: 29 entries fit in 30, but 30 entries need 60.
    int32_t capacity = kFirstCapacity;
    while (capacity < static_cast<int32_t>(order.size()) + 1) capacity *= 2;
    int32_t *vector = cmo_alloc_vector<int32_t>(deal, capacity);
    // Leaves the old order in place and skips the count check.
    if (!vector) return;
    for (size_t i = 0; i < order.size(); ++i) vector[i] = order[i];
    cmo_release(deal, f.cmo_vtranches_display_order);
    f.cmo_vtranches_display_order = vector;
    f.ntranches_display_order = static_cast<int32_t>(order.size());
    f.cmo_display_order_capacity = capacity;
  }
  // With 12 tranches, 13 entries pass only if a residual was declared.
  const int32_t n = deal->items.cmo_ntranches;
  const int32_t shown = f.ntranches_display_order;
  if (checks_names(deal) && shown != n && !(f.cmo_residual_declared && shown == n + 1))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DISPLAY_COUNT, deal->deal_name.c_str(),
                      shown, n);
}
