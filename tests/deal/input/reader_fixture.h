// A test deal with the record reader set up on a memory body or a file, and a landing place for
// the errors its reads raise.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/record_reader.h"
#include "deal/input/temp_buffers.h"
#include "deal/record/teardown.h"
#include "deal/record/test_deal.h"
#include "parser/driver/file_start.h"

struct ReaderDeal : TestDeal {
  std::string fname = "TEST.CDI";
  orvexfile *file = nullptr;

  explicit ReaderDeal(int32_t level = 0) {
    err()->errchk_level = level;
    err()->hide_errmsgs = 1; // no parse report on the console
  }
  ~ReaderDeal() {
    cmo_groups_free(&deal); // groups that group references made
    cmo_orvexfile_free(&deal, &file);
    deal.rec_file = nullptr;
    cm_free_rdrec_state(&deal); // TestDeal takes the record buffer away before the teardown
  }

  // Reads the text as a memory body held whole in a read-ahead buffer.
  void load(const std::string &text) {
    qbuff *q = cm_alloc_qbuff(&deal);
    std::memset(q->data, 0, sizeof q->data);
    std::memcpy(q->data, text.data(), text.size());
    cm_free_qbuff(&deal, &deal.rec_qbuff);
    deal.rec_qbuff = q;
    deal.rec_in_memory = 1;
    cmo_pars_file_start(&deal, fname.c_str(), nullptr, CMO_PARSE_DEAL_FILE, nullptr);
  }

  // Reads the file through an input-file handle.
  void open(const std::string &path) {
    fname = path;
    file = cmo_orvexfile_fopen(&deal, fname.c_str(), "r");
    ASSERT_NE(file, nullptr) << path;
    deal.rec_in_memory = 0;
    cmo_pars_file_start(&deal, fname.c_str(), file, CMO_PARSE_DEAL_FILE, nullptr);
  }

  int read(int skip = 1, int macro_flags = 3) { return cm_rdrec_v3(&deal, skip, macro_flags, nullptr); }
  std::string rec() const { return deal.rec_buf ? deal.rec_buf : ""; }
  std::string asread() const { return deal.rec_asread ? deal.rec_asread : "(null)"; }
  // Non-fatal errors are skipped from now on (a paid-down deal skips them).
  void skip_non_fatal() { deal.paid_down_date = 20000101; }

  // Runs f with an entry point in progress; returns the jump value that ended it, 0 if none.
  template <class F>
  int land(F f) {
    cmoerrp e = err();
    cmo_entry_frame frame;
    cmo_entry_frame *const saved = e->jmpbuf;
    e->jmpbuf = &frame;
    int value = 0;
    try {
      f();
    } catch (const cmo_jump &jump) {
      value = jump.value;
    }
    e->jmpbuf = saved;
    cm_free_active_tmpbuffs(&deal);
    return value;
  }
};

// Every record of the input from its cursor (past leading blanks), until the end.
inline std::vector<std::string> all_records(ReaderDeal &r, int macro_flags = 3) {
  std::vector<std::string> out;
  while (r.read(1, macro_flags) == 0) out.push_back(r.deal.rec_cursor);
  return out;
}
