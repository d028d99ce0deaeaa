// The dialog that shows one form of the form model: a widget per control,
// kept in step with the model in both directions.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zephrin {
class TControl;
class TForm;
class TLabel;
class TWinControl;
}  // namespace zephrin

namespace zephrin::qt {

/// A modal dialog built from `Form`. The model stays the truth: every user
/// action is handed to the control it concerns, then every widget is written
/// again from its control, so that whatever the form's events changed shows.
/// The dialog closes once the form's modal result is set.
class TFormDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDialog(TForm& Form, QWidget* Parent = nullptr);
  ~TFormDialog() override;

  /// The widget showing `Control`, or null.
  QWidget* WidgetOf(const TControl* Control) const;
  /// The control a widget (or one of its inner widgets) shows, or null.
  TControl* ControlOf(const QWidget* Widget) const;
  /// Pixels of the dialog per pixel of the form model, across and down.
  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }

  /// Closing without a button (the window's close button): `mrCancel`.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Build(TWinControl& Parent, QWidget* Into);
  QWidget* MakeWidget(TControl& Control, QWidget* Parent);
  void Connect(TControl& Control, QWidget* Widget);
  void Register(TControl& Control, QWidget* Widget);
  void SetTabOrder();

  /// Writes every widget from its control.
  void SyncFromModel();
  void SyncControl(TControl& Control, QWidget* Widget);
  void Place(TControl& Control, QWidget* Widget);
  /// Runs a user action on the model, then shows its outcome; closes the
  /// dialog when the action set the form's modal result.
  void UserAction(const std::function<void()>& Action);
  void FocusChanged(QWidget* Old, QWidget* Now);
  void ListPressed(TControl& Control, QWidget* Widget, int Row);

  TForm& FForm;
  double FScaleX = 1.0;
  double FScaleY = 1.0;
  std::vector<std::pair<TControl*, QPointer<QWidget>>> FWidgets;  // in the order they were built
  std::unordered_map<const QWidget*, TControl*> FControlOf;
  std::vector<TLabel*> FLabels;
  bool FSyncing = false;
  bool FClosing = false;
};

}  // namespace zephrin::qt
