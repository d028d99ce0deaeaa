// The statement splitter: a small scanner that knows where quotes and
// comments begin and end, so that a ';' inside them never ends a statement.
#include "Script.h"

#include <cctype>
#include <sstream>

namespace zephrin::tool {

namespace {

bool IsTagChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// The length of a dollar-quote tag ("$", "$body$") starting at `I`, or 0.
std::size_t DollarTagAt(const std::string& S, std::size_t I) {
  if (S[I] != '$') return 0;
  // "$1" is a positional parameter and "a$b" part of a name, not a quote.
  if (I > 0 && IsTagChar(S[I - 1])) return 0;
  std::size_t J = I + 1;
  if (J < S.size() && std::isdigit(static_cast<unsigned char>(S[J]))) return 0;
  while (J < S.size() && IsTagChar(S[J])) ++J;
  if (J < S.size() && S[J] == '$') return J - I + 1;
  return 0;
}

bool Blank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v'; }

}  // namespace

void ScriptSplitter::AddLine(const std::string& Line) {
  const bool Outside = !FHasContent && FQuote == 0 && !FBlockComment && !FInDollar;
  if (Outside) {
    std::size_t First = 0;
    while (First < Line.size() && Blank(Line[First])) ++First;
    if (First < Line.size() && Line[First] == '\\') {
      std::size_t Last = Line.size();
      while (Last > First && Blank(Line[Last - 1])) --Last;
      FItems.push_back({ScriptItem::Command, Line.substr(First, Last - First)});
      FText.clear();
      return;
    }
  }
  Scan(Line);
}

void ScriptSplitter::Scan(const std::string& Line) {
  for (std::size_t I = 0; I < Line.size(); ++I) {
    const char C = Line[I];
    if (FBlockComment) {
      FText += C;
      if (C == '*' && I + 1 < Line.size() && Line[I + 1] == '/') {
        FText += '/';
        ++I;
        FBlockComment = false;
      }
      continue;
    }
    if (FInDollar) {
      if (C == '$' && Line.compare(I, FDollarTag.size(), FDollarTag) == 0) {
        FText += FDollarTag;
        I += FDollarTag.size() - 1;
        FInDollar = false;
      } else {
        FText += C;
      }
      continue;
    }
    if (FQuote != 0) {
      // A doubled quote inside quotes is one quote character and keeps the
      // quote open; both halves are kept in the text.
      FText += C;
      if (C == FQuote) FQuote = 0;
      continue;
    }
    if (C == '-' && I + 1 < Line.size() && Line[I + 1] == '-') {
      // A line comment is left out: the server would ignore it, and the
      // query component's parameter scan would take a quote in it for the
      // start of a literal.
      break;
    }
    if (C == '/' && I + 1 < Line.size() && Line[I + 1] == '*') {
      FText += "/*";
      ++I;
      FBlockComment = true;
      continue;
    }
    if (C == ';') {
      EndStatement();
      continue;
    }
    if (const std::size_t Tag = DollarTagAt(Line, I)) {
      FDollarTag = Line.substr(I, Tag);
      FText += FDollarTag;
      I += Tag - 1;
      FInDollar = true;
      FHasContent = true;
      continue;
    }
    if (C == '\'' || C == '"' || C == '`') FQuote = C;
    if (!Blank(C)) FHasContent = true;
    if (FHasContent || !Blank(C)) FText += C;
  }
  // The line break belongs to the statement.
  if (FHasContent || FBlockComment || FQuote != 0 || FInDollar) FText += '\n';
  else FText.clear();
}

void ScriptSplitter::EndStatement() {
  if (FHasContent) {
    while (!FText.empty() && (Blank(FText.back()) || FText.back() == '\n')) FText.pop_back();
    FItems.push_back({ScriptItem::Sql, FText});
  }
  FText.clear();
  FHasContent = false;
}

std::vector<ScriptItem> ScriptSplitter::TakeItems() {
  std::vector<ScriptItem> Items;
  Items.swap(FItems);
  return Items;
}

std::optional<ScriptItem> ScriptSplitter::Finish() {
  std::optional<ScriptItem> Last;
  if (FHasContent) {
    while (!FText.empty() && (Blank(FText.back()) || FText.back() == '\n')) FText.pop_back();
    Last = ScriptItem{ScriptItem::Sql, FText};
  }
  FText.clear();
  FHasContent = false;
  FQuote = 0;
  FBlockComment = false;
  FInDollar = false;
  return Last;
}

std::vector<ScriptItem> SplitScript(const std::string& Text) {
  ScriptSplitter Splitter;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) Splitter.AddLine(Line);
  std::vector<ScriptItem> Items = Splitter.TakeItems();
  if (auto Last = Splitter.Finish()) Items.push_back(*Last);
  return Items;
}

std::string KeepDoubleColons(const std::string& Sql) {
  std::string Out;
  Out.reserve(Sql.size());
  bool InLiteral = false;
  for (std::size_t I = 0; I < Sql.size(); ++I) {
    const char C = Sql[I];
    if (C == '\'' || C == '"') InLiteral = !InLiteral;
    if (!InLiteral && C == ':' && I + 1 < Sql.size() && Sql[I + 1] == ':') {
      Out += "::::";
      ++I;
      continue;
    }
    Out += C;
  }
  return Out;
}

}  // namespace zephrin::tool
