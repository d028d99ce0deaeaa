// The About box of the library's components, and the address of the support
// page that it opens.
#pragma once

#include <string>

#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin {

/// The support page opened when no other address is set.
inline constexpr const char* DefaultSupportPageAddress = "https://zephrin.example.org/support";

/// The address of the support page: the one given to
/// `SetSupportPageAddress`, else the environment variable
/// `ZEPHRIN_SUPPORT_URL` when it is set and not empty, else
/// `DefaultSupportPageAddress`.
std::string SupportPageAddress();
/// Sets the address of the support page (empty: back to the environment
/// variable or the default). Safe to call from any thread.
void SetSupportPageAddress(const std::string& Value);

/// The About box: names the class of the component it was opened for, shows
/// the library's version label, a tree of a component's description
/// headings, a note, and a button that opens the support page.
///
/// Controls: `MainPanel` holding `CompType` (large bold, "Component Type
/// goes Here" until `SetComponentName`), `VersionLabel` ("Ver. 0.77 Build
/// 28") framed by `VersionBevel`, `WndPanel` (lowered double bevel) holding
/// the tree `ObjDesc` and the note `RichEdit1`, `TechSupport` ("Zephrin
/// Technical Support") and `NoticeLabel` (small italic); the buttons
/// `GetOnline` "Go Online" (modal result No) and `OKButton` "&Ok" (OK).
class TAbout : public TForm {
 public:
  explicit TAbout(TComponent* AOwner);

  /// `CompType` shows `Value` (the class name of a component).
  void SetComponentName(const std::string& Value);
  /// Opens the support page (`SupportPageAddress`) with the desktop's
  /// handler. Where that cannot be done (no desktop, no opener, the opener
  /// fails) an information message says why and where the page is.
  void GetOnlineClick(TObject* Sender);
  /// Closes the form.
  void OKButtonClick(TObject* Sender);

  TPanel* MainPanel() const { return FMainPanel; }
  TLabel* CompType() const { return FCompType; }
  TLabel* VersionLabel() const { return FVersionLabel; }
  TBevel* VersionBevel() const { return FVersionBevel; }
  TPanel* WndPanel() const { return FWndPanel; }
  TTreeView* ObjDesc() const { return FObjDesc; }
  TRichEdit* RichEdit1() const { return FRichEdit1; }
  TLabel* TechSupport() const { return FTechSupport; }
  TLabel* NoticeLabel() const { return FNoticeLabel; }
  TButton* GetOnline() const { return FGetOnline; }
  TBitBtn* OKButton() const { return FOKButton; }

 private:
  TPanel* FMainPanel;
  TLabel* FCompType;
  TLabel* FVersionLabel;
  TBevel* FVersionBevel;
  TPanel* FWndPanel;
  TTreeView* FObjDesc;
  TRichEdit* FRichEdit1;
  TLabel* FTechSupport;
  TLabel* FNoticeLabel;
  TButton* FGetOnline;
  TBitBtn* FOKButton;
};

}  // namespace zephrin
