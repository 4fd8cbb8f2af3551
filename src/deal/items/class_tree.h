// The shape of the deal's class trees after parsing: the vector of top classes (a combined
// class after the trees of the classes it combines), the depth-first numbering of every node
// for fast subtree tests, and the collateral group attached to every class node.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_RECURSIVE_COMBINE[];   // class
extern const char CMO_MSG_NO_GROUP_FOR_NODE[];   // class
extern const char CMO_MSG_ROOT_LIST_TOO_SHORT[]; // groups listed, root class, its subclasses

// True for the deal's root class when it is a ROOTLIST.
bool cm_is_rootlist_root(cmop deal, const cmo_class *c);
// The class's branch just under a ROOTLIST root class (the class itself when it is one), or
// elsewhere its top class.
classp cm_class_branch_under_root(cmop deal, classp c);

// Replaces the top-class vector by the classes without parent (pseudo classes left out) in
// declaration order, each after the top classes of the trees it combines; a combination that
// leads back to a class in progress is the fatal "Class %s has recursive COMBINE class relation".
void cm_make_vtop_classes(cmop deal);
void cm_addto_vtop_classes(cmop deal, classp c);

// Numbers the top classes in vector order with one running counter from 0: a class gets its
// entry number and depth, its subclasses are numbered from entry + 1, its exit number is the
// number after its last descendant, and the counter goes on at exit + 1.
void create_node_numbering(cmop deal);
int32_t number_class_subtree(classp c, int32_t first, int32_t depth);

// Attaches a collateral group to every node: with no class, every top class (the children of a
// ROOTLIST root with their root-group groups), then every pseudo class, and returns 0; for one
// class, the group of its blocks or subclasses (the smallest supergroup within the parent's
// group when they differ, single-group mark cleared), kept within its branch's group under a
// ROOTLIST root. A class with neither blocks nor subclasses takes its parent's group. A
// negative result is the fatal "Could not attach group to class tree node %s".
int32_t cm_attach_groups_to_classes(cmop deal, classp c);

// The group of the i-th child (from 0) of a ROOTLIST root class: the root group's i-th listed
// group when it was declared ROOT_LIST, else i + 1. A ROOT_LIST group listing fewer groups
// than the root class has subclasses is the fatal CMO_MSG_ROOT_LIST_TOO_SHORT; -1 when that
// error is taken.
int32_t cm_rootlist_child_group(cmop deal, int32_t i);
