// The rows a cursor changed that its driver's static cursor does not show.
#include "zephrin/engine/RowChanges.h"

namespace zephrin {

void TRowChanges::Clear() {
  FUpdated.clear();
  FAppended.clear();
  FDriverRows = -1;
}

const TRowChanges::TRow* TRowChanges::Updated(std::int32_t Position) const {
  const auto Found = FUpdated.find(Position);
  return Found == FUpdated.end() ? nullptr : &Found->second;
}

// A long column the new row leaves in state FromDriver takes the value recorded by an earlier
// update of this position. This must happen before the assignment below replaces that record, or
// the earlier value would be lost.
void TRowChanges::SetUpdated(std::int32_t Position, TRow Row) {
  const auto Found = FUpdated.find(Position);
  if (Found != FUpdated.end()) {
    const std::vector<TLongValue>& Earlier = Found->second.Long;
    for (std::size_t K = 0; K < Row.Long.size() && K < Earlier.size(); ++K)
      if (Row.Long[K].State == TLongValue::FromDriver) Row.Long[K] = Earlier[K];
  }
  FUpdated[Position] = std::move(Row);
}

// An index outside the list is ignored. The rows behind the removed one each move down by one
// index.
void TRowChanges::RemoveAppended(std::int32_t Index) {
  if (Index < 0 || Index >= AppendedCount()) return;
  FAppended.erase(FAppended.begin() + Index);
}

}  // namespace zephrin
