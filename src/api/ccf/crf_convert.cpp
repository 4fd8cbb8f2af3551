// Value texts of CRF files: every value followed by "|". The text is cut at runs of "|", so an
// empty value between two separators is dropped and a trailing "|" adds nothing, while a value
// of blanks only stays a value and reads as 0; an item that is no number reads as 0 too.
#include "api/ccf/crf_convert.h"

#include <cstdlib>
#include <cstring>

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "util/lists.h"

namespace {

// The items of a value text, released when it goes.
struct value_pieces {
  cmo *deal;
  char **words = nullptr;
  int32_t n = 0;
  value_pieces(cmo *d, const char *text) : deal(d) {
    words = orvexsys_split_string2("|", text, CRF_MAX_VALUES, &n, cmo_ctx(deal));
  }
  ~value_pieces() { Orvexsys_free_vector_of_strings(&words, n, cmo_ctx(deal)); }
  value_pieces(const value_pieces &) = delete;
  value_pieces &operator=(const value_pieces &) = delete;
};

bool no_vector(const char *text) { return !text || std::strcmp(text, "NULL") == 0; }

} // namespace

double *cmo_conv_string_to_vector(cmo *deal, const char *text, int32_t repeat_first,
                                  int32_t *count) {
  *count = 0;
  if (no_vector(text)) return nullptr;
  const value_pieces p(deal, text);
  auto *v = cmo_alloc_vector<double>(deal, static_cast<int64_t>(p.n) + 2);
  if (!v) return nullptr;
  const int32_t shift = repeat_first && p.n > 0 ? 1 : 0;
  for (int32_t i = 0; i < p.n; ++i) v[i + shift] = std::atof(p.words[i]);
  if (shift) v[0] = v[1];
  *count = p.n + shift;
  return v;
}

int32_t *cmo_conv_string_to_int_vector(cmo *deal, const char *text, int32_t *count) {
  *count = 0;
  if (no_vector(text)) return nullptr;
  const value_pieces p(deal, text);
  auto *v = cmo_alloc_vector<int32_t>(deal, p.n);
  if (!v && p.n > 0) return nullptr;
  for (int32_t i = 0; i < p.n; ++i) v[i] = std::atoi(p.words[i]);
  *count = p.n;
  return v;
}
