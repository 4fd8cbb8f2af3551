// The allocation context and the guarded allocation family.
//
// Every allocation, resize and release of the engine goes through an allocation context: a small
// record that says where a failure is reported (an error function and its argument) and where
// memory comes from (an optional allocator-hook record; without one, the C heap). None of these
// functions returns an error code: a failure is reported through the context and the plain error
// function beside it, which are expected not to return. When both are absent, or both return, the
// function returns NULL (or does nothing) and the caller carries on.
#pragma once

#include <cstdint>
#include <cstdio>

// Allocator hook: (arg, old block, old size, new size, zero-fill flag, reserved 0) -> block or
// NULL. A new size of 0 is a release. NULL from an allocation means "use the C heap".
using orvexsys_hook_fcn = void *(*)(void *arg, void *old_block, int32_t old_size, int32_t new_size,
                                    int zero_fill, int reserved);

struct orvexsys_hooks {
  orvexsys_hook_fcn fcn; // NULL: no hook
  void *arg;             // first argument of fcn (for a deal: the deal record)
};

// Reports a failure: (errarg, message). Expected not to return.
using orvexsys_errfcn_t = void (*)(void *arg, const char *message);

// Plain error function beside the context: (message, 0). Expected not to return.
using orvexsys_plain_errfcn = void (*)(const char *message, int zero);

struct orvexsys {
  orvexsys_errfcn_t errfcn; // may be NULL
  void *errarg;
  orvexsys_hooks *hooks; // NULL: the C heap only; owned by whoever installed it
};
using orvexsysp = orvexsys *;

// The shared out-of-memory text. Message slots hold this pointer instead of a copy when the copy
// fails; such a slot is never freed.
extern const char *const ORVEX_OUT_OF_MEMORY_MSG;

void orvexsys_errdie(const char *message, orvexsysp ctx, orvexsys_plain_errfcn plain);

void *orvexsys_sizemalloc_raw(int32_t size, orvexsysp ctx, orvexsys_plain_errfcn plain);
void *orvexsys_sizemalloc_exact(int32_t size, orvexsysp ctx, orvexsys_plain_errfcn plain);
void *orvexsys_realloc(void *block, int32_t old_size, int32_t new_size, orvexsysp ctx,
                       orvexsys_plain_errfcn plain);
void orvexsys_free(void *block, int32_t size, orvexsysp ctx);

// Grows or shrinks a vector of `new_count` elements; the capacity is recomputed from the count on
// every call (start size doubled until it holds the count). A negative count releases the vector.
void *orvexsys_extend_vect(void *vect, int32_t old_count, int32_t new_count, int32_t elem_size,
                           int32_t start_size, orvexsysp ctx, orvexsys_plain_errfcn plain);

char *orvexsys_cpymalloc(const char *text, orvexsysp ctx);
char *orvexsys_cpy_realloc(char *buffer, const char *text, int32_t *length, orvexsysp ctx,
                           orvexsys_plain_errfcn plain);

int32_t *orvexsys_int_array_cpy_realloc(int32_t *buffer, const int32_t *src, int32_t count,
                                        int32_t *capacity, orvexsysp ctx,
                                        orvexsys_plain_errfcn plain);
int32_t *orvexsys_long_array_cpy_realloc(int32_t *buffer, const int32_t *src, int32_t count,
                                         int32_t *capacity, orvexsysp ctx,
                                         orvexsys_plain_errfcn plain);
double *orvexsys_double_array_cpy_realloc(double *buffer, const double *src, int32_t count,
                                          int32_t *capacity, orvexsysp ctx,
                                          orvexsys_plain_errfcn plain);
void **orvexsys_ptr_array_cpy_realloc(void **buffer, void *const *src, int32_t count,
                                      int32_t *capacity, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain);
char **orvexsys_str_array_cpy_realloc(char **buffer, char *const *src, int32_t count,
                                      int32_t *capacity, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain);

char *orvexsys_cpymalloc_charvect(int32_t count, int32_t width, const char *src, orvexsysp ctx);
int32_t *orvexsys_cpymalloc_intvect(int32_t count, const int32_t *src, orvexsysp ctx);
double *orvexsys_cpymalloc_dblvect(int32_t count, const double *src, orvexsysp ctx);
int32_t *orvexsys_cpymalloc_datevect(int32_t count, const int32_t *src, orvexsysp ctx);

// Frees the C-heap block in the slot and clears the slot; returns the slot.
void **nonnull_free(void **slot);
// Releases a message slot unless it holds the shared out-of-memory text; always clears it.
void orvexsys_errmsg_free(char **slot, orvexsysp ctx);

FILE *orvexsys_chkfopen(const char *name, const char *mode, const char *purpose, orvexsysp ctx,
                        orvexsys_plain_errfcn plain);
void chkfclose(FILE **slot);
void orvexsys_try_mkdirs(const char *path, orvexsysp ctx);

void orvexsys_arg_errexit(const char *context_text, char *const *argv, int argi, orvexsysp ctx,
                          orvexsys_plain_errfcn plain);
void orvexsys_enuf_args(int argi, int argc, char *const *argv, const char *option, orvexsysp ctx,
                        orvexsys_plain_errfcn plain);
