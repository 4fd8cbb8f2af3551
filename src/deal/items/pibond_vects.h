// What a bond-information block owns (its schedule vectors, joined texts, messages, schedule
// record and option-yield record, all from the C heap): releasing it, copying a block with its
// own copies, and the block and option-yield record made zero-filled.
#pragma once

#include <cstddef>

struct pibond;
struct pibond_opt;

// Frees, and nulls, every vector and joined text of the block's lists, its messages, its
// schedule record with its ten vectors and its option-yield record with its vectors. Counts and
// all other fields keep their values; the block itself stays allocated. A null block is
// ignored, and a second call frees nothing.
void cm_free_pibond_vects(pibond *block);

// A zero-filled block from the C heap; running out of memory ends the process.
pibond *cm_new_pibond();
// A block from the C heap with the fields of `src` and its own copies of everything `src`
// owns; NULL for NULL. Running out of memory ends the process.
pibond *cm_copy_pibond(const pibond *src);
// cm_free_pibond_vects, then the block itself; the slot is nulled.
void cm_free_pibond(pibond *&slot);

// The block's option-yield record, made zero-filled when absent.
pibond_opt *cm_pibond_opt(pibond *block);
// `count` zero-filled entries of `size` bytes from the C heap; running out of memory ends the
// process. The bond block's vectors are made with it.
void *cm_pibond_calloc(size_t count, size_t size);
