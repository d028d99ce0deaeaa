// The dialog of a form: building the widgets, writing them from the model
// and handing the user's actions to the model.
#include "FormDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "QtText.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin::qt {

namespace {

// A combo box whose list is filled by the form just before it drops down.
class TDropDownCombo : public QComboBox {
 public:
  // MakeWidget passes a callback that runs the model's drop-down event through UserAction, so the
  // sync that follows it refills this list.
  TDropDownCombo(QWidget* Parent, std::function<void()> BeforePopup)
      : QComboBox(Parent), FBeforePopup(std::move(BeforePopup)) {}
  void showPopup() override {
    // The callback must finish before the base class opens the popup, or the old items would show.
    // An empty std::function is skipped because calling one throws.
    if (FBeforePopup) FBeforePopup();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> FBeforePopup;
};

// Whether the control or one of its parents asks for hints to be shown.
bool HintShown(const TControl& Control) {
  // The walk starts at the control itself, so a parent that shows hints also covers a child whose
  // own flag is off.
  for (const TControl* C = &Control; C != nullptr; C = C->Parent())
    if (C->ShowHint()) return true;
  return false;
}

// SP_CustomBase serves as the "no icon" answer, and MakeWidget tests for it before asking the
// style for an icon.
QStyle::StandardPixmap GlyphOf(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: return QStyle::SP_DialogOkButton;
    case bkCancel: return QStyle::SP_DialogCancelButton;
    case bkYes: return QStyle::SP_DialogYesButton;
    case bkNo: return QStyle::SP_DialogNoButton;
    case bkClose: return QStyle::SP_DialogCloseButton;
    case bkCustom: break;
  }
  return QStyle::SP_CustomBase;
}

// Each new item is created under `Into`, which then owns it, and the recursion hangs the node's
// children below that item. MakeWidget starts it at the invisible root, so the first level becomes
// the top-level items.
void FillTree(QTreeWidgetItem* Into, const std::vector<TTreeNode>& Nodes) {
  for (const TTreeNode& N : Nodes) {
    auto* Item = new QTreeWidgetItem(Into, QStringList{FromUtf8(N.Text)});
    FillTree(Item, N.Children);
  }
}

void FillItems(QComboBox* Combo, const TStrings& Items) {
  QStringList List;
  for (int I = 0; I < Items.Count(); ++I) List << FromUtf8(Items.Get(I));
  QStringList Shown;
  for (int I = 0; I < Combo->count(); ++I) Shown << Combo->itemText(I);
  // This runs on every sync, and clear() would drop the current index and the text being edited,
  // so an unchanged list is left alone.
  if (Shown == List) return;
  Combo->clear();
  Combo->addItems(List);
}

void FillItems(QListWidget* List, const TStrings& Items) {
  QStringList Wanted;
  for (int I = 0; I < Items.Count(); ++I) Wanted << FromUtf8(Items.Get(I));
  QStringList Shown;
  for (int I = 0; I < List->count(); ++I) Shown << List->item(I)->text();
  // Refilling only on a difference keeps the existing items, and with them the scroll position,
  // when the model's list has not changed.
  if (Shown == Wanted) return;
  List->clear();
  List->addItems(Wanted);
}

}  // namespace

