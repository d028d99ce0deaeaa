// The library's design-time registration, called by the designer when it
// loads the library.
#pragma once

namespace zephrin {

/// Puts the six components on the palette page "Zephrin Data" (in this
/// order: `TODBCSession`, `TODBCDatabase`, `TODBCTable`, `TODBCQuery`,
/// `TODBCUpdateSQL`, `TODBCStoredProc`) and registers their editors:
///
/// | property | of | editor |
/// |---|---|---|
/// | DataSourceName | `TODBCDatabase` | `TDSNProperty` |
/// | TableName | `TODBCDataSet` | `TTblListProperty` |
/// | StoredProcName | `TODBCStoredProc` | `TProcListProperty` |
/// | About (`TODBCInfo`) | every class | `TAboutProperty` |
/// | Params (`TODBCParams`) | every class | `TParamsEditProperty` |
///
/// and the component editors `TODBCUpdateSQLComponentEdit` and
/// `TODBCDatabaseComponentEdit`. Calling it again adds nothing new.
void Register();

}  // namespace zephrin
