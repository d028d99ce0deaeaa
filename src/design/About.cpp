// The About box.
#include "zephrin/design/About.h"

#include <cstdlib>
#include <mutex>

#include "rtl/FormBuilding.h"
#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Hyperlink.h"

namespace zephrin {

using form_building::Make;
using form_building::MakeLabel;

namespace {

// Lays out the About box and resolves the address its Go Online button opens. The address is one
// setting for the whole process, guarded by a mutex: a stored value comes first, then the
// environment variable, then the built-in default. It is looked up at each click, so a change made
// while the box is open still counts. The constructor builds all controls, and the caller puts the
// component's class name in the heading before showing the box.
struct TAddressSetting {
  std::mutex Mutex;
  std::string Value;
};

TAddressSetting& AddressSetting() {
  // Built on the first call, so the setting can be used even while other static objects are still
  // being initialised.
  static TAddressSetting S;
  return S;
}

TTreeNode Node(const char* Text, std::vector<TTreeNode> Children = {}) { return {Text, std::move(Children)}; }

}  // namespace

std::string SupportPageAddress() {
  TAddressSetting& S = AddressSetting();
  {
    // The lock covers only the stored value. The returned copy is made before the lock is
    // released, so another thread cannot change it midway.
    std::lock_guard Lock(S.Mutex);
    if (!S.Value.empty()) return S.Value;
  }
  const char* FromEnvironment = std::getenv("ZEPHRIN_SUPPORT_URL");
  // A variable that is set but empty counts as not set.
  if (FromEnvironment != nullptr && *FromEnvironment != 0) return FromEnvironment;
  return DefaultSupportPageAddress;
}

void SetSupportPageAddress(const std::string& Value) {
  TAddressSetting& S = AddressSetting();
  std::lock_guard Lock(S.Mutex);
  // Storing an empty string removes the setting, and lookups fall back to the environment and the
  // default.
  S.Value = Value;
}

TAbout::TAbout(TComponent* AOwner) : TForm(AOwner) {
  SetName("About");
  SetCaption("About...");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(330);
  Font().Name = "Arial";

  // The panel takes the upper 290 of the 330 units of height. The buttons stand below it, from 298
  // to 323.
  FMainPanel = Make<TPanel>(this, this, "MainPanel", 0, 0, 420, 290);
  // The caption only holds the place until `SetComponentName` replaces it.
  FCompType = MakeLabel(this, FMainPanel, "CompType", 12, 12, "Component Type goes Here");
  FCompType->Font().Size = 14;
  FCompType->Font().Bold = true;
  FVersionBevel = Make<TBevel>(this, FMainPanel, "VersionBevel", 292, 8, 120, 22);
  FVersionBevel->SetShape(bsFrame);
  FVersionLabel = MakeLabel(this, FMainPanel, "VersionLabel", 300, 12, "Ver. 0.77 Build 28");

  FWndPanel = Make<TPanel>(this, FMainPanel, "WndPanel", 8, 40, 404, 180);
  FWndPanel->SetBevelInner(bvLowered);
  FWndPanel->SetBevelOuter(bvLowered);
  FObjDesc = Make<TTreeView>(this, FWndPanel, "ObjDesc", 2, 2, 130, 176);
  FObjDesc->Items() = {
      Node("Description"),
      Node("Events", {Node("OnLogin")}),
      Node("Methods", {Node("Close"), Node("Disconnect"), Node("Open")}),
      Node("Properties", {Node("Connected"), Node("DataSourceName"), Node("Session")}),
  };
  FRichEdit1 = Make<TRichEdit>(this, FWndPanel, "RichEdit1", 132, 2, 270, 176);
  FRichEdit1->SetReadOnly(true);
  FRichEdit1->Lines().SetText(
      "This page is not finished yet.\n"
      "The description of each component, its properties, methods and events "
      "will follow in a later version.\n"
      "Until then, please send your questions through the support page: press "
      "Go Online.");

  FTechSupport = MakeLabel(this, FMainPanel, "TechSupport", 12, 230, "Zephrin Technical Support");
  FTechSupport->Font().Size = 14;
  FTechSupport->Font().Bold = true;
  FNoticeLabel = MakeLabel(this, FMainPanel, "NoticeLabel", 12, 262,
                           "Zephrin data-access components for ODBC. Provided as is, without warranty.");
  FNoticeLabel->Font().Size = 7;
  FNoticeLabel->Font().Italic = true;

  FGetOnline = Make<TButton>(this, this, "GetOnline", 252, 298, 75, 25);
  FGetOnline->SetCaption("Go Online");
  FGetOnline->SetModalResult(mrNo);
  FGetOnline->SetOnClick([this](TObject* Sender) { GetOnlineClick(Sender); });
  FOKButton = Make<TBitBtn>(this, this, "OKButton", 337, 298, 75, 25);
  FOKButton->SetKind(bkOK);
  FOKButton->SetCaption("&Ok");
  FOKButton->SetOnClick([this](TObject* Sender) { OKButtonClick(Sender); });
  SetActiveControl(FOKButton);
}

void TAbout::SetComponentName(const std::string& Value) { FCompType->SetCaption(Value); }

void TAbout::GetOnlineClick(TObject*) {
  // Read once, so that the message names the very address that was tried, even if the setting
  // changes meanwhile.
  const std::string Address = SupportPageAddress();
  std::string Why;
  if (!OpenDocument(Address, &Why))
    MessageDlg("The support page could not be opened: " + Why + ".\nIt is at " + Address, mtInformation, {mbOK});
}

void TAbout::OKButtonClick(TObject*) {
  // A result already set is kept; only a click that would leave none ends the dialog as cancelled.
  if (ModalResult() == mrNone) SetModalResult(mrCancel);
}

}  // namespace zephrin
