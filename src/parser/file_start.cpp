// Parse start and close of an input.
#include "parser/file_start.h"

#include "deal/record_reader.h"

// Points the deal's record context at an input and later detaches it; a caller that nests inputs
// keeps the previous name and hands it back at the close.
void cmo_pars_file_start(cmop deal, const char *name, orvexfile *file, uint8_t kind,
                         const char **previous) {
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
