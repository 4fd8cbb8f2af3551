// Script values and their conversions.
#include "symbols/scripts/script_values.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_strings.h"

// Converts between expression numbers and typed script values, and manages who owns a text.
// Copying duplicates the text and marks it owned, setting stores a borrowed pointer, and only
// owned texts are freed. Both clean their target first, so it must already be initialised.
const char *const cm_dataval_type_list[] = {"NONE",   "ptr", "STRING", "INT",
                                            "DOUBLE", "pip", nullptr};

namespace {

// Leaves out the closing nullptr; it must grow with the list.
constexpr int32_t kTypeCount = 6;
constexpr double kStringCodeLow = 4.496e-23;
constexpr double kStringCodeHigh = 4.49699999e-23;
// Never marked owned, so it is never passed to free.
char kEmptyText[] = "";

} // namespace

const char *cm_dataval_type_name(int32_t type) {
  return type >= 0 && type < kTypeCount ? cm_dataval_type_list[type] : "????";
}

bool cm_is_string_code(double x) {
  return !std::isnan(x) && x >= kStringCodeLow && x <= kStringCodeHigh;
}

void cm_clean_dataval(cmop, cm_dataval *value) {
  if (value->owned && value->type == CM_DATAVAL_STRING) std::free(value->v.s);
  if (value->owned) value->v.s = nullptr;
  value->owned = 0;
}

void cm_copy_dataval(cmop deal, cm_dataval *target, const cm_dataval *source) {
  // Source and target must differ, or an owned text would be freed before it is copied.
  cm_clean_dataval(deal, target);
  if (!source) {
    *target = cm_dataval{};
    return;
  }
  *target = *source;
  // The struct copy also brought the source's mark; keeping it would let two values free one text.
  target->owned = 0;
  if (source->type == CM_DATAVAL_STRING && source->v.s) {
    target->v.s = strdup(source->v.s);
    target->owned = 1;
  }
}

void cm_set_dataval(cmop deal, cm_dataval *value, exprp expr, double x) {
  cm_clean_dataval(deal, value);
  switch (value->type) {
  case CM_DATAVAL_NONE: return;
  case CM_DATAVAL_STRING: {
    const char *text = nullptr;
    if (expr)
      text = parseval_num2qword(expr, x);
    else if (cm_is_string_code(x))
      text = cm_thread_val2str(deal, x);
    value->v.s = text ? const_cast<char *>(text) : kEmptyText;
    return;
  }
  // 2.9 becomes 2 and -2.9 becomes -2; x must fit 32 bits.
  case CM_DATAVAL_INT: value->v.i = static_cast<int32_t>(std::trunc(x)); return;
  case CM_DATAVAL_DOUBLE: value->v.d = x; return;
  default: cm_errdie(deal, 0, nullptr, "CM_SET_DATAVAL: bad dataval type", nullptr, nullptr);
  }
}

double cm_get_dataval(cmop deal, const cm_dataval *value, exprp expr) {
  switch (value->type) {
  case CM_DATAVAL_NONE: return 0.0;
  case CM_DATAVAL_STRING: {
    // A null text converts like an empty one.
    const char *text = value->v.s ? value->v.s : "";
    return expr ? parseval_qword2num(expr, text, 1) : cm_thread_str2val(deal, text);
  }
  case CM_DATAVAL_INT: return value->v.i;
  case CM_DATAVAL_DOUBLE: return value->v.d;
  default: cm_errdie(deal, 0, nullptr, "unknown dataval type", nullptr, nullptr);
  }
  return 0.0;
}
