// Part of the engine cursor (TODBC, Cursor.h): the rows the cursor changed
// that its driver's static cursor does not show. Applications use the
// cursor, not this class.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zephrin {

/// What the cursor posted since its statement was last executed, kept where
/// the driver's static cursor goes on showing the rows as they were fetched:
/// the new image of every row updated through the cursor (served whenever
/// that row is fetched again), and the rows inserted through it (served
/// after the driver's last row, in the order they were inserted). No ODBC
/// call is made here.
class TRowChanges {
 public:
  /// A long value as posted with a row.
  struct TLongValue {
    enum TState : std::uint8_t {
      /// Not posted: the driver's row holds it.
      FromDriver,
      /// No value (an inserted row that did not send one).
      Null,
      /// `Bytes` is the value.
      Posted,
    };
    TState State = FromDriver;
    std::string Bytes;
  };

  /// A row as posted: its row image and one entry per long column (in the
  /// order of the layout's long columns).
  struct TRow {
    std::vector<unsigned char> Image;
    std::vector<TLongValue> Long;
  };

  /// Forgets everything: the statement was executed again and shows the
  /// data source as it is.
  void Clear();
  bool Empty() const { return FUpdated.empty() && FAppended.empty(); }

  // --- Updated rows of the driver's result -----------------------------------

  bool HasUpdated() const { return !FUpdated.empty(); }
  /// The posted image of the driver's row at 1-based result position
  /// `Position`, or null when that row was not updated.
  const TRow* Updated(std::int32_t Position) const;
  /// Keeps `Row` as the image of the driver's row at `Position`; long values
  /// not posted this time keep what an earlier update posted.
  void SetUpdated(std::int32_t Position, TRow Row);
  /// The driver's row at `Position` was deleted.
  void ForgetUpdated(std::int32_t Position) { FUpdated.erase(Position); }

  // --- Rows inserted after the driver's last row ------------------------------

  std::int32_t AppendedCount() const { return static_cast<std::int32_t>(FAppended.size()); }
  TRow& Appended(std::int32_t Index) { return FAppended[static_cast<std::size_t>(Index)]; }
  const TRow& Appended(std::int32_t Index) const { return FAppended[static_cast<std::size_t>(Index)]; }
  void Append(TRow Row) { FAppended.push_back(std::move(Row)); }
  void RemoveAppended(std::int32_t Index);

  /// Rows of the driver's result still there (its holes taken off): where
  /// the appended rows start. Known whenever rows were appended.
  std::int32_t DriverRows() const { return FDriverRows; }
  void SetDriverRows(std::int32_t Rows) { FDriverRows = Rows; }

 private:
  // Posted images by 1-based driver result position (holes do not shift
  // these positions).
  std::unordered_map<std::int32_t, TRow> FUpdated;
  // Invariant: not empty only while `FDriverRows` is known (>= 0).
  std::vector<TRow> FAppended;
  std::int32_t FDriverRows = -1;
};

}  // namespace zephrin