TFormDialog::TFormDialog(TForm& Form, QWidget* Parent) : QDialog(Parent), FForm(Form) {
  setObjectName(FromUtf8(Form.Name()));
  setModal(true);
  // The form model measures text with a fixed character cell; the dialog
  // scales every position and size by how much larger its own font is.
  const QFontMetrics Metrics(font());
  const QString Sample = QStringLiteral("The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX 0123456789");
  // The average advance of the sample's characters is divided by the model's character width. An
  // average 1.5 times as wide gives 1.5, so a control at Left 40 lands at 60. The clamp means a
  // narrower font does not shrink the form and a very wide one stops at 3.
  FScaleX = std::clamp(Metrics.horizontalAdvance(Sample) / static_cast<double>(Sample.size() * DefaultCharWidth),
                       1.0, 3.0);
  // Height has its own factor, so a form may be stretched differently across and down.
  FScaleY = std::clamp(Metrics.height() / static_cast<double>(DefaultLineHeight), 1.0, 3.0);

  // Everything below depends on this call: it fills FWidgets, FControlOf and FLabels.
  Build(Form, this);
  // Buddies wait until the whole tree exists, because a label may be built before the control it
  // points to.
  for (TLabel* L : FLabels)
    if (L->FocusControl() != nullptr)
      if (auto* Label = qobject_cast<QLabel*>(WidgetOf(L))) Label->setBuddy(WidgetOf(L->FocusControl()));
  SetTabOrder();
  SyncFromModel();

  // The form's client size is scaled with the same factors as its controls, so the layout keeps
  // its proportions.
  const QSize Size(static_cast<int>(std::lround(Form.ClientWidth() * FScaleX)),
                   static_cast<int>(std::lround(Form.ClientHeight() * FScaleY)));
  if (Form.BorderStyle() == bsSizeable || Form.BorderStyle() == bsSizeToolWin)
    resize(Size);
  else
    setFixedSize(Size);

  // The control the program focused takes the focus when the window opens;
  // it is already the form's active control, so no exit event fires.
  if (QWidget* W = WidgetOf(Form.ActiveControl())) W->setFocus(Qt::OtherFocusReason);
  // Connected last, so that the focus set just above does not come back as a user action.
  connect(qApp, &QApplication::focusChanged, this, &TFormDialog::FocusChanged);
}

// The widgets go after this part of the dialog: their last signals (focus
// moving, tabs and items removed) must not reach it any more.
TFormDialog::~TFormDialog() {
  // FClosing stops UserAction and FocusChanged, while FSyncing stops the handlers that write typed
  // text straight to a control. Both are needed to keep late signals away from the model.
  FClosing = true;
  FSyncing = true;
  // The application object outlives the dialog, so its focusChanged connection is cut here rather
  // than left until the base class is destroyed.
  disconnect(qApp, nullptr, this, nullptr);
  for (const auto& Entry : FWidgets)
    if (!Entry.second.isNull()) Entry.second->disconnect(this);
  // Inner widgets that were not registered, such as the line edit of an editable combo box, have
  // connections to the dialog too.
  for (QObject* Inner : findChildren<QObject*>()) Inner->disconnect(this);
}

// This is a linear search over the build list; the opposite direction uses the hash map. A widget
// that is already destroyed gives null through its QPointer.
QWidget* TFormDialog::WidgetOf(const TControl* Control) const {
  if (Control == nullptr) return nullptr;
  for (const auto& [C, W] : FWidgets)
    if (C == Control) return W.data();
  return nullptr;
}

// The climb goes from the widget towards the dialog and stops before it. Focus in the line edit of
// a combo box, for example, finds nothing for the line edit itself and then the combo's control
// one step up. The dialog itself gives null.
TControl* TFormDialog::ControlOf(const QWidget* Widget) const {
  for (const QWidget* W = Widget; W != nullptr && W != this; W = W->parentWidget()) {
    auto It = FControlOf.find(W);
    if (It != FControlOf.end()) return It->second;
  }
  return nullptr;
}

// --- Building ------------------------------------------------------------------------

void TFormDialog::Build(TWinControl& Parent, QWidget* Into) {
  // A parent is registered before its children, so FWidgets lists parents first. Place relies on
  // this order when it reads the size of a parent widget.
  for (int I = 0; I < Parent.ControlCount(); ++I) {
    TControl* C = Parent.Controls(I);
    if (dynamic_cast<TTabSheet*>(C) != nullptr) continue;  // made by its page control
    QWidget* W = MakeWidget(*C, Into);
    Register(*C, W);
    Connect(*C, W);
    if (auto* Pages = dynamic_cast<TPageControl*>(C)) {
      auto* Tabs = static_cast<QTabWidget*>(W);
      for (int P = 0; P < Pages->PageCount(); ++P) {
        TTabSheet* Sheet = Pages->Pages(P);
        // The page is made without a parent because addTab takes it over. It gets its object name
        // here, and Register keeps a name that is already set.
        auto* Page = new QWidget;
        Page->setObjectName(FromUtf8(Sheet->Name()));
        Register(*Sheet, Page);
        Tabs->addTab(Page, FromUtf8(Sheet->Caption()));
        // The sheet's controls become children of the page, so their positions count from the
        // page's corner.
        Build(*Sheet, Page);
      }
    } else if (auto* Inner = dynamic_cast<TWinControl*>(C); Inner != nullptr && Inner->ControlCount() > 0) {
      // Containers such as panels and group boxes recurse here with their own widget as the
      // parent.
      Build(*Inner, W);
    }
  }
}

