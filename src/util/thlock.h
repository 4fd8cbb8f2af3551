// The owner-tracking recursive thread lock `thlock`.
//
// A `thlock` remembers which thread owns it: the owner may take it again any number of times,
// other threads either wait for it or are told at once that it is busy, and the owner can hand it
// to another thread while it stays taken (a run hands its lock to the worker it starts). Every
// field is read and written only under the short-term `guard` mutex; ownership itself is the pair
// (`count` above 0, `owner`), so no mutex is held across the ownership and the lock can change
// threads without a mutex being unlocked by a thread that did not lock it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// Identity of a thread as the lock records it: a small non-zero number per thread. 0 means "no
// owner recorded" and never matches, so a take with identity 0 never re-enters.
using orvexsys_thread_t = uint32_t;

struct thlock {
  uint32_t count = 0;            // how many times the owner holds the lock; 0 = free
  orvexsys_thread_t owner = 0;   // the owning thread; 0 = none recorded
  std::unique_ptr<std::mutex> guard; // protects every field; goes with `cond`
  int32_t cond_ready = 0;        // set once `cond` exists
  std::unique_ptr<std::condition_variable> cond; // signalled when the lock becomes free
};

// The calling thread's identity: assigned on first use, never 0, never reused in the process.
orvexsys_thread_t orvexsys_thread_self();

// Creates the guard mutex and the condition and marks the lock free. Returns 0, or -1 when
// either cannot be created (the lock is then left without them). Callers turn -1 into
// "THREAD_INIT_THLOCK failed - maybe out of memory".
int orvexsys_init_thlock(thlock *lock);

// Destroys the guard and the condition and clears the lock. Call after the last thread let go.
void orvexsys_delete_thlock(thlock *lock);

// Takes the lock for `who`: 1 when it is now held by `who` (first take or re-entry by the owner),
// 0 when another thread holds it and `wait` is 0, -1 when the lock is not initialised or a mutex
// operation fails. With `wait` set the caller blocks until the lock is free.
int orvexsys_get_thlock(thlock *lock, int wait, orvexsys_thread_t who);

// Gives up one hold: the count drops by 1 and, when it reaches 0, one waiter is woken. A free
// lock is left alone. The owner is not checked, and stays recorded after the lock becomes free
// (only a take compares it, and only while the count is above 0). Returns 0, or -1 on a mutex
// failure.
int orvexsys_release_thlock(thlock *lock);

// Hand-over, first half: the owner stops being the recorded owner while the lock stays taken
// (the count is unchanged, so other threads keep finding it busy). Returns 0 or -1.
int orvexsys_pass_thlock(thlock *lock);

// Hand-over, second half: `who` (the started thread, or the old owner when the thread could not
// be started) becomes the recorded owner of the passed lock. Returns 0 or -1 (also when the lock
// is not taken).
int orvexsys_adopt_thlock(thlock *lock, orvexsys_thread_t who);

// Tracing hook of the thread code; does nothing.
void orvexsys_thread_trace();
