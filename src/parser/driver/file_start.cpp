// Parse start and close of an input.
#include "parser/driver/file_start.h"

#include <cstring>

#include "deal/input/input_files.h"
#include "deal/input/record_reader.h"

void cmo_pars_file_start(cmop deal, const char *name, orvexfile *file, uint8_t kind,
                         const char **previous) {
  // Has to come before the next line, which overwrites rec_fname; the caller can later hand this
  // saved name to cm_pars_file_close as restore_name.
  if (previous) *previous = deal->rec_fname;
  deal->rec_fname = name;
  deal->rec_file = file;
  deal->rec_file_kind = kind;
  cm_initialize_rdrec_from_body(deal);
  deal->rec_upcase = 1;
  deal->rec_no = 0;
}

void cm_pars_file_close(cmop deal, const char *restore_name) {
  deal->rec_fname = restore_name;
  deal->rec_file = nullptr;
  deal->rec_file_kind = 0;
}

// The old buffer is released while rec_qbuff still points to it, and the state is set after the
// zero fill, which would otherwise wipe it.
qbuff *cm_alloc_body_qbuff(cmop deal) {
  cm_free_qbuff(deal, &deal->rec_qbuff);
  orvexsys ctx = cm_env_ctx(deal);
  auto *q = static_cast<qbuff *>(orvexsys_sizemalloc_exact(sizeof(qbuff), &ctx, nullptr));
  std::memset(q, 0, sizeof(qbuff));
  q->state = CMO_QBUFF_FOREIGN;
  deal->rec_qbuff = q;
  deal->rec_in_memory = 1;
  deal->rec_file = nullptr;
  return q;
}
