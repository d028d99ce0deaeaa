// The form-file parser: text to objects, property lines and values. It
// reads text that anyone may have written, so every step checks what is
// left before it looks at it, numbers are range-checked, and nesting is
// bounded so that a deep file cannot exhaust the stack. Errors name the line
// and the property being read.
#include <cctype>
#include <charconv>

#include "rtl/FormText.h"
#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

// Turns form text into a vector of TObject by recursive descent. A single cursor P moves over the
// text, while Line and Context follow it so that Fail can raise an EFormError from any depth. File
// reads the top-level objects; Object takes its header and then child objects or properties, and
// Property hands what follows the "=" to Value, which chooses by the first character. Collections
// lead back into Property. Class and property names are not looked up here, and the first error
// ends the whole parse without a partial result.
EFormError::EFormError(int Line, std::string Property, std::string Reason)
    : EReadError("Line " + std::to_string(Line) + ": " + (Property.empty() ? std::string() : Property + ": ") + Reason),
      FLine(Line),
      FProperty(std::move(Property)),
      FReason(std::move(Reason)) {}

namespace formtext {

namespace {

constexpr char SUnexpectedEnd[] = "unexpected end of file";
constexpr char SInvalidValue[] = "invalid property value";
constexpr char SInvalidBinary[] = "invalid binary value";

// The cast matters: std::isalpha and std::isdigit are undefined for negative values, which a plain
// char can hold for bytes above 127.
bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0 || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || std::isdigit(static_cast<unsigned char>(C)) != 0; }
bool IsDigit(char C) { return std::isdigit(static_cast<unsigned char>(C)) != 0; }

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

class TParser {
 public:
  explicit TParser(const std::string& Text) : S(Text) {}