// The first matching type wins, so the general TWinControl test stands after the specific ones and
// takes only what they left. Connect and SyncControl cast the widget statically by the same
// control types, so a change of widget class here must be repeated there.
QWidget* TFormDialog::MakeWidget(TControl& Control, QWidget* Parent) {
  TControl* C = &Control;
  if (dynamic_cast<TPageControl*>(C) != nullptr) return new QTabWidget(Parent);
  if (auto* Bar = dynamic_cast<TStatusBar*>(C)) {
    auto* W = new QStatusBar(Parent);
    W->setSizeGripEnabled(false);
    // Each panel gets a label with stretch 1, so the panels share the width equally. The number of
    // labels is settled here, and SyncControl later fills them by index.
    for (std::size_t I = 0; I < Bar->Panels().size(); ++I) W->addWidget(new QLabel(W), 1);
    return W;
  }
  if (auto* Tree = dynamic_cast<TTreeView*>(C)) {
    auto* W = new QTreeWidget(Parent);
    W->setHeaderHidden(true);
    // The tree's items are written once, when the widget is made; SyncControl has no branch for
    // them.
    FillTree(W->invisibleRootItem(), Tree->Items());
    W->expandAll();
    return W;
  }
  if (dynamic_cast<TMemo*>(C) != nullptr) return new QPlainTextEdit(Parent);
  if (auto* List = dynamic_cast<TListBox*>(C)) {
    auto* W = new QListWidget(Parent);
    W->setSelectionMode(List->MultiSelect() ? QAbstractItemView::MultiSelection
                                            : QAbstractItemView::SingleSelection);
    // Clicks are the model's (`ClickItem`); the widget only shows them.
    W->viewport()->installEventFilter(this);
    return W;
  }
  if (auto* Combo = dynamic_cast<TComboBox*>(C)) {
    // The popup request goes through UserAction so that errors in the form's event are reported
    // and the new items reach the widget before the list opens.
    auto* W = new TDropDownCombo(Parent, [this, Combo] {
      UserAction([Combo] { Combo->DropDown(); });
    });
    // Only an editable combo box has a line edit, and Connect uses that to decide whether typed
    // text must be followed.
    W->setEditable(Combo->Style() != csDropDownList);
    // Without this, pressing Enter in the edit field would add the typed text to the widget's
    // list, where the model does not have it.
    W->setInsertPolicy(QComboBox::NoInsert);
    return W;
  }
  if (dynamic_cast<TCheckBox*>(C) != nullptr) return new QCheckBox(Parent);
  if (dynamic_cast<TGroupBox*>(C) != nullptr) return new QGroupBox(Parent);
  if (dynamic_cast<TSpeedButton*>(C) != nullptr) {
    auto* W = new QToolButton(Parent);
    W->setAutoRaise(true);
    return W;
  }
  if (auto* Button = dynamic_cast<TButton*>(C)) {
    auto* W = new QPushButton(Parent);
    // Enter clicks the form's default button wherever the focus is.
    W->setAutoDefault(false);
    if (auto* Bit = dynamic_cast<TBitBtn*>(Button); Bit != nullptr && GlyphOf(Bit->Kind()) != QStyle::SP_CustomBase)
      W->setIcon(style()->standardIcon(GlyphOf(Bit->Kind())));
    return W;
  }
  if (auto* Edit = dynamic_cast<TEdit*>(C)) {
    auto* W = new QLineEdit(Parent);
    // The password character only switches masking on; the mask drawn is the one of the Qt style.
    if (Edit->PasswordChar() != 0) W->setEchoMode(QLineEdit::Password);
    return W;
  }
  if (auto* Panel = dynamic_cast<TPanel*>(C)) {
    auto* W = new QFrame(Parent);
    if (Panel->BevelOuter() != bvNone) {
      W->setFrameShape(QFrame::Panel);
      W->setFrameShadow(Panel->BevelOuter() == bvLowered ? QFrame::Sunken : QFrame::Raised);
    }
    if (!Panel->Caption().empty()) {
      // The label exists only if the panel has a caption when it is built. Its object name is how
      // SyncControl finds it among the panel's other children.
      auto* Caption = new QLabel(W);
      Caption->setObjectName(QStringLiteral("caption"));
      Caption->setAlignment(Qt::AlignCenter);
    }
    return W;
  }
  if (dynamic_cast<TWinControl*>(C) != nullptr) return new QWidget(Parent);
  if (auto* Label = dynamic_cast<TLabel*>(C)) {
    // Remembered so that the constructor can set the buddies once all widgets exist.
    FLabels.push_back(Label);
    return new QLabel(Parent);
  }
  if (auto* Bevel = dynamic_cast<TBevel*>(C)) {
    auto* W = new QFrame(Parent);
    switch (Bevel->Shape()) {
      case bsTopLine:
      case bsBottomLine: W->setFrameShape(QFrame::HLine); break;
      case bsLeftLine:
      case bsRightLine: W->setFrameShape(QFrame::VLine); break;
      case bsSpacer: W->setFrameShape(QFrame::NoFrame); break;
      case bsBox:
      case bsFrame: W->setFrameShape(QFrame::Box); break;
    }
    W->setFrameShadow(QFrame::Sunken);
    return W;
  }
  if (auto* Image = dynamic_cast<TImage*>(C)) {
    auto* W = new QLabel(Parent);
    W->setAlignment(Qt::AlignCenter);
    // The picture's name is looked up in the icon theme, with "key" translated to the theme's own
    // name. If the theme has no such icon, the label stays empty.
    const QIcon Icon = Image->Picture() == "key" ? QIcon::fromTheme(QStringLiteral("dialog-password"))
                                                 : QIcon::fromTheme(FromUtf8(Image->Picture()));
    if (!Icon.isNull()) W->setPixmap(Icon.pixmap(48, 48));
    return W;
  }
  // A control of no known type still gets a plain widget, so it is registered and placed like the
  // others.
  return new QWidget(Parent);
}

