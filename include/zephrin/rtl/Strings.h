// TStrings and TStringList: lists of text lines with name=value access and
// change notification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zephrin/rtl/Object.h"

namespace zephrin {

class TStream;

/// A list of lines, each with an optional associated object (not owned).
/// Storage is left to the derived class; everything else is built on `Get`,
/// `Put`, `Count`, `Insert`, `Delete` and `Clear`. Indexes out of range raise
/// `EListError` "List index out of bounds (<i>)". Names and lines are
/// compared ignoring case.
class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  /// Inserts a line before `Index` (0 to `Count()`).
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  std::string Strings(int Index) const { return Get(Index); }
  std::string operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }

  /// Appends a line, returns its index.
  virtual int Add(const std::string& S);
  int AddObject(const std::string& S, TObject* AObject);
  void InsertObject(int Index, const std::string& S, TObject* AObject);
  /// Appends all lines (and objects) of `Source`.
  void AddStrings(const TStrings& Source);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);

  /// Index of the first line equal to `S` (ignoring case), or -1.
  virtual int IndexOf(const std::string& S) const;
  /// Index of the first line "name=..." whose name equals `Name` (ignoring
  /// case), or -1.
  int IndexOfName(const std::string& Name) const;
  int IndexOfObject(const TObject* AObject) const;

  /// The name part (before the first "=") of line `Index`; empty when the
  /// line has no "=".
  std::string Names(int Index) const;
  /// The text after the first "=" of line `Index`.
  std::string ValueFromIndex(int Index) const;
  /// The value of the line named `Name`, empty when there is none.
  std::string Values(const std::string& Name) const;
  /// Sets the value of the line named `Name`, appending "Name=Value" when
  /// there is none; an empty value removes the line.
  void SetValues(const std::string& Name, const std::string& Value);

  /// All lines, each followed by CR LF.
  std::string Text() const;
  /// Replaces the lines with those of `Value`, split at CR LF, LF or CR; a
  /// last line without a line break counts, an empty text gives no line.
  void SetText(std::string_view Value);
  /// The lines joined by commas, a line with blanks, commas or quotes in
  /// double quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);

  /// True when both lists hold the same lines (case-sensitive).
  bool Equals(const TStrings& Other) const;

  /// Opens an update bracket: the first `BeginUpdate` fires the
  /// before-change notification, the matching last `EndUpdate` the
  /// after-change one; changes in between notify nothing. If the
  /// before-change handler raises, the bracket stays closed.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  /// Copies the lines and objects of a `TStrings` source, inside one update
  /// bracket; any other source raises the assignment error.
  void Assign(TPersistent* Source) override;

  /// Writes `Text()`; reads the rest of the stream as the new text.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

 protected:
  /// Called when an update bracket opens (true) or closes (false).
  virtual void SetUpdateState(bool Updating);
  /// Compares two lines or names; the base ignores case.
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  [[noreturn]] static void IndexError(int Index);

 private:
  int FUpdateCount = 0;
};

/// How a sorted `TStringList` treats a line that is already in the list.
enum TDuplicates : std::uint8_t {
  dupIgnore,  ///< the line is not added
  dupAccept,  ///< the line is added
  dupError,   ///< `EStringListError` "String list does not allow duplicates"
};

/// The string list that stores its lines. Every change fires `OnChanging`
/// before it and `OnChange` after it, except inside an update bracket, which
/// fires each once (at `BeginUpdate` and at the closing `EndUpdate`). A
/// handler of `OnChanging` that raises refuses the change: nothing has moved
/// yet.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const override { return static_cast<int>(FList.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  int Add(const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int IndexOf(const std::string& S) const override;

  /// Finds `S` in a sorted list: true and its index, or false and the index
  /// where it would go.
  bool Find(const std::string& S, int& Index) const;
  void Sort();

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
  const TNotifyEvent& OnChanging() const { return FOnChanging; }
  void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

 protected:
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  /// Fire `OnChanging` / `OnChange` unless an update bracket is open.
  virtual void Changing();
  virtual void Changed();

 private:
  struct Item {
    std::string FString;
    TObject* FObject = nullptr;
  };
  void InsertItem(int Index, const std::string& S, TObject* AObject);

  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};

/// An update bracket for the lifetime of the guard: `BeginUpdate` now,
/// `EndUpdate` at `End()` or, on a way out without `End()` (an exception),
/// in the destructor. `End()` lets the after-change handler's exception
/// through; the destructor never raises and reports such an exception
/// through the application object instead.
class TStringsUpdate {
 public:
  explicit TStringsUpdate(TStrings& S) : FStrings(S) { FStrings.BeginUpdate(); }
  TStringsUpdate(const TStringsUpdate&) = delete;
  TStringsUpdate& operator=(const TStringsUpdate&) = delete;
  ~TStringsUpdate();
  /// Closes the bracket now (once).
  void End();

 private:
  TStrings& FStrings;
  bool FEnded = false;
};

/// Takes the next name from a list of names separated by ";", starting at
/// `Pos` (0-based), and moves `Pos` past the separator. Blanks around a name
/// are trimmed. Loop while `Pos < Names.size()`.
std::string ExtractFieldName(const std::string& Names, std::size_t& Pos);

}  // namespace zephrin
