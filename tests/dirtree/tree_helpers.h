#pragma once

#include "dirtree/dirrecobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::testing_tree {

// Owns a tree through its top, which moves up when a node is linked above it.
class Tree {
public:
  explicit Tree(const std::string &path) { deepest_ = new TDirRecObj(path, top_); }
  ~Tree() { delete Top(); }
  Tree(const Tree &) = delete;
  Tree &operator=(const Tree &) = delete;

  TDirRecObj *Top() const {
    while (top_->Parent())
      top_ = top_->Parent();
    return top_;
  }
  TDirRecObj *Deepest() const { return deepest_; }

  // The first node in preorder with exactly this path, found without the searches under test.
  TDirRecObj *Node(const std::string &path) const {
    for (TDirRecObj *node : Preorder())
      if (node->Path() == path)
        return node;
    ADD_FAILURE() << "no node " << path;
    return nullptr;
  }

  // Links a new node at the node of `anchorPath`.
  TDirRecObj *Add(const std::string &path, const std::string &anchorPath) {
    TDirRecObj *anchor = Node(anchorPath);
    return new TDirRecObj(path, anchor);
  }

  std::vector<TDirRecObj *> Preorder() const {
    std::vector<TDirRecObj *> nodes;
    std::vector<TDirRecObj *> pending = {Top()};
    while (!pending.empty()) {
      TDirRecObj *node = pending.back();
      pending.pop_back();
      nodes.push_back(node);
      std::vector<TDirRecObj *> children;
      for (TDirRecObj *child = node->Child(); child; child = child->Next())
        children.push_back(child);
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nodes;
  }

  // One line per node in preorder: indentation by depth, path, name in brackets. Checks the
  // links and the separator on the way.
  std::string Describe() const {
    std::string text;
    const char separator = Top()->Separator();
    for (TDirRecObj *node : Preorder()) {
      int depth = 0;
      for (TDirRecObj *up = node->Parent(); up; up = up->Parent())
        ++depth;
      text += std::string(2 * depth, ' ') + node->Path() + " [" + node->Name() + "]\n";
      EXPECT_EQ(node->Separator(), separator) << node->Path();
      for (TDirRecObj *child = node->Child(); child; child = child->Next())
        EXPECT_EQ(child->Parent(), node) << child->Path();
    }
    return text;
  }

private:
  mutable TDirRecObj *top_ = nullptr;
  TDirRecObj *deepest_ = nullptr;
};

// The three nodes built from '/pub/linux/kernel'.
inline const char kPubTree[] = "/pub [pub]\n"
                               "  /pub/linux [linux]\n"
                               "    /pub/linux/kernel [kernel]\n";

} // namespace qm::testing_tree
