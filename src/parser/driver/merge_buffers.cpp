// Merge buffers of the deal file.
#include "parser/driver/merge_buffers.h"

#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "util/alloc.h"

const char CMO_MSG_MERGE_BUFFER_MERGED[] = "Merge buffer %d was already merged into deal %.200s";
const char CMO_MSG_MERGE_BUFFER_INDEX[] = "Merge buffer %d does not exist";

int cm_addto_cmomerge(cmop deal, int32_t index, const char *text) {
  if (index < 0 || index >= CMO_N_MERGE_BUFFERS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MERGE_BUFFER_INDEX, index);
    return 0;
  }
  cmo_merge_buffer &b = deal->hdr.merge_buffers[index];
  if (b.merged) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MERGE_BUFFER_MERGED, index, deal->deal_name.c_str());
    return 0;
  }
  b.text += text ? text : "";
  return 0;
}

bool cm_start_cmomerge(cmop deal, int32_t index) {
  cmo_merge_buffer &b = deal->hdr.merge_buffers[index];
  b.merged = 1;
  if (b.text.empty()) return false;
  char *copy = orvexsys_cpymalloc(b.text.c_str(), &deal->ctx);
  if (!copy) return false;
  // A merge text being read stays with the reader (its rec_data), which reads the new text
  // first; one that is not being read is done with.
  if (deal->rec_source != 1) orvexsys_free(deal->rec_merge_text, 0, &deal->ctx);
  deal->rec_merge_text = copy;
  cm_initialize_rdrec_from_merge(deal, 0);
  return true;
}
