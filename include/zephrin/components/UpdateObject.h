// TODBCDataSetUpdateObject: the base of the objects that run a dataset's
// update statements (the update SQL component derives from it).
#pragma once

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/rtl/Component.h"

namespace zephrin {

class TODBCDataSet;

/// An update object is paired with at most one dataset: while a dataset's
/// `UpdateObject` is this object, `GetDataSet` answers that dataset. The
/// dataset keeps the pairing (`TODBCDataSet::SetUpdateObject`); the object
/// only stores its side.
class TODBCDataSetUpdateObject : public TComponent {
 public:
  explicit TODBCDataSetUpdateObject(TComponent* AOwner) : TComponent(AOwner) {}

  /// The dataset paired with this object, or null.
  virtual TODBCDataSet* GetDataSet() = 0;
  /// Stores the paired dataset (null: none); called by the dataset.
  virtual void SetDataSet(TODBCDataSet* Value) = 0;
  /// Runs the statement of `UpdateKind` for the dataset's current record.
  virtual void Apply(TUpdateKind UpdateKind) = 0;
};

}  // namespace zephrin
