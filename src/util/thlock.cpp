// The owner-tracking recursive thread lock: take, release and hand-over, all under the guard.
#include "util/thlock.h"

#include <atomic>
#include <new>
#include <system_error>

// The atomic counter gives threads that arrive together different numbers, and the thread_local
// keeps each thread's number for its later calls.
orvexsys_thread_t orvexsys_thread_self() {
  static std::atomic<orvexsys_thread_t> next{1};
  thread_local const orvexsys_thread_t self = next.fetch_add(1);
  return self;
}

int orvexsys_init_thlock(thlock *lock) {
  lock->count = 0;
  lock->owner = 0;
  lock->cond_ready = 0;
  try {
    lock->guard = std::make_unique<std::mutex>();
    lock->cond = std::make_unique<std::condition_variable>();
  } catch (const std::bad_alloc &) {
    // The mutex may already exist when the condition fails, so both are dropped; later calls then
    // see no guard and return -1.
    lock->guard.reset();
    lock->cond.reset();
    return -1;
  }
  lock->cond_ready = 1;
  return 0;
}

void orvexsys_delete_thlock(thlock *lock) {
  lock->guard.reset();
  lock->cond.reset();
  lock->cond_ready = 0;
  lock->count = 0;
  lock->owner = 0;
}

int orvexsys_get_thlock(thlock *lock, int wait, orvexsys_thread_t who) {
  if (!lock->guard || !lock->cond_ready) return -1;
  try {
    std::unique_lock<std::mutex> g(*lock->guard);
    // The state is tested again after every wake-up, because a wake-up can be spurious or another
    // thread may have taken the lock first.
    for (;;) {
      if (lock->count == 0) {
        lock->owner = who;
        lock->count = 1;
        return 1;
      }
      if (who != 0 && lock->owner == who) {
        ++lock->count;
        return 1;
      }
      if (!wait) return 0;
      // Waiting lets go of the guard while asleep; otherwise no release could get in to lower the
      // count.
      lock->cond->wait(g);
    }
  } catch (const std::system_error &) {
    return -1;
  }
}

int orvexsys_release_thlock(thlock *lock) {
  if (!lock->guard) return -1;
  try {
    std::lock_guard<std::mutex> g(*lock->guard);
    // The test for 0 comes first because the count is unsigned and would wrap. Inner releases of a
    // nested hold wake nobody.
    if (lock->count != 0 && --lock->count == 0) lock->cond->notify_one();
  } catch (const std::system_error &) {
    return -1;
  }
  return 0;
}

int orvexsys_pass_thlock(thlock *lock) {
  if (!lock->guard) return -1;
  try {
    std::lock_guard<std::mutex> g(*lock->guard);
    // Until the adoption nobody can re-enter, the former owner included: its own waiting take
    // would block.
    lock->owner = 0;
  } catch (const std::system_error &) {
    return -1;
  }
  return 0;
}

int orvexsys_adopt_thlock(thlock *lock, orvexsys_thread_t who) {
  if (!lock->guard) return -1;
  try {
    std::lock_guard<std::mutex> g(*lock->guard);
    // Only a held lock can be adopted, since ownership means nothing while the count is 0.
    if (lock->count == 0) return -1;
    lock->owner = who;
  } catch (const std::system_error &) {
    return -1;
  }
  return 0;
}

void orvexsys_thread_trace() {}
