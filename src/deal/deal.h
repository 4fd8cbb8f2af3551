// The internal deal record `cmop` and the small records it carries: the currency, the
// alternate-use settings, the deal environment and the saved no-activity settings.
//
// Only the fields that the error routines, the entry shell and the thread accessors use are here
// so far; the deal structure grows with the parser and the run. Fields the deal owns are owning
// members; fields that refer to records owned elsewhere are plain pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "util/alloc.h"
#include "util/error_record.h"

struct cmo;
using cmop = cmo *;
struct cmoth_ctrl; // the thread control record of a run (deal/thread_access.h)

// The error function of every deal's allocation context (its argument is the deal): raises the
// message as a fatal error of the deal.
void cmo_orvexsys_errdie(void *deal, const char *message);

// Parse status of a deal: what is being read now.
enum : uint8_t {
  CMO_PARSE_NONE = 0,
  CMO_PARSE_DEAL_FILE = 1,
  CMO_PARSE_UPDATE_FILE = 2,
  CMO_PARSE_INDEX_FILE = 3,
  CMO_PARSED = 4, // the deal is parsed: run time
  CMO_PARSE_SCRIPT_TABLE = 5,
  CMO_PARSE_SCRIPT = 6,
  CMO_PARSE_INTERFACE_EXPR = 7, // an expression set through the interface
};

// Information-only state: whether the portfolio string has been decoded, and with which result.
enum : uint8_t {
  CMO_INFO_ONLY_UNDECODED = 0,
  CMO_INFO_ONLY_YES = 1, // decoded with the INFO_ONLY key
  CMO_INFO_ONLY_NO = 2,  // decoded without it
};

// The magic number of a valid public handle.
constexpr int32_t OCMO_HANDLE_MAGIC = 13579;

// The record reader's buffer: up to this many characters of a record and a terminator.
constexpr int32_t CMO_RDREC_CHARS = 16384;

// A temporary trap that a subsystem installs for the length of an operation (a script run):
// (deal, argument, code, message, 0, 0). A non-zero result takes the error: cm_errdie returns it.
using cmo_errtrap_fcn = int (*)(cmop deal, void *arg, int32_t code, const char *message,
                                int32_t reserved1, int32_t reserved2);

// The caller's error-message function: (user pointer, code, message buffer, top deal's public
// handle or NULL, 0, 0). Its result is the go-on flag: 0 declines a non-fatal error.
using altu_errmsg_fcn_t = int (*)(void *userp, int32_t code, char *message, OCMO *handle,
                                  int32_t reserved1, int32_t reserved2);

struct cmo_currency {
  std::string code; // "USD", "EUR", ...; empty when not set
};

// The deal's copy of the caller's alternate-use settings (the part used so far).
struct cmo_altu_settings {
  altu_errmsg_fcn_t altu_errmsg_fcn = nullptr;
  void *altu_errmsg_userp = nullptr;
  // Fault injection of the tests (cmo_random_sample): the gated mode injects nothing while an
  // expression is set through the interface or a file is parsed; a target deal name restricts
  // injection to that deal and to its call number random_target_count.
  int32_t random_gated = 0;
  std::string random_target_deal;
  int32_t random_target_count = 0;
};

// The deal environment (per worker thread a copy): the graded-check flags so far.
struct cmoenv {
  uint8_t errchk_flag = 0;  // a graded check is reporting
  uint8_t errchk_flag2 = 0; // the flag beside it, cleared with it when an error lands
};

// Prepayment, default and delinquency settings switched off for a call and saved to be put back.
struct cmo_noact_settings {
  uint8_t saved = 0; // set while settings are saved
};

struct cmo {
  cmo() = default;
  ~cmo();
  cmo(const cmo &) = delete;
  cmo &operator=(const cmo &) = delete;

  int32_t curper = 0;  // current period of the deal clock
  int32_t curdate = 0; // the current period's deal pay date, yyyymmdd
  std::string deal_name;
  OCMO *ocmop = nullptr;   // the owning public handle
  cmop parent = nullptr;   // set for a child deal
  cmop next_in_tree = nullptr; // next deal of the tree chain walked from the top deal
  cmop matriarch = nullptr; // top deal of the tree; NULL for the top deal itself
  std::unique_ptr<cmo_currency> currency;
  int32_t paid_down_date = 0; // DEAL_PAID_DOWN of the deal file's first line; 0 when none

  uint8_t info_only = CMO_INFO_ONLY_UNDECODED;
  uint8_t no_rules = 0; // the deal has no payment rules
  std::string portfolio;
  uint8_t no_skipqa_info_only = 0;

  uint8_t parse_status = CMO_PARSE_NONE;
  const char *cur_filename = nullptr; // the file being read; NULL when none
  int32_t lineno = 0;       // record number in the file being read
  int32_t saved_column = 0; // 1-based column at the last error; 0 when none
  char *pars_cursor = nullptr;   // position of the reader in the record buffer
  char *rdrec_buffer = nullptr;  // the reader's record buffer (CMO_RDREC_CHARS + 1 bytes)

  // Parse-error state; the texts are C-heap copies or the shared out-of-memory text.
  uint8_t cmo_pars_errkind = 0;
  char *cmo_pars_errmsg1 = nullptr;
  char *cmo_pars_errmsg2 = nullptr;
  char *cmo_pars_errmsg3 = nullptr;
  char *cmo_pars_errrecord = nullptr;

  uint8_t synthetic = 0; // built from an instrument description, without a deal file

  cmo_errtrap_fcn errtrap = nullptr;
  void *errtrap_arg = nullptr;
  cmo_altu_settings *altu = nullptr; // cleared when no error-message function is to be asked
  cmo_noact_settings noact_saved;

  std::vector<uint8_t> isr_steps; // open recorded calls, innermost last (ocmo_isr_steps_namelist)
  std::string isr_filename;       // call recording file; empty when not recording
  int32_t isr_state = 0;          // the recorder's state word of the deal; 0 while recording

  int32_t random_err_count = 0; // calls of cmo_random_sample for this deal

  cmoth_ctrl *thctrl = nullptr; // the thread control record of a run with threads
  std::unique_ptr<cmoerr> errp = std::make_unique<cmoerr>();
  orvexsys ctx{&cmo_orvexsys_errdie, this, nullptr}; // the deal's allocation context
  std::unique_ptr<cmoenv> envp = std::make_unique<cmoenv>(); // the deal's shared environment
};
