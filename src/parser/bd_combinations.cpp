// The register of combined business-day conventions of a deal environment.
#include "parser/bd_combinations.h"

#include <utility>

#include "deal/thread_access.h"

// Appends records to an environment's vector, which takes ownership, and finds them again by
// position: the index is the vector's size before the append, so the first record gets 0 and
// entries must keep their places.
int32_t cm_addto_env_v_comb_bdp(cmop deal, cmoenv *env, std::unique_ptr<businessday> record) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  auto &v = env->conv.v_comb_bdp;
  const auto index = static_cast<int32_t>(v.size());
  record->count = index;
  v.push_back(std::move(record));
  return index;
}

businessday *cm_findin_env_v_comb_bdp(cmop deal, int32_t index) {
  auto &v = cm_thread_get_cmoenvp(deal)->conv.v_comb_bdp;
  if (index < 0 || index >= static_cast<int32_t>(v.size())) return nullptr;
  return v[index].get();
}
