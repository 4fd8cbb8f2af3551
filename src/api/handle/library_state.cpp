// The library's start and finish state, the environment attributes and the dummy deal name.
// The state is only reported: no entry point refuses work because of it. ocmo_init and
// ocmo_finalize are meant to be called once, from one thread; the state is an atomic all the
// same, so that a query from another thread reads a whole value.
#include <atomic>
#include <cstdio>

#include "api/handle/engine_install.h"
#include "api/ocmo_deal.h"

namespace {

enum : int32_t { kNeverStarted = 0, kStarted = 1, kFinished = 2 };
// The only attribute key known; it is accepted and stores nothing.
constexpr int32_t kKnownKey = 4;
constexpr const char *kUnknownKeyFmt = "Error: unknown key value %d";
// The caller's error buffer: the message with its key fits well inside this.
constexpr size_t kErrBufSize = 40; // the longest message with its terminator

struct ocmoenv {
  std::atomic<int32_t> state{kNeverStarted};
  int32_t reserved = 0;
};
ocmoenv g_ocmoenv;

const char kDummyDealname[] = "DUMMY_DEALNAME_STATS";

int check_key(int32_t key, char *errbuf) {
  if (key == kKnownKey) return 0;
  if (errbuf) std::snprintf(errbuf, kErrBufSize, kUnknownKeyFmt, key);
  return 1;
}

} // namespace

extern "C" OCMO_API void ocmo_init(void) {
  cm_install_engine_services();
  int32_t expected = kNeverStarted;
  if (g_ocmoenv.state.compare_exchange_strong(expected, kStarted)) g_ocmoenv.reserved = 0;
}

extern "C" OCMO_API int ocmo_initialized(void) { return g_ocmoenv.state == kStarted; }
extern "C" OCMO_API void ocmo_finalize(void) { g_ocmoenv.state = kFinished; }
extern "C" OCMO_API int ocmo_finalized(void) { return g_ocmoenv.state == kFinished; }

extern "C" OCMO_API int ocmo_env_set_attr(int32_t key, long value, char *errbuf) {
  return check_key(key, errbuf);
}

extern "C" OCMO_API int ocmo_env_get_attr(int32_t key, long *value, char *errbuf) {
  if (value) *value = 0;
  return check_key(key, errbuf);
}

extern "C" OCMO_API const char *ocmo_dummy_dealname(void) { return kDummyDealname; }
