/* The public interface of the database status check and of the library version check.
 *
 * A host checks a local deal database against the data provider's QA list with
 * ocmo_vscan_init, ocmo_vscan_check and ocmo_vscan_free, or with the one-call ocmo_vaultscan,
 * and checks that it runs with the library its header belongs to with ocmo_version_chk. The
 * status check reports an allocation failure through ocmo_errdie. */
#ifndef OCMO_VSCAN_H
#define OCMO_VSCAN_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library version this header belongs to; a host passes it to ocmo_version_chk. */
#define OCMO_VERSION "3.4e_p2"

/* Room a caller's message buffer for ocmo_version_validate must have, terminator included; the
 * library never writes more into it. */
#define OCMO_VERSION_MSG_SIZE 256

/* Settings of one status check. Text fields only point at the caller's (or constant) strings;
 * the record owns none of them. */
typedef struct OCMOVSCAN {
  const char *vscan_cdi_path;        /* deal-file directory */
  const char *vscan_cdu_path;        /* update-file directory */
  const char *vscan_qa_path;         /* directory of the QA list */
  const char *vscan_qa_fn;           /* file name of the QA list */
  const char *vscan_inf_fn;          /* version-information file, in the update-file directory */
  const char *vscan_rpt_path;        /* report directory; NULL: the current directory */
  const char *vscan_rpt_fn;          /* report file name */
  int32_t vscan_check_size;          /* non-zero: compare file sizes */
  int32_t vscan_check_exact_time;    /* time mode: 0 two-hour window, 1 exact (DST aware), 2 off */
  int32_t vscan_check_signature;     /* 0 off, 1 where the QA list gives one, 2 every file */
  int32_t vscan_check_n_months_back; /* months of update-file month folders that are checked */
  int32_t vscan_check_ver;           /* non-zero: check the version-information file */
  int32_t vscan_keep_case;           /* non-zero: keep the case of paths; 0: lower-case them */
  int32_t vscan_check_flash;         /* 0: skip update-file entries under "flash" */
  int32_t vscan_verbose;             /* non-zero: progress and diagnostics on standard output */
  int32_t vscan_check_remove;        /* non-zero: process the "remove=" entries */
  int32_t vscan_remove_file_cnt;     /* out: files present that should be removed */
  int32_t vscan_err_file_cnt;        /* out: lines of the report (remove lines included) */
} OCMOVSCAN;

/* Results of ocmo_vscan_check below 0. */
#define OCMOVSCAN_NO_QAFILE (-1) /* the QA list cannot be opened */
#define OCMOVSCAN_NO_INPDIR (-2) /* the deal-file or update-file directory cannot be accessed */
#define OCMOVSCAN_NO_RPTFILE (-3) /* the report file cannot be created */
#define OCMOVSCAN_BAD_QAFILE (-4) /* the QA list is bad or incomplete */

/* Reports a fatal error of the status check (out of memory) and ends the process; it must not
 * return. The library's own prints "ERROR: ocmo_errdie error: msg=<message>" and a line end on
 * standard output and exits with status 1. A host that defines ocmo_errdie itself replaces the
 * library's: the library's is a weak definition, which the host's wins over when the host is
 * linked with the static library or loads the shared one. */
OCMO_API void ocmo_errdie(const char *message)
#if defined(__GNUC__)
    __attribute__((noreturn))
#endif
    ;

/* Running out of memory (or any other failure inside) in the four functions of the status check
 * ends the process through ocmo_errdie with the failure's text. */

/* A new settings record with the defaults; the two directories are stored as given. */
OCMO_API OCMOVSCAN *ocmo_vscan_init(const char *cdi_path, const char *cdu_path);
/* Runs the check and stores both counts; 0 or one of the OCMOVSCAN_* codes. */
OCMO_API int32_t ocmo_vscan_check(OCMOVSCAN *settings);
/* Releases the record (not its strings) and clears the pointer; NULL is ignored. */
OCMO_API void ocmo_vscan_free(OCMOVSCAN **settings);
/* One-call check: `directories` holds the deal-file and update-file directory separated by
 * blanks (one directory serves for both). Flags: 1 size test (and version check), 2 no version
 * check unless 1 is set too, 4 keep the case of paths. Returns the number of report lines, or a
 * negative OCMOVSCAN_* code. */
OCMO_API int32_t ocmo_vaultscan(const char *directories, const char *rpt_path, int32_t flags,
                                int32_t verbose);

/* Returns the library version when it equals the header version; otherwise ends the process
 * with exit code 1. Running out of memory in either version check ends the process the same way
 * with "OCMO_VERSION_VALIDATE: Unable to allocate memory.". */
OCMO_API const char *ocmo_version_chk(const char *header_version);
/* As ocmo_version_chk, and with a directory also reads its version-information file: *status
 * receives 0 current, 1 outdated but supported, 2 unsupported, 3 file missing or stale (also
 * without a directory); the message buffer (OCMO_VERSION_MSG_SIZE characters, or NULL for the
 * library's own) receives the warning or the file's version lines. */
OCMO_API const char *ocmo_version_validate(const char *header_version, const char *directory,
                                           int32_t *status, char *message);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_VSCAN_H */
