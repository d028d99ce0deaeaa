// TStrings and TStringList: lines as text with CR LF, comma text, name=value
// access, update brackets with their change notices, loading and saving
// through streams, and the sorted list; also ExtractFieldName, which reads one
// name of a semicolon-separated list.
#include "zephrin/rtl/Strings.h"

#include <algorithm>

#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

// ---- TStrings -------------------------------------------------------------

void TStrings::IndexError(int Index) { throw EListError("List index out of bounds (" + std::to_string(Index) + ")"); }

// Replaces a line by deleting and reinserting it. GetObject runs first because it checks the range
// of Index and because the object is gone after Delete; the bracket joins both steps into one
// change.
void TStrings::Put(int Index, const std::string& S) {
  TObject* Obj = GetObject(Index);
  TStringsUpdate Update(*this);
  Delete(Index);
  InsertObject(Index, S, Obj);
  Update.End();
}

// The base class stores no objects: a valid index gives null, and PutObject below discards what it
// is handed. TStringList overrides both to keep them.
TObject* TStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return nullptr;
}

void TStrings::PutObject(int Index, TObject*) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

int TStrings::Add(const std::string& S) {
  int Result = Count();
  Insert(Result, S);
  return Result;
}

// The object is attached in a second step at the index Add returned, since a sorted list picks the
// place itself. When such a list ignores a duplicate, that index is the existing line's, so a
// non-null AObject replaces the object there.
int TStrings::AddObject(const std::string& S, TObject* AObject) {
  int Result = Add(S);
  if (AObject != nullptr) PutObject(Result, AObject);
  return Result;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  if (AObject != nullptr) PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& Source) {
  // Copy first: Source may be this list.
  std::vector<std::pair<std::string, TObject*>> Lines;
  for (int I = 0; I < Source.Count(); ++I) Lines.emplace_back(Source.Get(I), Source.GetObject(I));
  TStringsUpdate Update(*this);
  for (auto& [S, Obj] : Lines) AddObject(S, Obj);
  Update.End();
}

// Lines and objects are all read before the first write, because the first Put destroys what the
// second one needs. A bad index therefore raises while the list is still untouched.
void TStrings::Exchange(int Index1, int Index2) {
  std::string S1 = Get(Index1), S2 = Get(Index2);
  TObject* O1 = GetObject(Index1);
  TObject* O2 = GetObject(Index2);
  TStringsUpdate Update(*this);
  Put(Index1, S2);
  PutObject(Index1, O2);
  Put(Index2, S1);
  PutObject(Index2, O1);
  Update.End();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // NewIndex is the final position, counted with the line already taken out: moving 0 to 2 in a,
  // b, c leaves b, c and then gives b, c, a. Count() itself is refused here.
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  std::string S = Get(CurIndex);
  TObject* Obj = GetObject(CurIndex);
  TStringsUpdate Update(*this);
  Delete(CurIndex);
  InsertObject(NewIndex, S, Obj);
  Update.End();
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return CompareText(S1, S2); }

