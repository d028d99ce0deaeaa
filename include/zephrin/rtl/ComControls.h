// Common controls of the form model: page controls with their tab sheets,
// tree views and status bars.
#pragma once

#include <string>
#include <vector>

#include "zephrin/rtl/Forms.h"

namespace zephrin {

class TPageControl;

/// One page of a page control; its caption is the tab's text.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  /// Moves the sheet into `Value`'s pages (null: none).
  void SetPageControl(TPageControl* Value);

 private:
  TPageControl* FPageControl = nullptr;
};

/// A set of pages of which one shows at a time.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(FPages.size()); }
  /// Page `Index`; an index out of range raises `EListError`.
  TTabSheet* Pages(int Index) const;
  /// The page shown (null: none). Only a page of this control is taken.
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Value);

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> FPages;    // in tab order; each one's FPageControl is this
  TTabSheet* FActivePage = nullptr;  // null or one of FPages
};

/// A node of a tree view: a text and its children.
struct TTreeNode {
  std::string Text;
  std::vector<TTreeNode> Children;
};

/// A tree of text items.
class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* AOwner);
  /// The top-level nodes.
  std::vector<TTreeNode>& Items() { return FItems; }
  const std::vector<TTreeNode>& Items() const { return FItems; }

 private:
  std::vector<TTreeNode> FItems;
};

/// A bar along the bottom of a form, of one or more text panels.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 0, 19); }
  /// The panels' texts, left to right.
  std::vector<std::string>& Panels() { return FPanels; }
  const std::vector<std::string>& Panels() const { return FPanels; }

 private:
  std::vector<std::string> FPanels;
};

}  // namespace zephrin
