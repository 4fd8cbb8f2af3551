// Failure messages, result buffers and delegation of the additional-info handlers.
#include "api/addlinfo/addl_info_results.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/record_slots.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"

// Formats for cm_addlinfo_fail; the argument must be one integer, or for the last an input name
// from cm_inpval_name.
const char CM_ADDLINFO_MSG_TRNUM[] = "Invalid trnum passed - %d";
const char CM_ADDLINFO_MSG_GROUPNO[] = "Invalid group num passed - %d";
const char CM_ADDLINFO_MSG_NEEDS_PIP[] = " requires ocmo_addl_infop->inpval_pip != NULL (%d)";
const char CM_ADDLINFO_MSG_NEEDS_DATE[] = " requires ocmo_addl_infop->inpval_date  != 0 (%d)";
const char CM_ADDLINFO_MSG_NEEDS_PTR[] = " requires ocmo_addl_infop->inpval_ptr != NULL (%d)";
const char CM_ADDLINFO_MSG_NO_ZERO[] = "addl_info_no must be 0 - (%d)";
const char CM_ADDLINFO_MSG_INPVAL_ZERO[] = "inpval_%s must be 0";

namespace {

constexpr size_t kCutLength = 100; // caller texts inserted with "%.100s%s"

// The deal's message buffer with room for `bytes` bytes; NULL when it cannot grow.
char *message_buffer(cmop deal, int64_t bytes) {
  cmo_retval_buffs &b = deal->retval_buffs;
  // Checked in 64 bits before the casts below, because a text of 2147483647 characters plus its
  // terminator no longer fits an int32_t.
  if (bytes > INT32_MAX) return nullptr;
  if (b.msg_capacity < bytes) {
    void *grown = orvexsys_realloc(b.msg, b.msg_capacity, static_cast<int32_t>(bytes),
                                   cmo_ctx(deal), nullptr);
    if (!grown) return nullptr;
    b.msg = static_cast<char *>(grown);
    b.msg_capacity = static_cast<int32_t>(bytes);
  }
  return b.msg;
}

// The deal's buffer of the slot grown to `count` elements of `elem_size` bytes (contents kept,
// growth zero-filled), not handed out; NULL when it cannot grow. The capacity counts elements
// (bytes for the text slot, whose elements are characters).
void *grow_slot(cmop deal, cmo_retval_slot slot, int32_t count, int32_t elem_size) {
  cmo_retval_buff &b = deal->retval_buffs.slots[slot];
  // Room for at least one element is kept, so an empty list still gets a real pointer and NULL can
  // only mean failure.
  const int32_t wanted = count > 0 ? count : 1;
  // The product is taken in 64 bits: 300,000,000 doubles are 2,400,000,000 bytes, above the
  // 2,147,483,647 that the int32_t sizes can carry, and are refused.
  if (count < 0 || static_cast<int64_t>(wanted) * elem_size > INT32_MAX) return nullptr;
  if (!b.buf || b.capacity < wanted) {
    void *grown = orvexsys_realloc(b.buf, b.capacity * elem_size, wanted * elem_size,
                                   cmo_ctx(deal), nullptr);
    if (!grown) return nullptr;
    b.buf = grown;
    b.capacity = wanted;
  }
  return b.buf;
}

// The buffer of the slot grown as grow_slot does and handed out in the record's slot.
void *hand_out(cmop deal, OCMO_ADDL_INFO *info, cmo_retval_slot slot, int32_t count,
               int32_t elem_size) {
  void *buf = grow_slot(deal, slot, count, elem_size);
  if (!buf) return nullptr;
  cmo_retval_buff &b = deal->retval_buffs.slots[slot];
  // The deal and the record hold the same pointer; addlinfo_reset_retvals compares the two at the
  // next request and forgets the buffer when the caller has changed the slot. The owner stays null
  // here and is filled in only when results pass to a receiving deal.
  b.handed_out = buf;
  b.handed_out_owner = nullptr;
  cm_set_record_slot(info, slot, buf);
  return buf;
}

template <typename T>
T *hand_out_list(cmop deal, OCMO_ADDL_INFO *info, cmo_retval_slot slot, int32_t count) {
  return static_cast<T *>(hand_out(deal, info, slot, count, static_cast<int32_t>(sizeof(T))));
}

} // namespace

// Formats twice: the first pass only measures, the second writes into a buffer of that size plus
// the terminator. When formatting or growth fails, retval_msg is NULL but the result is still 1.
int cm_addlinfo_fail(cmop deal, OCMO_ADDL_INFO *info, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  char *buf = length >= 0 ? message_buffer(deal, static_cast<int64_t>(length) + 1) : nullptr;
  if (buf) std::vsnprintf(buf, static_cast<size_t>(length) + 1, fmt, again);
  va_end(again);
  info->retval_msg = buf;
  return 1;
}

