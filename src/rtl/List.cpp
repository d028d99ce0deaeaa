// TList: the operations of the pointer list, each index checked; an index out
// of range raises EListError naming the index.
#include "zephrin/rtl/List.h"

#include <algorithm>
#include <string>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

// Keeps untyped pointers in a vector and neither follows nor frees them here, so whoever added an
// item still owns what it points to. The index checks rely on IndexError throwing: the vector
// access after a check has no other guard. Lookup by value goes through IndexOf, which finds the
// first match; Remove and Extract build on it and so take out one entry even when the pointer is
// stored twice.
void TList::IndexError(int Index) { throw EListError("List index out of bounds (" + std::to_string(Index) + ")"); }

void TList::SetCount(int NewCount) {
  if (NewCount < 0) IndexError(NewCount);
  // Growing fills the new slots with null; shrinking drops the pointers at the tail without
  // freeing them.
  FItems.resize(static_cast<std::size_t>(NewCount), nullptr);
}

void* TList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems[static_cast<std::size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  // Index may equal Count() here, which appends; Get, Put and Delete stop one lower.
  if (Index < 0 || Index > Count()) IndexError(Index);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
  int Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) { return Remove(Item) >= 0 ? Item : nullptr; }

int TList::IndexOf(const void* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  // Get also checks CurIndex before the erase below.
  void* Item = Get(CurIndex);
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex counts after the removal: moving 0 to 2 in A B C gives B C A.
  FItems.insert(FItems.begin() + NewIndex, Item);
}

void TList::Pack() { std::erase(FItems, nullptr); }

}  // namespace zephrin
