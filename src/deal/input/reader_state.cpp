// Release of the record context of a deal and of the reader's part of an environment.
#include "deal/input/reader_state.h"

#include "deal/record/deal.h"
#include "deal/input/input_files.h"
#include "deal/input/macros.h"

namespace {

// Tears down the reader's memory at two levels: the environment's lists, caches and hashes, which
// come from the C heap, and one deal's record context, which goes through that deal's allocation
// context. A deal's read-ahead buffers belong to the environment, so its context has to be
// released while the environment still exists.
void free_c_heap(void *block) { orvexsys_free(block, 0, nullptr); }

} // namespace

cmo_reader_env::~cmo_reader_env() {
  // The head moves on before the block is freed, since the link is stored inside the block.
  while (qbuff *q = qbuff_list) {
    qbuff_list = q->next;
    free_c_heap(q);
  }
  free_c_heap(fget_chrs);
  Orvexsys_free_hash_table(&fcache_hash, nullptr);
  for (int32_t i = 0; i < fcache_n; ++i) free_c_heap(fcache_paths[i]);
  free_c_heap(fcache_paths);
  for (cmo_tmpbuff_block *list : {xenv_tmpbuff_inuse, xenv_tmpbuff_free}) {
    while (cmo_tmpbuff_block *b = list) {
      list = b->next;
      free_c_heap(b);
    }
  }
  Orvexsys_free_hash_table(&agency_hash, nullptr);
}

void cm_free_rdrec_state(cmo *deal) {
  orvexsysp ctx = &deal->ctx;
  // While an internal string is read both pointers name one block; without this the loop below
  // would free it twice.
  if (deal->rec_buf == deal->rec_string_buf) deal->rec_buf = nullptr; // an internal string
  for (char **slot : {&deal->rec_string_buf, &deal->rec_buf, &deal->rec_asread_buf, &deal->rec_saved,
                      &deal->rec_merge_text, &deal->prepayscript_buff, &deal->altfile_buff}) {
    orvexsys_free(*slot, 0, ctx);
    *slot = nullptr;
  }
  deal->rec_asread = nullptr;
  deal->rec_cursor = nullptr;
  deal->rec_data = nullptr;
  cm_free_qbuff(deal, &deal->rec_qbuff);
  if (deal->pfiles) {
    for (int32_t i = 0; i < CMO_MAX_PFILE_NUMBER; ++i) {
      pfile &slot = deal->pfiles[i];
      if (slot.kind == CMO_PFILE_OPEN) {
        // An input of the parser access still open: the slot owns its file and name.
        cmo_orvexfile_free(deal, &slot.rec_file);
        orvexsys_free(const_cast<char *>(slot.rec_fname), 0, ctx);
      }
      orvexsys_free(slot.rec_buf, 0, ctx);
      orvexsys_free(slot.rec_merge_text, 0, ctx);
      orvexsys_free(slot.rec_saved, 0, ctx);
      cm_free_qbuff(deal, &slot.rec_qbuff);
    }
    orvexsys_free(deal->pfiles, 0, ctx);
    deal->pfiles = nullptr;
  }
  // The stack goes before the list because its entries point at macros.
  cm_free_cmo_pars_block_macro_stack(deal);
  cm_free_macro_list(deal);
}
