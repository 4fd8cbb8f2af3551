// The keyed byte substitution of enciphered data and format lines, as the datapipe uses it: one
// table pair per key, held in one 513-byte block (inverse half first, for reading; forward half
// second, for writing; one spare byte), and the position-keyed transform of a run of bytes.
#include "datapipe/dp_internal.h"
#include "util/scramble.h"

void dp_build_subst(dpp dp, unsigned char **table, const char *key) {
  if (!*table) *table = static_cast<unsigned char *>(dp_malloc(dp, 513));
  cryp_basev(key, *table + 256, *table);
}

void dp_transform(unsigned char *bytes, int32_t count, const unsigned char *table, int32_t start) {
  if (count > 0) cryp_transf(bytes, static_cast<size_t>(count), table, static_cast<uint32_t>(start));
}