void TFormDialog::Register(TControl& Control, QWidget* Widget) {
  if (Widget->objectName().isEmpty()) Widget->setObjectName(FromUtf8(Control.Name()));
  // The list holds raw control pointers that every sync dereferences, so the controls must live as
  // long as the dialog. The widgets are held by QPointer and may go earlier.
  FWidgets.emplace_back(&Control, Widget);
  FControlOf[Widget] = &Control;
}

// Writing a widget during a sync can raise the same signals as the user does, so the handlers
// check FSyncing to keep the model's own values from returning as input. Typed text and keyboard
// selections are written straight to the control; tab changes, combo choices, check marks and
// clicks go through UserAction, which syncs every widget and may close the dialog.
void TFormDialog::Connect(TControl& Control, QWidget* Widget) {
  TControl* C = &Control;
  if (auto* Pages = dynamic_cast<TPageControl*>(C)) {
    connect(static_cast<QTabWidget*>(Widget), &QTabWidget::currentChanged, this, [this, Pages](int Index) {
      // Qt reports index -1 when no tab is current, and the upper bound keeps the index within the
      // model's pages.
      if (FSyncing || Index < 0 || Index >= Pages->PageCount()) return;
      UserAction([Pages, Index] { Pages->SetActivePage(Pages->Pages(Index)); });
    });
  } else if (auto* Memo = dynamic_cast<TMemo*>(C)) {
    auto* W = static_cast<QPlainTextEdit*>(Widget);
    connect(W, &QPlainTextEdit::textChanged, this, [this, Memo, W] {
      // textChanged also fires when SyncControl calls setPlainText, so the flag is essential here.
      if (!FSyncing) Memo->Lines().SetText(ToUtf8(W->toPlainText()));
    });
  } else if (auto* List = dynamic_cast<TListBox*>(C)) {
    auto* W = static_cast<QListWidget*>(Widget);
    // Selections made with the keyboard are taken as they are: they are no
    // clicks, so no click event fires.
    connect(W, &QListWidget::itemSelectionChanged, this, [this, List, W] {
      if (FSyncing) return;
      int Selected = -1;
      for (int I = 0; I < W->count() && I < List->Items().Count(); ++I) {
        if (W->item(I)->isSelected()) Selected = I;
        // With multiple selection every row is copied as it is. With single selection only the
        // unselected rows are cleared in the loop and the selected one is set afterwards: moving
        // from row 0 to row 2 of three clears 0 and 1, then selects 2.
        if (List->MultiSelect() || !W->item(I)->isSelected()) List->SetSelected(I, W->item(I)->isSelected());
      }
      if (!List->MultiSelect() && Selected >= 0) List->SetSelected(Selected, true);
      // A current row of -1, meaning none, passes this test too and is handed on as the item
      // index.
      if (W->currentRow() < List->Items().Count()) List->SetItemIndex(W->currentRow());
    });
  } else if (auto* Combo = dynamic_cast<TComboBox*>(C)) {
    auto* W = static_cast<QComboBox*>(Widget);
    // activated fires only for a choice by the user, not for setCurrentIndex.
    connect(W, &QComboBox::activated, this, [this, Combo](int Index) {
      if (!FSyncing) UserAction([Combo, Index] { Combo->Select(Index); });
    });
    if (QLineEdit* Line = W->lineEdit())
      connect(Line, &QLineEdit::textEdited, this, [this, Combo](const QString& Text) {
        if (!FSyncing) Combo->SetText(ToUtf8(Text));
      });
  } else if (auto* Check = dynamic_cast<TCheckBox*>(C)) {
    connect(static_cast<QCheckBox*>(Widget), &QCheckBox::clicked, this, [this, Check] {
      // The widget has already changed its own mark when clicked arrives. The sync after Toggle
      // writes the model's state back, so the control has the last word.
      if (!FSyncing) UserAction([Check] { Check->Toggle(); });
    });
  } else if (auto* Button = dynamic_cast<TButton*>(C)) {
    connect(static_cast<QAbstractButton*>(Widget), &QAbstractButton::clicked, this, [this, Button] {
      if (!FSyncing) UserAction([Button] { Button->Click(); });
    });
  } else if (auto* Edit = dynamic_cast<TEdit*>(C)) {
    connect(static_cast<QLineEdit*>(Widget), &QLineEdit::textEdited, this, [this, Edit](const QString& Text) {
      if (!FSyncing) Edit->SetText(ToUtf8(Text));
    });
  }
}