  std::vector<TObject> File() {
    std::vector<TObject> Result;
    for (;;) {
      SkipSpace();
      if (AtEnd()) return Result;
      // Cleared so that an error between two top-level objects is not reported under the last
      // property of the one before.
      Context.clear();
      Keyword("object");
      Result.push_back(Object(1));
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& Reason) const { throw EFormError(Line, Context, Reason); }

  bool AtEnd() const { return P >= S.size(); }
  // Gives '\0' at the end, so comparing with a real character simply fails there. A NUL byte in
  // the text looks the same, which is why the end itself is tested with AtEnd.
  char Peek() const { return P < S.size() ? S[P] : '\0'; }

  void SkipSpace() {
    while (P < S.size()) {
      const char C = S[P];
      if (C == '\n')
        ++Line;
      else if (C != ' ' && C != '\t' && C != '\r')
        return;
      ++P;
    }
  }

  void Expect(char C) {
    SkipSpace();
    if (AtEnd()) Fail(SUnexpectedEnd);
    if (S[P] != C) Fail(std::string("'") + C + "' expected");
    ++P;
  }

  // An identifier; with `Dotted`, also "A.B.C".
  std::string Ident(bool Dotted) {
    SkipSpace();
    if (AtEnd()) Fail(SUnexpectedEnd);
    if (!IsIdentStart(S[P])) Fail("identifier expected");
    const std::size_t Start = P;
    for (;;) {
      while (P < S.size() && IsIdentChar(S[P])) ++P;
      // A dot is taken only when a name can start right after it: "A.B" is read whole, while "A.1"
      // stops after "A" and leaves the dot unread.
      if (!Dotted || P + 1 >= S.size() || S[P] != '.' || !IsIdentStart(S[P + 1])) break;
      ++P;
    }
    return S.substr(Start, P - Start);
  }

  void Keyword(const char* Word) {
    if (!SameText(Ident(false), Word)) Fail(std::string("'") + Word + "' expected");
  }

  // After "object": the name, the class, the property lines and the
  // children, up to the matching "end".
  TObject Object(int Depth) {
    // File starts at 1, and child objects and collections each add one to the same count, so with
    // MaxDepth 64 an object at level 64 may hold neither.
    if (Depth > MaxDepth) Fail("objects nested too deeply");
    TObject Obj;
    Obj.Line = Line;
    Obj.Name = Ident(false);
    Context = Obj.Name;
    Expect(':');
    Obj.ClassName = Ident(false);
    for (;;) {
      // Set again on each pass, because a child object or a property has replaced it with its own
      // name.
      Context = Obj.Name;
      SkipSpace();
      if (AtEnd()) Fail(SUnexpectedEnd);
      // One word of lookahead: unless it is "end" or "object", the cursor goes back and Property
      // reads the name again. Line needs no restoring, since white space was skipped before the
      // save.
      const std::size_t Save = P;
      const std::string Word = Ident(true);
      if (SameText(Word, "end")) return Obj;
      if (SameText(Word, "object")) {
        Obj.Children.push_back(Object(Depth + 1));
        continue;
      }
      P = Save;
      Obj.Props.push_back(Property(Obj.Name, Depth));
    }
  }

  TProperty Property(const std::string& Owner, int Depth) {
    TProperty Prop;
    Prop.Line = Line;
    Prop.Name = Ident(true);
    Context = Owner + "." + Prop.Name;
    Expect('=');
    Prop.Value = Value(Depth);
    return Prop;
  }

  TValue Value(int Depth) {
    SkipSpace();
    if (AtEnd()) Fail(SUnexpectedEnd);
    const char C = S[P];
    TValue V;
    if (IsDigit(C) || ((C == '-' || C == '+') && P + 1 < S.size() && IsDigit(S[P + 1]))) {
      Number(V);
    } else if (C == '\'' || C == '#') {
      V.Kind = TValue::vString;
      V.Text = String();
    } else if (IsIdentStart(C)) {
      V.Kind = TValue::vIdent;
      V.Text = Ident(true);
    } else if (C == '[') {
      ++P;
      V.Kind = TValue::vSet;
      SkipSpace();
      if (Peek() == ']') {
        ++P;
      } else {
        // A name must follow each comma, so "[a,b]" gives two items and "[a,]" is refused by
        // Ident.
        for (;;) {
          V.Items.push_back(Ident(false));
          SkipSpace();
          if (AtEnd()) Fail(SUnexpectedEnd);
          if (S[P] == ']') {
            ++P;
            break;
          }
          Expect(',');
        }
      }
    } else if (C == '(') {
      ++P;
      V.Kind = TValue::vList;
      // Only white space separates the items, because String joins parts at a "+": ('a' 'b') gives
      // two items, ('a' + 'b') gives one.
      for (;;) {
        SkipSpace();
        if (AtEnd()) Fail(SUnexpectedEnd);
        if (S[P] == ')') {
          ++P;
          break;
        }
        if (S[P] != '\'' && S[P] != '#') Fail("string expected");
        V.Items.push_back(String());
      }
    } else if (C == '{') {
      ++P;
      V.Kind = TValue::vBinary;
      Binary(V.Text);
    } else if (C == '<') {
      ++P;
      V.Kind = TValue::vCollection;
      Collection(V, Depth + 1);
    } else {
      Fail(SInvalidValue);
    }
    return V;
  }

  void Number(TValue& V) {
    const std::size_t Start = P;
    if (S[P] == '-' || S[P] == '+') ++P;
    bool Float = false;
    while (P < S.size() && IsDigit(S[P])) ++P;
    if (P + 1 < S.size() && S[P] == '.' && IsDigit(S[P + 1])) {
      Float = true;
      ++P;
      while (P < S.size() && IsDigit(S[P])) ++P;
    }
    if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
      // E looks ahead without moving P, so "1e5" is a float, while "1e" leaves P on the letter and
      // is refused by the check below.
      std::size_t E = P + 1;
      if (E < S.size() && (S[E] == '-' || S[E] == '+')) ++E;
      if (E < S.size() && IsDigit(S[E])) {
        Float = true;
        P = E;
        while (P < S.size() && IsDigit(S[P])) ++P;
      }
    }
    // Without this, "12abc" would pass as 12 and leave "abc" to be read as the next property name.
    if (P < S.size() && IsIdentChar(S[P])) Fail(SInvalidValue);
    // from_chars takes no leading '+'.
    const char* First = S.data() + Start + (S[Start] == '+' ? 1 : 0);
    const char* Last = S.data() + P;
    if (Float) {
      V.Kind = TValue::vFloat;
      auto [End, Ec] = std::from_chars(First, Last, V.Float);
      if (Ec != std::errc() || End != Last) Fail("floating-point value out of range");
    } else {
      V.Kind = TValue::vInteger;
      auto [End, Ec] = std::from_chars(First, Last, V.Int);
      if (Ec != std::errc() || End != Last) Fail("integer value out of range");
    }
  }

