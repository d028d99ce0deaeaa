// Zephrin: component-style access to ODBC data sources. Including this header
// gives an application the whole public interface.
//
// Start-up and shutdown: the session list `Sessions` and the default session
// `Session` ("SessionDefault") exist from the moment the library starts
// (before the static objects of any source that includes this header) until
// it shuts down, when every session is stopped, the default session last.
#pragma once

// Runtime layer.
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/BinaryPropertyFiler.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Currency.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/FormatSettings.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Hyperlink.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Object.h"
#include "zephrin/rtl/PackedSet.h"
#include "zephrin/rtl/Presenter.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/RecordingPresenter.h"
#include "zephrin/rtl/Screen.h"
#include "zephrin/rtl/ScriptedPresenter.h"
#include "zephrin/rtl/Set.h"
#include "zephrin/rtl/StdControls.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Stream.h"
#include "zephrin/rtl/Strings.h"
#include "zephrin/rtl/Sync.h"
#include "zephrin/rtl/TerminalPresenter.h"
#include "zephrin/rtl/Variant.h"

// Dataset framework.
#include "zephrin/db/Bcd.h"
#include "zephrin/db/BinaryFields.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/BooleanField.h"
#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DataSetTypes.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/DateTimeFields.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/FMTBcdField.h"
#include "zephrin/db/Field.h"
#include "zephrin/db/FieldClasses.h"
#include "zephrin/db/FieldDefs.h"
#include "zephrin/db/FieldType.h"
#include "zephrin/db/Fields.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"

// Engine: the errors, messages and codes applications see, and the cursor,
// column descriptor and statement record that datasets hand out. The rest of
// the engine (the driver manager's header, the routines on raw handles, the
// pending long values and the byte layouts) is the components' own.
#include "zephrin/engine/BcdConvert.h"
#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/ConnectionString.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/engine/SqlTypes.h"

// Components.
#include "zephrin/components/BinaryPropertyFiler.h"
#include "zephrin/components/BlobStream.h"
#include "zephrin/components/DataSet.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/LoginDialog.h"
#include "zephrin/components/MasterDataLink.h"
#include "zephrin/components/Monitor.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/ParamList.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/Types.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/components/UpdateSQL.h"

// Design time: registration, property and component editors.
#include "zephrin/design/About.h"
#include "zephrin/design/AboutProperty.h"
#include "zephrin/design/ComponentEditor.h"
#include "zephrin/design/ComponentEditors.h"
#include "zephrin/design/DatabaseEditor.h"
#include "zephrin/design/FormDesigner.h"
#include "zephrin/design/ListProperties.h"
#include "zephrin/design/ParamsEditor.h"
#include "zephrin/design/ParamsProperty.h"
#include "zephrin/design/PropertyEditor.h"
#include "zephrin/design/Register.h"
#include "zephrin/design/Registration.h"
#include "zephrin/design/UpdateEditor.h"