// Tab moves through the form's focusable controls in their tab order; the
// others take the focus only when clicked.
void TFormDialog::SetTabOrder() {
  const std::vector<TWinControl*> Order = FForm.TabList();
  for (const auto& [C, W] : FWidgets) {
    auto* Win = dynamic_cast<TWinControl*>(C);
    // Widgets that take no focus at all are passed over; otherwise the next line would make labels
    // and frames focusable by clicking.
    if (Win == nullptr || W.isNull() || W->focusPolicy() == Qt::NoFocus) continue;
    if (std::find(Order.begin(), Order.end(), Win) == Order.end()) W->setFocusPolicy(Qt::ClickFocus);
  }
  QWidget* Previous = nullptr;
  for (TWinControl* Win : Order) {
    QWidget* W = WidgetOf(Win);
    if (W == nullptr) continue;
    // The order is chained in pairs: for A, B, C the calls are (A, B) and (B, C). A control
    // without a widget is skipped while Previous stays, so the chain does not break.
    if (Previous != nullptr) QWidget::setTabOrder(Previous, W);
    Previous = W;
  }
}

// --- Model to widgets --------------------------------------------------------------------

void TFormDialog::SyncFromModel() {
  // While the flag is set, signals raised by the writes below are ignored by the handlers.
  FSyncing = true;
  setWindowTitle(FromUtf8(FForm.Caption()));
  // Build order matters: a parent gets its new size before its children are placed inside it.
  for (const auto& [C, W] : FWidgets)
    if (!W.isNull()) SyncControl(*C, W.data());
  FSyncing = false;
}