int cm_addlinfo_fail_text(cmop deal, OCMO_ADDL_INFO *info, const char *message) {
  // Passing the text through "%s" keeps a percent sign in it from being read as a conversion.
  return cm_addlinfo_fail(deal, info, "%s", message ? message : "");
}

// Text of exactly 100 characters is printed whole and gets no mark, 101 characters get the dots;
// kCutLength must match the precision in the callers' formats.
const char *cm_addlinfo_cut_mark(const char *text) {
  return text && std::strlen(text) > kCutLength ? "..." : "";
}

// Only the first offender is named: with int and date both selected and set, the message is
// "inpval_int must be 0".
int cm_addlinfo_inputs_zero(cmop deal, OCMO_ADDL_INFO *info, int32_t mask) {
  const int which = input_must_be_zero(info, mask);
  if (which == 0) return 0;
  return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_INPVAL_ZERO, cm_inpval_name(which));
}

int32_t *cm_addlinfo_vint(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  return hand_out_list<int32_t>(deal, info, CMO_RETVAL_VINT, count);
}
int32_t *cm_addlinfo_vlong(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  return hand_out_list<int32_t>(deal, info, CMO_RETVAL_VLONG, count);
}
double *cm_addlinfo_vdbl(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  return hand_out_list<double>(deal, info, CMO_RETVAL_VDBL, count);
}
char **cm_addlinfo_vstr(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  return hand_out_list<char *>(deal, info, CMO_RETVAL_VSTR, count);
}
void **cm_addlinfo_vptr(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  return hand_out_list<void *>(deal, info, CMO_RETVAL_VPTR, count);
}

char *cm_addlinfo_text(cmop deal, OCMO_ADDL_INFO *info, const char *text) {
  const size_t length = std::strlen(text ? text : "");
  if (length >= INT32_MAX) return nullptr;
  char *buf = hand_out_list<char>(deal, info, CMO_RETVAL_PTR, static_cast<int32_t>(length) + 1);
  if (buf) std::memcpy(buf, text ? text : "", length + 1);
  return buf;
}

int cm_addlinfo_identifier_list(cmop deal, OCMO_ADDL_INFO *info, char *const *list,
                                int32_t count) {
  info->retval_int = count;
  if (count <= 0) return 0;
  // Only the pointers are copied here, so the texts remain those of the source list; the first
  // alone is also copied into the deal's text buffer.
  char **out = cm_addlinfo_vstr(deal, info, count);
  if (!out) return 1;
  std::copy(list, list + count, out);
  if (list[0]) cm_addlinfo_text(deal, info, list[0]);
  return 0;
}

OCMO_INT_PAIR **cm_addlinfo_pairs(cmop deal, OCMO_ADDL_INFO *info, int32_t count) {
  // The pair records live in the deal's long buffer, which this request does not hand out.
  auto *records = static_cast<OCMO_INT_PAIR *>(
      grow_slot(deal, CMO_RETVAL_VLONG, count, static_cast<int32_t>(sizeof(OCMO_INT_PAIR))));
  void **list = records ? cm_addlinfo_vptr(deal, info, count) : nullptr;
  if (!list) return nullptr;
  // Addresses are taken anew at each request, since growing the buffer may move the records.
  for (int32_t k = 0; k < count; ++k) list[k] = &records[k];
  return reinterpret_cast<OCMO_INT_PAIR **>(list);
}

int cm_addlinfo_not_supported(cmop deal, OCMO_ADDL_INFO *info, const char *what,
                              const char *name) {
  cm_not_supported(deal, what, name);
  return cm_addlinfo_fail(deal, info, CMO_MSG_NOT_SUPPORTED, what, name);
}

int cm_addlinfo_delegate(OCMO *ocmop, OCMO *child, int32_t type, int32_t no) {
  OCMO_ADDL_INFO *own = cm_addlinfo_record_of(ocmop);
  OCMO_ADDL_INFO *theirs = cm_addlinfo_record_of(child);
  if (!own || !theirs) return 1;
  *theirs = *own;
  const int result = cm_get_addl_info(child, child->ocmo_cmop, type, no);
  *own = *theirs;
  // Must follow the copy back, as it clears the child's record. It also moves the child's
  // handed-out pointers to the receiving deal, whose next reset compares them with its own record.
  // A failed request takes the same path, so its message pointer is copied back too.
  addlinfo_reset_retvals(child, theirs, ocmop->ocmo_cmop);
  return result != 0 ? 1 : 0;
}
