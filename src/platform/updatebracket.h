#pragma once

#include "platform/listbox.h"

namespace qm {

// Holds a list box's update bracket open for a scope, closing it on every way out.
class TUpdateBracket {
public:
  explicit TUpdateBracket(TCustomListBox &box) : box_(box) { box_.BeginUpdate(); }
  ~TUpdateBracket() { box_.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket &) = delete;
  TUpdateBracket &operator=(const TUpdateBracket &) = delete;

private:
  TCustomListBox &box_;
};

} // namespace qm