void TFormDialog::Place(TControl& Control, QWidget* Widget) {
  if (dynamic_cast<TTabSheet*>(&Control) != nullptr) return;  // laid out by the tab widget
  // Each value is rounded on its own, with halves going away from zero: Left 10 at a scale of 1.25
  // is 12.5 and becomes 13.
  int Left = static_cast<int>(std::lround(Control.Left() * FScaleX));
  int Top = static_cast<int>(std::lround(Control.Top() * FScaleY));
  int Width = static_cast<int>(std::lround(Control.Width() * FScaleX));
  int Height = static_cast<int>(std::lround(Control.Height() * FScaleY));
  const QWidget* Parent = Widget->parentWidget();
  // For direct children of the dialog the size is computed from the form, because the constructor
  // syncs before it gives the dialog its size. Deeper parents have already been placed, so their
  // real width counts.
  const int ParentWidth = Parent == this ? static_cast<int>(std::lround(FForm.ClientWidth() * FScaleX))
                                         : (Parent != nullptr ? Parent->width() : Width);
  const int ParentHeight = Parent == this ? static_cast<int>(std::lround(FForm.ClientHeight() * FScaleY))
                                          : (Parent != nullptr ? Parent->height() : Height);
  if (dynamic_cast<TStatusBar*>(&Control) != nullptr && Control.Width() == 0) {
    // A status bar without a width of its own spans the bottom of its parent.
    Left = 0;
    Width = ParentWidth;
    // With a parent 300 high and a bar 20 high, the bar starts at 280.
    Top = ParentHeight - Height;
  }
  if (auto* Label = dynamic_cast<TLabel*>(&Control)) {
    // A label's caption fits the dialog's font (wider than the model's
    // metric, and larger where the label's font is), within its parent.
    const int Needed = Widget->fontMetrics().horizontalAdvance(FromUtf8(StripAccelChar(Label->Caption()))) + 2;
    // The width only grows, and only up to the parent's edge. A label 50 wide at Left 10 that
    // needs 72 in a parent 70 wide gets min(72, 60) = 60.
    Width = std::max(Width, std::min(Needed, ParentWidth - Left));
    Height = std::max(Height, std::min(Widget->fontMetrics().height() + 2, ParentHeight - Top));
  } else if (dynamic_cast<TCheckBox*>(&Control) != nullptr) {
    // So does a check box's caption.
    Width = std::max(Width, std::min(Widget->sizeHint().width(), ParentWidth - Left));
  }
  // A negative width or height becomes zero.
  Widget->setGeometry(Left, Top, std::max(Width, 0), std::max(Height, 0));
}

