// The agency pool data connection of a deal that stands for one agency pool: the deal's
// agency-pool state with its connection to the pool data connectors, the read of the pool for
// one month and one purpose into the deal's single pool record, the factor history kept with
// it, and the GNMA factor tape choice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/record/deal.h"
#include "pooldata/masterlist/master_pool_list.h"

// The error of a deal whose MBSPOOL code names no agency file family (the deal name follows).
extern const char CMO_MSG_UNKNOWN_MBSPOOL_CODE[];

// Releases the connection with pool_fini_conn.
struct cmo_mpl_release {
  void operator()(mpl *m) const;
};

// The agency-pool state of a deal, kept by the deal (`mbspool`, made on first use by
// cm_deal_mbspool and freed with the deal); the calls below take it beside the deal, so that a
// caller may also keep one of its own. Months are yymm; 0 is "none yet".
struct cmo_mbspool {
  uint8_t mbspool_code = 0;         // the MBSPOOL code: which agency file family holds the pool
  uint8_t mbspool_single_month = 0; // 1: only one month of data is read (bond and issuer files)
  char mbspool_tape = 'C';          // GNMA factor tape 'A', 'B' or 'C' (others read as 'C')
  uint8_t mbspool_loop_mode = 0;    // 0 no loop, 1 next pool, 2 first pool at or after, 3 one pool
  uint8_t mbspool_have_pool = 0;    // 1 once a pool record was built
  int32_t mbspool_nhist = 0;        // months of history wanted
  uint8_t mbspool_hist_items = 0;   // optional history items (bits 1, 2, 4, 8, 0x20, 0x40)
  double mbspool_loop_factor = 0.0; // handed to the connector in loop mode; 0 or less: none
  std::unique_ptr<mpl, cmo_mpl_release> mbspool_conn;
  int32_t mbspool_latest_month = 0;   // range of months requested so far
  int32_t mbspool_earliest_month = 0;
  int32_t mbspool_latest_factor = 0;  // range of months whose factor is reported
  int32_t mbspool_earliest_factor = 0;
  int32_t mbspool_loaded_month = 0;   // month of the last full load by the pass-through set-up
  std::vector<double> mbspool_vfactor;  // entry i: the factor i months before the requested month
  std::vector<double> mbspool_vextra_a; // the connection's net-rate and WAC history
  std::vector<double> mbspool_vextra_b;
  uint8_t mbspool_busy = 0;           // set while the GNMA tape probe runs
  uint8_t mbspool_multifamily = 0;
  uint8_t mbspool_super_pool = 0;
  // What the connection writes on the deal besides its paid-down date.
  int32_t data_date = 0;              // yyyymmdd, the first day of the data month
  int32_t exact_data_date = 0;        // yyyymmdd
  int32_t tape_retries = 0;           // cleared when a GNMA tape other than 'C' is chosen
  // On a top deal: it keeps connections, so a connection made for a deal of its family becomes
  // the shared one, kept until the top deal is freed.
  uint8_t keep_conn = 0;
  std::unique_ptr<mpl, cmo_mpl_release> mbspool_shared_conn;
  // The pool-already-set-up byte: the pass-through set-up only moves the factors of the pool
  // the deal holds to its current date.
  uint8_t pool_set_up = 0;
  // What the pass-through set-up writes on the deal: the delay offset (delay days less 31), the
  // pay day, the delay days, the month-end switch and the new-issue flag.
  int32_t delay_offset = 0;
  int32_t pay_day = 0;
  int32_t delay_days = 0;
  uint8_t month_end = 1;
  uint8_t new_issue = 0;
  // A top deal reads the month it is asked for instead of the latest data (the agency loop's
  // months other than 0).
  uint8_t read_asof_month = 0;
  // What the run set-up of an agency pool deal dates the deal at: the pool information month,
  // its first day, and the collateral total of that month.
  int32_t poolinfo_yymm = 0;
  int32_t poolinfo_date = 0;        // yyyymmdd
  double collat_total = 0.0;
  // The last month the pool history files hold, found once per path, agency and tape (the key)
  // for the reads of the latest data.
  std::string history_key;
  int32_t history_latest_yymm = 0;
  // The block that the connector fills, kept for the deal's later calls.
  mb *temp_block = nullptr;
  cmop deal = nullptr;
  ~cmo_mbspool();
};

// The deal's agency-pool state, made on first use.
cmo_mbspool &cm_deal_mbspool(cmop deal);
// Frees the deal's agency-pool state (the teardown's release).
void cm_free_mbspool(cmop deal);
// The connection the deal reads through: its own, else its top deal's shared one; or null.
mpl *cm_mbspool_conn(cmop deal, const cmo_mbspool &s);

// The pass-through tranche: tranche 1 of the deal (the one after the residual); or null.
tranche *cm_mbspool_first_tranche(cmop deal);

// Purposes of a read (`what_for`).
enum : int32_t {
  CMO_MBSPOOL_FOR_MONTH = 0,    // one month, no history
  CMO_MBSPOOL_FOR_DEAL = 1,     // the months since the deal's first date
  CMO_MBSPOOL_FOR_HISTORY = 2,  // mbspool_nhist + 1 months, at least 13, with speeds
  CMO_MBSPOOL_FOR_LOOP = 3,     // mbspool_nhist + 1 months
  CMO_MBSPOOL_FOR_FACTOR = 4,   // one month, the all-months switch
};

// Reads the deal's pool (the text after the first "#" of its name) for month yymm and the
// purpose; the connector's result code: 0 found, 2 and 3 found with gaps, 12 pool not in the
// header file (loop mode), 15 no data file (from 9601 on). Errors are fatal.
int32_t cm_dataconn_mbspool(cmop deal, cmo_mbspool &s, int32_t yymm, int32_t what_for);

// The data path: with a month for codes 7 and 8 "<dir>/ONXyymm/A", else the directory; without
// a month "<dir>/mbspools" ("<dir>/bonds" for code 6).
std::string cm_mbspool_path(cmop deal, const cmo_mbspool &s, const char *dir, int32_t yymm);

// The latest month (yymm) with pool history data of the agency below `path`: this year's last
// month with data (the next year's when this one is complete), else the last month of the
// nearest earlier year that has any; years before 1995 count as complete.
int32_t cm_mbsloop_latest_yymm(int32_t agency, const char *path, char tape);

// Ends the connection outside loop mode unless it is kept, in loop mode only for result 13;
// nothing while the tape probe runs. Returns 0.
int32_t cm_mbspool_free(cmop deal, cmo_mbspool &s, int32_t result, int32_t what_for);

// The text after "ERROR: " of the first line of the connector's messages that begins with
// "ERROR:" (the lines are cut at their newline in place), or "Error in dataconn".
const char *cm_dataconn_errmsg(cmop deal, char *messages);

// 1 when the factor of month y counts as reported.
int32_t cm_mbspool_factor_reported(cmop deal, const cmo_mbspool &s, int32_t y, double factor);

// Chooses the GNMA tape: 'B' when it has the month after mbspool_latest_month, else 'A', else
// 'C'.
void cm_mbspool_handle_gnma_ab_tapes(cmop deal, cmo_mbspool &s);

// 1 when a factor exists for month y, loading more months when needed.
int32_t cm_mbspool_factor_exist(cmop deal, cmo_mbspool &s, int32_t y, int32_t history);
