// The indexes a deal uses without an initial value.
#include "deal/record/missed_init_indexes.h"

#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"

namespace {

// References that only name the index (kinds 32, 64 and both) need no initial value.
bool only_referenced(uint8_t flag) { return flag == 32 || flag == 64 || flag == 96; }

} // namespace

std::string cm_missed_init_indexes_msg(cmop deal) {
  cmop top = deal->matriarch ? deal->matriarch : deal;
  std::string text;
  bool unknown = false;
  for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k) {
    const cmo_vindex_info *own = deal->vindex_info ? deal->vindex_info[k] : nullptr;
    if (!own || !own->use.cmi_used || only_referenced(own->use.cmi_referenced_by_flag)) continue;
    const cmo_vindex_info *rec = top == deal ? own : cm_get_cmip(top, k);
    if (!rec || rec->cmi_init_value != CMO_NO_INIT_INDEX_VALUE) continue;
    text += text.empty() ? " For DEAL_NEW mode need INITIAL INDEX for " : ", ";
    text += own->cmi_name;
    unknown = unknown || rec->cmi_inherit_requested;
  }
  if (text.empty()) return text;
  if (unknown) text += " and INITIAL INDEX UNKNOWN";
  return text + " in topmost deal " + top->deal_name;
}