// The steps have an order: the font comes before Place, which measures captions with it, and the
// properties common to all controls come before those of the particular type.
void TFormDialog::SyncControl(TControl& Control, QWidget* Widget) {
  TControl* C = &Control;
  const TFont& Font = Control.Font();
  if (Font.Bold || Font.Italic || !Font.Name.empty() || Font.Size != TFont().Size) {
    // Sizes are relative: the model's default size is the dialog's.
    QFont F = font();
    // A model font 1.5 times the default size becomes 15 points in a 10-point dialog. Qt gives a
    // negative point size for a font set in pixels, and such a font is not scaled.
    if (Font.Size > 0 && Font.Size != TFont().Size && F.pointSizeF() > 0)
      F.setPointSizeF(F.pointSizeF() * Font.Size / TFont().Size);
    if (!Font.Name.empty()) F.setFamily(FromUtf8(Font.Name));
    F.setBold(Font.Bold);
    F.setItalic(Font.Italic);
    Widget->setFont(F);
  }
  Place(Control, Widget);
  Widget->setEnabled(Control.Enabled());
  if (auto* Sheet = dynamic_cast<TTabSheet*>(C)) {
    // A page shows when its tab is chosen; a hidden page has no tab.
    if (auto* Tabs = qobject_cast<QTabWidget*>(WidgetOf(Sheet->PageControl())))
      Tabs->setTabVisible(Tabs->indexOf(Widget), Control.Visible());
  } else {
    Widget->setVisible(Control.Visible());
  }
  Widget->setToolTip(HintShown(Control) ? FromUtf8(Control.Hint()) : QString());
  const QString Caption = FromUtf8(Control.Caption());

  if (auto* Pages = dynamic_cast<TPageControl*>(C)) {
    auto* W = static_cast<QTabWidget*>(Widget);
    for (int P = 0; P < Pages->PageCount() && P < W->count(); ++P)
      W->setTabText(P, FromUtf8(Pages->Pages(P)->Caption()));
    // This raises currentChanged, which the FSyncing check stops. If there is no active page, the
    // tab widget keeps the tab it shows.
    if (QWidget* Active = WidgetOf(Pages->ActivePage())) W->setCurrentWidget(Active);
  } else if (auto* Bar = dynamic_cast<TStatusBar*>(C)) {
    const QList<QLabel*> Labels = Widget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (std::size_t I = 0; I < Bar->Panels().size() && I < static_cast<std::size_t>(Labels.size()); ++I)
      Labels[static_cast<qsizetype>(I)]->setText(FromUtf8(Bar->Panels()[I]));
  } else if (auto* Memo = dynamic_cast<TMemo*>(C)) {
    auto* W = static_cast<QPlainTextEdit*>(Widget);
    QStringList Lines;
    for (int I = 0; I < Memo->Lines().Count(); ++I) Lines << FromUtf8(Memo->Lines().Get(I));
    const QString Text = Lines.join(QLatin1Char('\n'));
    // setPlainText would reset the cursor and the undo history, so equal text is not written
    // again.
    if (W->toPlainText() != Text) W->setPlainText(Text);
    W->setReadOnly(Memo->ReadOnly());
  } else if (auto* List = dynamic_cast<TListBox*>(C)) {
    auto* W = static_cast<QListWidget*>(Widget);
    // The rows must be in place before the selection and the current row can be applied to them.
    FillItems(W, List->Items());
    for (int I = 0; I < W->count(); ++I) W->item(I)->setSelected(List->Selected(I));
    // NoUpdate moves the current row without disturbing the selection that was just written.
    if (List->ItemIndex() >= 0) W->setCurrentRow(List->ItemIndex(), QItemSelectionModel::NoUpdate);
  } else if (auto* Combo = dynamic_cast<TComboBox*>(C)) {
    auto* W = static_cast<QComboBox*>(Widget);
    FillItems(W, Combo->Items());
    // On an editable combo box this also replaces the edit text with the item's, so the model's
    // text is compared and written after it.
    W->setCurrentIndex(Combo->ItemIndex());
    if (W->isEditable() && W->currentText() != FromUtf8(Combo->Text())) W->setEditText(FromUtf8(Combo->Text()));
  } else if (auto* Check = dynamic_cast<TCheckBox*>(C)) {
    auto* W = static_cast<QCheckBox*>(Widget);
    W->setText(Caption);
    W->setChecked(Check->Checked());
    Place(Control, Widget);  // again, now that its caption is known
  } else if (dynamic_cast<TGroupBox*>(C) != nullptr) {
    static_cast<QGroupBox*>(Widget)->setTitle(Caption);
  } else if (auto* Button = dynamic_cast<TButton*>(C)) {
    auto* W = static_cast<QAbstractButton*>(Widget);
    W->setText(Caption);
    // Only push buttons can be a dialog's default button; a tool button gives null here.
    if (auto* Push = qobject_cast<QPushButton*>(W)) Push->setDefault(Button->Default());
  } else if (auto* Edit = dynamic_cast<TEdit*>(C)) {
    auto* W = static_cast<QLineEdit*>(Widget);
    // Zero or less means no limit of its own, and 32767 is QLineEdit's usual maximum. The limit is
    // set before the text because it also cuts the text.
    W->setMaxLength(Edit->MaxLength() > 0 ? Edit->MaxLength() : 32767);
    // Writing only on a difference keeps the cursor where the user is typing.
    if (W->text() != FromUtf8(Edit->Text())) W->setText(FromUtf8(Edit->Text()));
  } else if (dynamic_cast<TPanel*>(C) != nullptr) {
    if (auto* Label = Widget->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly)) {
      Label->setText(FromUtf8(StripAccelChar(Control.Caption())));
      Label->setGeometry(0, 0, Widget->width(), Widget->height());
      // The caption stays beneath the panel's own controls, so it does not cover them.
      Label->lower();
    }
  } else if (auto* Label = dynamic_cast<TLabel*>(C)) {
    auto* W = static_cast<QLabel*>(Widget);
    // A label shows its accelerator when it has a control to focus.
    W->setText(Label->FocusControl() != nullptr ? Caption : FromUtf8(StripAccelChar(Control.Caption())));
  }
}

