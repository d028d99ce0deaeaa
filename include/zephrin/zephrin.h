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
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Presenter.h"
#include "zephrin/rtl/Screen.h"
#include "zephrin/rtl/ScriptedPresenter.h"
#include "zephrin/rtl/Strings.h"
#include "zephrin/rtl/TerminalPresenter.h"
#include "zephrin/rtl/Variant.h"

// Dataset framework.
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"

// Engine.
#include "zephrin/engine/BcdConvert.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/SqlTypes.h"

// Components.
#include "zephrin/components/BlobStream.h"
#include "zephrin/components/DataSet.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/LoginDialog.h"
#include "zephrin/components/MasterDataLink.h"
#include "zephrin/components/Monitor.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/ParamList.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/Types.h"