int TStrings::IndexOf(const std::string& S) const {
  for (int I = 0; I < Count(); ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

// The name is what stands before the first '='. Lines without '=' are skipped, so a plain line
// "abc" is not found under the name "abc"; of several equal names the first wins.
int TStrings::IndexOfName(const std::string& Name) const {
  for (int I = 0; I < Count(); ++I) {
    std::string Line = Get(I);
    std::string::size_type P = Line.find('=');
    if (P != std::string::npos && CompareStrings(Line.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  for (int I = 0; I < Count(); ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

std::string TStrings::Names(int Index) const {
  std::string Line = Get(Index);
  std::string::size_type P = Line.find('=');
  return P == std::string::npos ? std::string() : Line.substr(0, P);
}

std::string TStrings::ValueFromIndex(int Index) const {
  std::string Line = Get(Index);
  std::string::size_type P = Line.find('=');
  // Only the first '=' separates, so "a=b=c" has the value "b=c". A line without '=' gives the
  // same empty result as "a=".
  return P == std::string::npos ? std::string() : Line.substr(P + 1);
}

std::string TStrings::Values(const std::string& Name) const {
  int I = IndexOfName(Name);
  return I < 0 ? std::string() : ValueFromIndex(I);
}

// An empty Value removes the line instead of storing "Name=", and does nothing when the name is
// absent. Only the first line with that name is touched.
void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int I = IndexOfName(Name);
  if (!Value.empty()) {
    if (I < 0)
      Add(Name + "=" + Value);
    else
      Put(I, Name + "=" + Value);
  } else if (I >= 0) {
    Delete(I);
  }
}

std::string TStrings::Text() const {
  std::string R;
  for (int I = 0; I < Count(); ++I) {
    R += Get(I);
    // The last line is terminated too, which keeps a list holding one empty line distinct from an
    // empty list, whose text is "".
    R += "\r\n";
  }
  return R;
}

void TStrings::SetText(std::string_view Value) {
  TStringsUpdate Update(*this);
  Clear();
  std::size_t Pos = 0;
  while (Pos < Value.size()) {
    std::size_t End = Pos;
    while (End < Value.size() && Value[End] != '\r' && Value[End] != '\n') ++End;
    Add(std::string(Value.substr(Pos, End - Pos)));
    // CR LF counts as one break, and so does a lone CR or a lone LF: "a\n\nb" gives "a", "" and
    // "b". A break at the very end adds no empty line, because the loop stops once Pos reaches the
    // size.
    if (End < Value.size() && Value[End] == '\r') ++End;
    if (End < Value.size() && Value[End] == '\n') ++End;
    Pos = End;
  }
  Update.End();
}

std::string TStrings::CommaText() const {
  // A single empty line needs explicit quotes, as an empty result already stands for the empty
  // list.
  if (Count() == 1 && Get(0).empty()) return "\"\"";
  std::string R;
  for (int I = 0; I < Count(); ++I) {
    std::string S = Get(I);
    bool Quote = std::any_of(S.begin(), S.end(),
                             [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ','; });
    if (I > 0) R += ',';
    if (Quote) {
      R += '"';
      // Inner quotes are doubled: the line a"b comes out as "a""b", which SetCommaText folds back.
      for (char c : S) {
        R += c;
        if (c == '"') R += '"';
      }
      R += '"';
    } else {
      R += S;
    }
  }
  return R;
}

// Items are separated by a comma or by blanks alone, so both "a,b" and "a b" give two lines. Any
// character up to the space counts as blank; the cast to unsigned keeps bytes from 0x80 up from
// being taken for one.
void TStrings::SetCommaText(std::string_view Value) {
  auto Blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  TStringsUpdate Update(*this);
  Clear();
  std::size_t P = 0;
  while (P < Value.size() && Blank(Value[P])) ++P;
  while (P < Value.size()) {
    std::string S;
    if (Value[P] == '"') {
      ++P;
      // Inside quotes blanks and commas are plain text. A quote that is not closed takes the rest
      // of the input.
      while (P < Value.size()) {
        if (Value[P] == '"') {
          if (P + 1 < Value.size() && Value[P + 1] == '"') {
            S += '"';
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        S += Value[P++];
      }
    } else {
      while (P < Value.size() && !Blank(Value[P]) && Value[P] != ',') S += Value[P++];
    }
    Add(S);
    while (P < Value.size() && Blank(Value[P])) ++P;
    if (P < Value.size() && Value[P] == ',') {
      ++P;
      while (P < Value.size() && Blank(Value[P])) ++P;
      // A comma at the end announces one more, empty item: "a," gives "a" and "". Without this the
      // loop would end and lose it.
      if (P == Value.size()) Add(std::string());
    }
  }
  Update.End();
}

// The comparison is exact, whatever CompareStrings would say about case, and leaves the objects
// out.
bool TStrings::Equals(const TStrings& Other) const {
  if (Count() != Other.Count()) return false;
  for (int I = 0; I < Count(); ++I)
    if (Get(I) != Other.Get(I)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  // The handler of the before-change notification may refuse by raising;
  // the count is raised only after it returned.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

// An unmatched call is ignored. The count drops before SetUpdateState runs, because
// TStringList::Changed is silent unless the count is zero.
void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TStrings*>(Source)) {
    // Assigning a list to itself must stop here, as Clear would empty the source before it is
    // copied.
    if (Src == this) return;
    TStringsUpdate Update(*this);
    Clear();
    AddStrings(*Src);
    Update.End();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::SaveToStream(TStream& Stream) const {
  std::string T = Text();
  Stream.WriteBuffer(T.data(), static_cast<std::int64_t>(T.size()));
}

void TStrings::LoadFromStream(TStream& Stream) {
  // Reads from the current position to the end of the stream. With nothing left the read is
  // skipped, but SetText still runs and empties the list.
  std::int64_t Remaining = Stream.Size() - Stream.Position();
  std::string T(static_cast<std::size_t>(std::max<std::int64_t>(Remaining, 0)), '\0');
  if (!T.empty()) Stream.ReadBuffer(T.data(), static_cast<std::int64_t>(T.size()));
  SetText(T);
}

// ---- TStringList ----------------------------------------------------------

std::string TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FList[static_cast<std::size_t>(Index)].FString;
}

void TStringList::Put(int Index, const std::string& S) {
  // A new text could break the order Find relies on, so a sorted list refuses it. PutObject has no
  // such check because objects play no part in the order.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index >= Count()) IndexError(Index);
  // Changing runs after the checks and before the write, so a handler that raises leaves the list
  // as it was. The other modifying methods keep the same sequence.
  Changing();
  FList[static_cast<std::size_t>(Index)].FString = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FList[static_cast<std::size_t>(Index)].FObject;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FObject = AObject;
  Changed();
}

int TStringList::Add(const std::string& S) {
  int Index = Count();
  // Find moves Index from the end to the sorted place, even when it finds nothing. If duplicates
  // are accepted, the new line lands in front of its equals.
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == dupIgnore) return Index;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(Index, S, nullptr);
  return Index;
}

void TStringList::Insert(int Index, const std::string& S) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) IndexError(Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

int TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int Index = 0;
  return Find(S, Index) ? Index : -1;
}

// Needs the list ordered by CompareStrings. Looking for "d" in a, c, e tests "c" (Lo becomes 2),
// then "e" (Hi becomes 2), so Index is 2, the place to insert, and the result is false.
bool TStringList::Find(const std::string& S, int& Index) const {
  // Leftmost position whose line is not below S.
  int Lo = 0, Hi = Count();
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (CompareStrings(FList[static_cast<std::size_t>(Mid)].FString, S) < 0)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  Index = Lo;
  return Lo < Count() && CompareStrings(FList[static_cast<std::size_t>(Lo)].FString, S) == 0;
}

void TStringList::Sort() {
  if (FList.size() < 2) return;
  Changing();
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const Item& A, const Item& B) { return CompareStrings(A.FString, B.FString) < 0; });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sorting precedes the flag, so if a handler raises from Sort the list does not claim an order
  // it lacks. Clearing the flag leaves the lines where they are.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The order depends on the comparison, so a sorted list must be sorted anew before the next
  // Find.
  if (FSorted) Sort();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

void TStringList::Changing() {
  // Silent inside a bracket; the outermost BeginUpdate and EndUpdate reach this with the count at
  // zero, which yields one notice on each side.
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

// ---- helpers --------------------------------------------------------------

TStringsUpdate::~TStringsUpdate() {
  // Reached with the bracket still open when an exception skipped End. A handler's error is
  // reported here, because letting it leave a destructor during unwinding would terminate the
  // program.
  if (FEnded) return;
  try {
    FStrings.EndUpdate();
  } catch (...) {
    ReportException(nullptr);
  }
}

void TStringsUpdate::End() {
  if (FEnded) return;
  // Set before the call, so that a raising change handler does not make the destructor close the
  // bracket a second time.
  FEnded = true;
  FStrings.EndUpdate();
}

// Pos is zero-based and moves past the separator: for "A; B;C" the calls from 0 give "A", "B", "C"
// and leave Pos at 2, 5 and 6. At or beyond the end the result is empty.
std::string ExtractFieldName(const std::string& Names, std::size_t& Pos) {
  std::size_t I = Pos;
  while (I < Names.size() && Names[I] != ';') ++I;
  std::string Result =
      Trim(std::string_view(Names).substr(std::min(Pos, Names.size()), I - std::min(Pos, Names.size())));
  if (I < Names.size()) ++I;  // past the ";"
  Pos = I;
  return Result;
}

}  // namespace zephrin
