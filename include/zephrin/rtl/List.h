// TList: an ordered list of untyped pointers that checks its indexes.
#pragma once

#include <vector>

#include "zephrin/rtl/Object.h"

namespace zephrin {

/// A list of pointers it does not own. Indexes run from 0 to `Count() - 1`;
/// an index outside raises `EListError` "List index out of bounds (<i>)".
class TList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  /// Grows (with null entries) or shrinks the list.
  void SetCount(int NewCount);

  void* Get(int Index) const;
  void Put(int Index, void* Item);
  void* operator[](int Index) const { return Get(Index); }

  /// Appends `Item`, returns its index.
  int Add(void* Item);
  /// Inserts `Item` before `Index` (0 to `Count()`).
  void Insert(int Index, void* Item);
  void Delete(int Index);
  /// Removes the first occurrence; returns its former index or -1.
  int Remove(void* Item);
  /// Removes the first occurrence and returns it, or null.
  void* Extract(void* Item);
  int IndexOf(const void* Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Clear() { FItems.clear(); }
  /// First and last items; an empty list raises `EListError`.
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  /// Removes null entries.
  void Pack();

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  [[noreturn]] static void IndexError(int Index);

 private:
  std::vector<void*> FItems;
};

/// A `TList` whose items are of class `T` (the conversion in one place).
template <class T>
class TListOf : public TList {
 public:
  T* Get(int Index) const { return static_cast<T*>(TList::Get(Index)); }
  T* operator[](int Index) const { return Get(Index); }
  int Add(T* Item) { return TList::Add(Item); }
  void Insert(int Index, T* Item) { TList::Insert(Index, Item); }
  int Remove(T* Item) { return TList::Remove(Item); }
  T* First() const { return Get(0); }
  T* Last() const { return Get(Count() - 1); }
};

}  // namespace zephrin
