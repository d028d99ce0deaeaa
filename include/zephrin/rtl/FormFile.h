// Form files: a set of components with their published properties as text.
//
//   object Database1: TODBCDatabase
//     DataSourceName = 'ZephrinDemo'
//     LoginPrompt = False
//     Params = (
//       'USER NAME=demo')
//   end
//   object Table1: TODBCTable
//     Database = Database1
//     TableName = 'CUSTOMER'
//     Active = True
//     object Table1ID: TIntegerField
//       FieldName = 'ID'
//     end
//   end
//
// Values: integers, floats (with a point), strings in single quotes ('' is a
// quote; a byte outside the printable ASCII range is written #nnn next to
// the quoted runs), identifiers (True/False, enumeration names, the name of
// a referenced component), sets `[a, b]`, string lists `( 'line' 'line' )`,
// binary blocks `{hex}` over several lines, collections `< item ... end >`.
// Only stored properties that differ from their default are written.
#pragma once

#include <string>

#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

/// A form file the reader refuses: the line, the property ("Table1.Database",
/// empty where none is concerned) and why. The message is
/// "Line <n>: <property>: <reason>".
class EFormError : public EReadError {
 public:
  EFormError(int Line, std::string Property, std::string Reason);
  int Line() const { return FLine; }
  const std::string& Property() const { return FProperty; }
  const std::string& Reason() const { return FReason; }

 private:
  int FLine;
  std::string FProperty;
  std::string FReason;
};

/// Writes every component that `Owner` owns (persistent fields nested under
/// their dataset), in the owner's order. A database's password is not
/// written: its "PASSWORD=" line is left empty unless the application set
/// `TODBCDatabase::SetStorePassword(true)`. A component of a class that is not
/// registered raises `EWriteError`; so does a property whose writer fails.
void WriteComponents(TStream& Stream, TComponent& Owner);

/// Reads the components of a form file into `Owner`. Each component is
/// created through the class registry, with `csLoading` and `csReading` set
/// while its properties are read (`csReading` is cleared after them);
/// references to components are resolved by name among `Owner`'s components
/// once the whole file is read; then `Loaded` is called on each in order of
/// creation. On any error (`EFormError` for the file's content; whatever
/// `Loaded` raises) every component this read created is destroyed again and
/// the error propagates.
void ReadComponents(TStream& Stream, TComponent& Owner);

void WriteComponentsFile(const std::string& FileName, TComponent& Owner);
void ReadComponentsFile(const std::string& FileName, TComponent& Owner);
/// The form-file text of `Owner`'s components, and reading one from a text.
std::string ComponentsToText(TComponent& Owner);
void ComponentsFromText(const std::string& Text, TComponent& Owner);

}  // namespace zephrin
