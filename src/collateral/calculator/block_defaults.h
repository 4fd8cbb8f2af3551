// The defaults of a fresh calculator block: the values every block starts from before the pool
// conversion fills it.
#pragma once

struct mb;

// Stores the default of every calculator field of the block's head and nulls the optional
// output vectors whose presence switches an output on; fields that a block carries from one
// use to the next (curves, penalty terms, the work record) are left as they are.
void cmbs__init(mb *block);