// --- Widgets to model --------------------------------------------------------------------

void TFormDialog::UserAction(const std::function<void()>& Action) {
  // Once closing has begun, late signals must not run any more events of the form.
  if (FClosing) return;
  // An event of the form that fails is reported like any other error of the
  // application; no exception may pass through Qt's event loop.
  try {
    Action();
  } catch (...) {
    ReportException(&FForm);
  }
  // This also runs after a failed action, so whatever the event changed before the error still
  // shows.
  SyncFromModel();
  if (FForm.ModalResult() != mrNone) {
    // Set before done(), because closing the window moves the focus and FocusChanged must ignore
    // that.
    FClosing = true;
    done(FForm.ModalResult());
  }
}

void TFormDialog::FocusChanged(QWidget*, QWidget* Now) {
  // A null widget means the focus left the application, and another window may be a message box
  // above this one. Neither counts as moving between the form's controls.
  if (FSyncing || FClosing || Now == nullptr || Now->window() != this) return;
  auto* Win = dynamic_cast<TWinControl*>(ControlOf(Now));
  // If the model already has this control active there is nothing to tell it, which also avoids a
  // needless sync.
  if (Win == nullptr || Win == FForm.ActiveControl()) return;
  UserAction([this, Win] { FForm.FocusControl(Win); });
}

void TFormDialog::ListPressed(TControl& Control, QWidget* Widget, int Row) {
  auto* List = dynamic_cast<TListBox*>(&Control);
  // A press below the last item gives row -1 and ends here.
  if (List == nullptr || Row < 0 || Row >= List->Items().Count()) return;
  // The focus moves first, so the model hears of the focus change before the click on the row.
  Widget->setFocus(Qt::MouseFocusReason);
  UserAction([List, Row] { List->ClickItem(Row); });
}

bool TFormDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
    auto* Viewport = qobject_cast<QWidget*>(Watched);
    // The filter sits on the list's viewport, which receives the mouse events, so the list is its
    // parent.
    auto* List = Viewport != nullptr ? qobject_cast<QListWidget*>(Viewport->parentWidget()) : nullptr;
    auto* Mouse = static_cast<QMouseEvent*>(Event);
    if (List != nullptr && Mouse->button() == Qt::LeftButton) {
      if (TControl* C = ControlOf(List)) {
        // A double click arrives as a press followed by a double-click event. Only the press is
        // handed on, so double-clicking row 3 makes one click on row 3.
        if (Event->type() == QEvent::MouseButtonPress) ListPressed(*C, List, List->indexAt(Mouse->position().toPoint()).row());
        // Swallowing the event keeps the widget from changing its selection itself; the sync after
        // the click shows the model's.
        return true;
      }
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TFormDialog::keyPressEvent(QKeyEvent* Event) {
  // Escape is handled only when no modifier is held; other keys, such as Enter for the default
  // button, go to QDialog.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    // Escape clicks the form's cancel button; a form without one is closed.
    if (TButton* Cancel = FForm.CancelButton()) {
      UserAction([Cancel] { Cancel->Click(); });
      return;
    }
    reject();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TFormDialog::reject() {
  // If the dialog is already closing, the model's result is settled and the base class finishes
  // without touching it.
  if (FClosing) {
    QDialog::reject();
    return;
  }
  FClosing = true;
  // A result the form has already set is kept; mrCancel only fills in for mrNone.
  if (FForm.ModalResult() == mrNone) FForm.SetModalResult(mrCancel);
  done(FForm.ModalResult());
}

}  // namespace zephrin::qt
