// Writing result sets: aligned tables for people, CSV and JSON for programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephrin {
class TDataSet;
class TField;
}  // namespace zephrin

namespace zephrin::tool {

enum class OutputFormat { Table, Csv, Json };

/// The text of a field's value as the tool shows it: the field's own text,
/// byte values as "\x" and lower-case hex digits; nothing for NULL.
std::optional<std::string> FieldText(TField* Field);

/// Reads one field's values as text into a buffer of the caller's, without
/// a string of its own per value: strings and integers through their typed
/// readers, other fields through their text (as `FieldText`).
class FieldReader {
 public:
  explicit FieldReader(TField* Field);
  /// Replaces `Text` with the current record's value; false for NULL (then
  /// `Text` is empty).
  bool Read(std::string& Text) const;
  TField* Field() const { return FField; }

 private:
  enum class Kind { String, Integer, Other };
  TField* FField;
  Kind FKind;
};

/// A value on one line: line breaks, tabs and other control characters as
/// escapes ("\n", "\x1b").
std::string OneLine(const std::string& Text);
/// Columns a text takes on a terminal: one per UTF-8 character.
std::size_t DisplayWidth(const std::string& Text);

/// Whether the field holds a number (right-aligned, a JSON number): a
/// numeric field, or a text field over a numeric column of the data source
/// (a BIGINT arrives as text).
bool IsNumericField(const TField* Field);

/// One CSV field (RFC 4180): quoted when it holds a comma, a quote, a line
/// break, or when it is an empty text (so that it differs from NULL, which
/// is an empty unquoted field); quotes inside are doubled.
void AppendCsvField(std::string& Out, std::string_view Value);
/// Writes CSV lines of a dataset's fields, each ended by `LineEnd`.
class CsvWriter {
 public:
  CsvWriter(const std::vector<TField*>& Fields, std::string_view LineEnd);
  /// The line of the field names.
  void AppendHeader(std::string& Out) const;
  /// The line of the current record's values (NULL as an empty field).
  void AppendRow(std::string& Out);

 private:
  std::vector<FieldReader> FReaders;
  std::string FLineEnd;
  std::string FValue;
};
/// The fields of a dataset, in order.
std::vector<TField*> FieldList(TDataSet& DataSet);
/// A text as a JSON string, quotes included.
void AppendJsonString(std::string& Out, std::string_view Value);

/// Writes the rows of an open dataset from its current record to its end,
/// in `Format`, to the file descriptor `Fd` through a buffer of its own;
/// returns the number of rows. A table is laid out once every row is read;
/// CSV and JSON are written as the rows come. Raises `std::system_error`
/// when writing fails.
std::int64_t WriteResult(TDataSet& DataSet, OutputFormat Format, int Fd);

/// An output buffer on a file descriptor, written out when it fills and
/// when it is flushed or destroyed.
class FdWriter {
 public:
  explicit FdWriter(int Fd, std::size_t Capacity = 1 << 16);
  ~FdWriter();
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  /// The buffer to append to; `Commit` writes it out when it is full.
  std::string& Buffer() { return FBuffer; }
  void Commit() {
    if (FBuffer.size() >= FCapacity) Flush();
  }
  /// Writes everything buffered; raises `std::system_error` on failure.
  void Flush();

 private:
  int FFd;
  std::size_t FCapacity;
  std::string FBuffer;
};

/// Writes all of `Text` to `Fd`; raises `std::system_error` on failure.
void WriteAll(int Fd, std::string_view Text);

}  // namespace zephrin::tool
