// The library's design-time registration.
#include "zephrin/design/Register.h"

#include <string>
#include <typeinfo>

#include "zephrin/components/Database.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/Types.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/design/AboutProperty.h"
#include "zephrin/design/ComponentEditors.h"
#include "zephrin/design/ListProperties.h"
#include "zephrin/design/ParamsProperty.h"
#include "zephrin/design/Registration.h"

namespace zephrin {

// Enters the library's components, property editors and component editors into the design-time
// registry. Each call appends to a list there, and the lookups choose among the entries by value
// type, nearness of the component class and property name. Running it again leaves one copy of
// each entry, because the registry drops or skips repeats.
void Register() {
  const std::string Page = "Zephrin Data";
  // The order of this list is the order of the classes on the page, since new ones are appended.
  for (const TClassInfo* Class : {ClassOf<TODBCSession>(), ClassOf<TODBCDatabase>(), ClassOf<TODBCTable>(),
                                  ClassOf<TODBCQuery>(), ClassOf<TODBCUpdateSQL>(), ClassOf<TODBCStoredProc>()})
    RegisterComponents(Page, {Class});

  RegisterPropertyEditor(typeid(std::string), ClassOf<TODBCDatabase>(), "DataSourceName",
                         PropertyEditorClass<TDSNProperty>());
  // Registered on the dataset base, so tables and other descendants get this editor for TableName
  // too.
  RegisterPropertyEditor(typeid(std::string), ClassOf<TODBCDataSet>(), "TableName",
                         PropertyEditorClass<TTblListProperty>());
  RegisterPropertyEditor(typeid(std::string), ClassOf<TODBCStoredProc>(), "StoredProcName",
                         PropertyEditorClass<TProcListProperty>());
  // The null class makes this and the next entry apply to any component with a property of that
  // type and name.
  RegisterPropertyEditor(typeid(TODBCInfo), nullptr, "About", PropertyEditorClass<TAboutProperty>());
  RegisterPropertyEditor(typeid(TODBCParams), nullptr, "Params", PropertyEditorClass<TParamsEditProperty>());

  RegisterComponentEditor(ClassOf<TODBCUpdateSQL>(), ComponentEditorClass<TODBCUpdateSQLComponentEdit>());
  RegisterComponentEditor(ClassOf<TODBCDatabase>(), ComponentEditorClass<TODBCDatabaseComponentEdit>());
}

}  // namespace zephrin
