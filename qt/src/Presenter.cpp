// The Qt presenter: forms as dialogs, message dialogs as message boxes.
#include "zephrin/qt/Presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <exception>
#include <utility>
#include <vector>

#include "FormDialog.h"
#include "QtText.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Forms.h"

namespace zephrin::qt {

namespace {

QMessageBox::Icon IconOf(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  // mtCustom ends here, so a custom dialog has no icon.
  return QMessageBox::NoIcon;
}

// The message box's own button for a button of a message dialog; "All" has
// none and gets a button with its own text.
QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    case mbHelp: return QMessageBox::Help;
    case mbAll: break;
  }
  // mbAll ends here; MessageDlgHere tests for it first and adds that button by text.
  return QMessageBox::NoButton;
}

// Runs `Work` in the application's thread and waits for it; an exception
// it raises is raised again here.
template <class TWork>
auto InGuiThread(TWork Work) -> decltype(Work()) {
  QCoreApplication* App = QCoreApplication::instance();
  if (App == nullptr) throw EInvalidOperation("The Qt presenter needs a QApplication");
  // A call already in the application's thread runs directly, since a blocking queued call to
  // one's own thread would deadlock.
  if (QThread::currentThread() == App->thread()) return Work();
  // The result is created first and assigned later, so the return type of `Work` needs a default
  // constructor and assignment.
  decltype(Work()) Result{};
  std::exception_ptr Failure;
  // The lambda can capture by reference because the calling thread stays blocked until it has run.
  QMetaObject::invokeMethod(
      App,
      [&] {
        try {
          Result = Work();
        } catch (...) {
          // The exception must not travel through Qt's event loop, so it is carried back to the
          // waiting thread.
          Failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (Failure) std::rethrow_exception(Failure);
  return Result;
}

}  // namespace

TQtPresenter::TQtPresenter() = default;
TQtPresenter::~TQtPresenter() = default;

TModalResult TQtPresenter::ShowModal(TForm& Form) {
  return InGuiThread([&] { return ShowModalHere(Form); });
}

TModalResult TQtPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  return InGuiThread([&] { return MessageDlgHere(Msg, DlgType, Buttons); });
}

TModalResult TQtPresenter::ShowModalHere(TForm& Form) {
  TFormDialog Dialog(Form, QApplication::activeWindow());
  // The zero timer fires once exec() runs its event loop, so the hook sees an open dialog. With
  // the dialog as context, the call is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &Dialog, [this, &Dialog, &Form] { Shown(Dialog, &Form); });
  const int Result = Dialog.exec();
  // The form's own result comes first. The dialog's code is used only when the form has none, and
  // its 0 becomes mrCancel.
  if (Form.ModalResult() != mrNone) return Form.ModalResult();
  return Result != 0 ? Result : mrCancel;
}

TModalResult TQtPresenter::MessageDlgHere(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  QMessageBox Box(IconOf(DlgType), QString::fromUtf8(MsgDlgTypeCaption(DlgType)), FromUtf8(Msg),
                  QMessageBox::NoButton, QApplication::activeWindow());
  Box.setObjectName(QStringLiteral("MessageDialog"));
  // A dialog without buttons would leave the user nothing to press, so an empty set gets OK.
  if (Buttons.Empty()) Buttons = TMsgDlgButtons{mbOK};
  std::vector<std::pair<QAbstractButton*, TModalResult>> Answers;
  // The loop runs through the enumeration from mbYes to mbHelp, so a new button value must lie
  // within that range to be offered.
  for (int B = mbYes; B <= mbHelp; ++B) {
    const auto Button = static_cast<TMsgDlgBtn>(B);
    if (!Buttons.Contains(Button)) continue;
    QAbstractButton* Made = Button == mbAll ? Box.addButton(QObject::tr("&All"), QMessageBox::AcceptRole)
                                            : Box.addButton(StandardButtonOf(Button));
    // Each created button is kept with its result, because the "All" button has no standard code
    // to translate back.
    Answers.emplace_back(Made, ModalResultOf(Button));
  }
  QTimer::singleShot(0, &Box, [this, &Box] { Shown(Box, nullptr); });
  Box.exec();
  for (const auto& [Button, Answer] : Answers)
    if (Button == Box.clickedButton()) return Answer;
  // Reached when the clicked button is none of those added here, which counts as cancelling.
  return mrCancel;
}

void TQtPresenter::Shown(QDialog& Dialog, TForm* Form) {
  // The hook is optional, and calling an empty std::function would throw.
  if (!FOnDialogShown) return;
  try {
    FOnDialogShown(Dialog, Form);
  } catch (...) {
    // An error in the hook is reported here because it runs from a timer, inside Qt's event loop.
    ReportException(nullptr);
  }
}

std::shared_ptr<TQtPresenter> InstallPresenter() {
  // The cast also refuses a plain QCoreApplication, since widgets need a QApplication.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    throw EInvalidOperation("The Qt presenter needs a QApplication");
  auto Presenter = std::make_shared<TQtPresenter>();
  // The presenter is shared: it is installed here and also returned, so the caller can go on
  // configuring it.
  SetPresenter(Presenter);
  return Presenter;
}

}  // namespace zephrin::qt
