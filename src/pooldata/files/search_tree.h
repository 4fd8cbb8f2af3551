// The cached search tree of a fixed-record file: one node per record whose key the binary
// search has read and kept.
#pragma once

#include <cstdint>

constexpr int32_t kSearchKeyBytes = 24;

struct search_node {
  char key[kSearchKeyBytes]; // the record's key bytes as read, not terminated
  search_node *lower;
  search_node *higher;
  int32_t recno;
};

// Frees the higher subtree, the lower subtree, then the node, and clears the root.
void free_search_tree(search_node **root);
