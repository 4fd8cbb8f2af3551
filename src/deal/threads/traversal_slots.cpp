// Lending and giving back of traversal columns.
#include "deal/threads/traversal_slots.h"

#include <mutex>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr const char *kBadSlotsMsg =
    "CM_THREAD_GET_TRAVERSE_RECURSION_SLOTS: bad traverse_recursion_nslots_in_use";
constexpr const char *kMutexLockFailedMsg = "THREAD_MUTEX_LOCK failed";
constexpr const char *kMutexUnlockFailedMsg = "THREAD_MUTEX_UNLOCK failed";

// Marks up to `n` free shared positions as lent and copies them into the copy's first
// positions; returns how many were found.
int32_t lend_free_positions(cmo_traverse_guard &shared, cmo_traverse_guard &copy, int32_t n) {
  int32_t j = 0;
  for (int32_t k = 0; k < shared.nlevels && j < n; ++k) {
    if (shared.in_use[k] != CMO_TRAVERSE_FREE) continue;
    shared.in_use[k] = CMO_TRAVERSE_LENT;
    copy.mark[j] = k;
    copy.gen[j] = shared.gen[k];
    copy.in_use[j] = CMO_TRAVERSE_FREE;
    ++j;
  }
  return j;
}

// The deal's control block with its traversal mutex and condition, or NULL after the failure
// was raised.
cmoth_ctrlp traversal_ctrl(cmop deal, const char *failure) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (ctrl && ctrl->traverse_mutex && ctrl->traverse_cond.cv) return ctrl;
  cm_errdie(deal, 0, nullptr, failure, "", "");
  return nullptr;
}

} // namespace

// A request for more columns than the shared environment has can never be met: it is refused
// at once instead of waiting for ever.
void cm_thread_lend_traverse_columns(cmop deal, cmo_traverse_guard *guard, int32_t n) {
  cmoth_ctrlp ctrl = traversal_ctrl(deal, kMutexLockFailedMsg);
  if (!ctrl) return;
  cmo_traverse_guard &shared = deal->envp->traverse;
  cmo_traverse_guard &copy = *guard;
  std::unique_lock<std::mutex> lock(*ctrl->traverse_mutex);
  if (n > shared.nlevels) {
    lock.unlock();
    cm_errdie(deal, 0, nullptr, kBadSlotsMsg, "", "");
    return;
  }
  ctrl->traverse_cond.cv->wait(
      lock, [&] { return shared.nlevels - ctrl->traverse_recursion_nslots_in_use >= n; });
  if (lend_free_positions(shared, copy, n) < n) {
    lock.unlock();
    cm_errdie(deal, 0, nullptr, kBadSlotsMsg, "", "");
    return;
  }
  ctrl->traverse_recursion_nslots_in_use += n;
  copy.nlevels = n;
  copy.depth = 0;
}

// Only positions marked as lent are given back: a copy that never borrowed (its columns are the
// ones every new environment starts with) must not free the shared environment's own walks.
void cm_thread_take_back_traverse_columns(cmop deal, cmo_traverse_guard *guard) {
  cmoth_ctrlp ctrl = traversal_ctrl(deal, kMutexUnlockFailedMsg);
  if (!ctrl) return;
  cmo_traverse_guard &shared = deal->envp->traverse;
  cmo_traverse_guard &copy = *guard;
  const std::lock_guard<std::mutex> lock(*ctrl->traverse_mutex);
  int32_t given_back = 0;
  for (int32_t j = 0; j < copy.nlevels; ++j) {
    const int32_t k = copy.mark[j];
    if (k < 0 || k >= shared.nlevels || shared.in_use[k] != CMO_TRAVERSE_LENT) continue;
    shared.in_use[k] = CMO_TRAVERSE_FREE;
    shared.gen[k] = copy.gen[j];
    ++given_back;
  }
  ctrl->traverse_recursion_nslots_in_use -= given_back;
  copy.nlevels = 0;
  copy.depth = 0;
  ctrl->traverse_cond.cv->notify_one();
}

void cm_thread_get_traverse_recursion_slots(cmop deal, cmoenv *envcopy, int32_t n) {
  if (envcopy != deal->envp) cm_thread_lend_traverse_columns(deal, &envcopy->traverse, n);
}

void cm_thread_release_traverse_recursion_slots(cmop deal, cmoenv *envcopy) {
  if (envcopy != deal->envp) cm_thread_take_back_traverse_columns(deal, &envcopy->traverse);
}
