// The dataset's link to its database.
#include "zephrin/components/DataSet.h"

#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

TODBCDataSet::TODBCDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TODBCDataSet::~TODBCDataSet() {
  if (FDatabase != nullptr) {
    FDatabase->RemoveDataSet(this);
    FDatabase->RemoveFreeNotification(this);
    FDatabase = nullptr;
  }
}

void TODBCDataSet::SetDataBase(TODBCDatabase* Value) {
  if (GetActive()) DatabaseError(SDataSetOpen);
  if (Value == FDatabase) return;
  if (FDatabase != nullptr) {
    FDatabase->RemoveDataSet(this);
    FDatabase->RemoveFreeNotification(this);
  }
  FUsageFlags = 0;
  FDatabase = Value;
  if (FDatabase != nullptr) FDatabase->FreeNotification(this);
}

SQLHDBC TODBCDataSet::GetDBHandle() const {
  return FDatabase != nullptr ? FDatabase->Handle() : nullptr;
}

TODBCSession* TODBCDataSet::GetDBSession() const {
  return FDatabase != nullptr ? FDatabase->GetSession() : Session;
}

void TODBCDataSet::CloseDatabase(TODBCDatabase* Database) {
  if (Database == nullptr) return;
  if (TODBCSession* S = Database->GetSession()) S->CloseDatabase(Database);
}

void TODBCDataSet::SetDBFlag(int Flag, bool Value) {
  if (Flag < 0 || Flag > 15) return;
  const auto Bit = static_cast<std::uint16_t>(1u << Flag);
  if (Value) {
    if ((FUsageFlags & Bit) != 0) return;
    if (FUsageFlags == 0) {
      if (FDatabase == nullptr) DatabaseErrorFmt(SNoDatabaseAssigned, {Name()});
      FDatabase->Open();
      FDatabase->AddDataSet(this);
    }
    FUsageFlags = static_cast<std::uint16_t>(FUsageFlags | Bit);
    return;
  }
  if ((FUsageFlags & Bit) == 0) return;
  FUsageFlags = static_cast<std::uint16_t>(FUsageFlags & ~Bit);
  if (FUsageFlags == 0 && FDatabase != nullptr) FDatabase->RemoveDataSet(this);
}

void TODBCDataSet::Disconnect() { Close(); }

void TODBCDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FDatabase) {
    FDatabase = nullptr;
    FUsageFlags = 0;
  }
}

}  // namespace zephrin