  // Quoted runs and #nnn codes next to each other, and parts joined by "+"
  // across lines.
  std::string String() {
    std::string Result;
    for (;;) {
      if (AtEnd()) Fail(SUnexpectedEnd);
      if (S[P] == '\'') {
        ++P;
        for (;;) {
          if (AtEnd()) Fail(SUnexpectedEnd);
          const char C = S[P++];
          if (C == '\n' || C == '\r') {
            --P;
            Fail("unterminated string");
          }
          // A doubled quote stands for one quote: 'it''s' yields it's. A single one closes the
          // run.
          if (C == '\'') {
            if (Peek() != '\'') break;
            ++P;
          }
          Result += C;
        }
      } else if (S[P] == '#') {
        ++P;
        int Code = 0, Digits = 0;
        // Four digits at most keep Code within 9999, so it cannot overflow before the range check:
        // #65 gives "A", #256 is refused.
        while (P < S.size() && IsDigit(S[P]) && Digits < 4) {
          Code = Code * 10 + (S[P++] - '0');
          ++Digits;
        }
        if (Digits == 0 || Code > 255) Fail("invalid character code");
        Result += static_cast<char>(static_cast<unsigned char>(Code));
      } else {
        break;
      }
      if (Peek() == '\'' || Peek() == '#') continue;
      // A "+" after the part continues the string, on the same line or the next.
      const std::size_t SaveP = P;
      const int SaveLine = Line;
      SkipSpace();
      if (Peek() == '+') {
        ++P;
        SkipSpace();
        if (AtEnd()) Fail(SUnexpectedEnd);
        if (Peek() != '\'' && Peek() != '#') Fail("string expected");
        continue;
      }
      P = SaveP;
      Line = SaveLine;
      break;
    }
    return Result;
  }

  // Hex digits in pairs, any white space between them, up to "}".
  void Binary(std::string& Out) {
    // Holds the first digit of a pair, or -1 between pairs: "4A" stores 4, then appends 4 * 16 +
    // 10 = 74. As white space leaves it alone, a pair may be split.
    int High = -1;
    for (;;) {
      if (AtEnd()) Fail(SUnexpectedEnd);
      const char C = S[P++];
      if (C == '}') break;
      if (C == '\n') {
        ++Line;
        continue;
      }
      if (C == ' ' || C == '\t' || C == '\r') continue;
      const int D = HexDigit(C);
      if (D < 0) Fail(SInvalidBinary);
      if (High < 0) {
        High = D;
      } else {
        Out += static_cast<char>(static_cast<unsigned char>(High * 16 + D));
        High = -1;
      }
    }
    // A digit still waiting here means an odd count, as in "{ABC}".
    if (High >= 0) Fail(SInvalidBinary);
  }

  void Collection(TValue& V, int Depth) {
    if (Depth > MaxDepth) Fail("collections nested too deeply");
    // A copy, since Property overwrites Context while reading each item. It is also the prefix for
    // item properties in error messages.
    const std::string Owner = Context;
    for (;;) {
      Context = Owner;
      SkipSpace();
      if (AtEnd()) Fail(SUnexpectedEnd);
      if (S[P] == '>') {
        ++P;
        return;
      }
      Keyword("item");
      TItem& Item = V.Collection.emplace_back();
      Item.Line = Line;
      for (;;) {
        Context = Owner;
        SkipSpace();
        if (AtEnd()) Fail(SUnexpectedEnd);
        const std::size_t Save = P;
        if (SameText(Ident(true), "end")) break;
        P = Save;
        Item.Props.push_back(Property(Owner, Depth));
      }
    }
  }

  // Only a reference, so the text must outlive the parser. Parse meets this by using a temporary
  // within one expression.
  const std::string& S;
  std::size_t P = 0;
  int Line = 1;
  std::string Context;
};

}  // namespace

std::vector<TObject> Parse(const std::string& Text) { return TParser(Text).File(); }

}  // namespace formtext

}  // namespace zephrin
