// The application object and its neighbours: exception reporting, the main
// thread, ownership and title, message dialogs through recording, default and
// failing presenters, the screen cursor guard and the critical section.
#include "zephrin/rtl/Application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/RecordingPresenter.h"
#include "zephrin/rtl/Screen.h"
#include "zephrin/rtl/Sync.h"

namespace zephrin {
namespace {

// Gives each test a recording presenter of its own, so dialogs raised by one test are not counted
// in the next.
class ApplicationTest : public testing::Test {
 protected:
  std::shared_ptr<TRecordingPresenter> FPresenter = std::make_shared<TRecordingPresenter>();
  // Declared after the presenter it installs: members are built in this order and destroyed in
  // reverse, so the scope ends while FPresenter still exists.
  TPresenterScope FScope{FPresenter};
};

TEST_F(ApplicationTest, HandleExceptionShowsTheMessageAsAnErrorDialog) {
  try {
    throw EDatabaseError("Cannot perform this operation on a closed dataset", 42);
  } catch (...) {
    // The exception is not passed in. HandleException takes the one being handled, so it has to be
    // called inside the catch block; the argument is the sender.
    Application->HandleException(nullptr);
  }
  auto Messages = FPresenter->Messages();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Msg, "Cannot perform this operation on a closed dataset");
  EXPECT_EQ(Messages[0].DlgType, mtError);
  EXPECT_EQ(Messages[0].Buttons, TMsgDlgButtons{mbOK});
  // The second constructor argument of the exception travels through to the dialog as its help
  // context.
  EXPECT_EQ(Messages[0].HelpCtx, 42);

  try {
    throw std::runtime_error("plain");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  try {
    // An int carries no message, so the fixed text "Unknown exception" stands in for it.
    throw 5;
  } catch (...) {
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(FPresenter->MessageTexts(), (std::vector<std::string>{"Cannot perform this operation on a closed dataset",
                                                                  "plain", "Unknown exception"}));
}

TEST_F(ApplicationTest, AbortIsSilentAndNothingIsShownWithoutAnException) {
  int HandlerCalls = 0;
  try {
    // Raises an exception that HandleException recognises and passes over, with or without a
    // handler installed.
    Abort();
  } catch (...) {
    Application->HandleException(nullptr);
    Application->SetOnException([&](TObject*, std::exception_ptr) { ++HandlerCalls; });
    Application->HandleException(nullptr);  // not even to the handler
    // The handler refers to a local of this test, while the application lives on for later tests,
    // so it must be removed before returning.
    Application->SetOnException(nullptr);
  }
  Application->HandleException(nullptr);  // outside a catch block
  EXPECT_TRUE(FPresenter->Messages().empty());
  EXPECT_EQ(HandlerCalls, 0);
}

TEST_F(ApplicationTest, OnExceptionReceivesSenderAndExceptionAndMayFailSafely) {
  TComponent Sender(nullptr);
  TObject* SeenSender = nullptr;
  std::string SeenMessage;
  Application->SetOnException([&](TObject* S, std::exception_ptr E) {
    SeenSender = S;
    SeenMessage = ExceptionMessage(E);
    // HandleException must absorb this as well; otherwise the call in the catch block below would
    // let it escape from the test.
    throw std::runtime_error("handler failed too");
  });
  try {
    throw EConvertError("bad");
  } catch (...) {
    Application->HandleException(&Sender);  // must not raise
  }
  Application->SetOnException(nullptr);
  EXPECT_EQ(SeenSender, &Sender);
  EXPECT_EQ(SeenMessage, "bad");
  // An installed handler replaces the dialog, and its own failure does not bring the dialog back.
  EXPECT_TRUE(FPresenter->Messages().empty());
}

TEST_F(ApplicationTest, ReportExceptionGoesThroughTheApplication) {
  try {
    throw EDatabaseError("from a destructor");
  } catch (...) {
    // Like HandleException, this picks up the exception being handled, and it ends at the same
    // presenter.
    ReportException(nullptr);
  }
  EXPECT_EQ(FPresenter->MessageTexts(), (std::vector<std::string>{"from a destructor"}));
}

TEST(ApplicationThreads, TheMainThreadIsTheOneThatStartedTheProcess) {
  EXPECT_EQ(Application->MainThreadId(), CurrentThreadId());
  EXPECT_EQ(&GetApplication(), Application);
  TThreadId Other;
  // The temporary thread is joined within this statement, so Other is written before it is
  // compared.
  std::thread([&] { Other = CurrentThreadId(); }).join();
  EXPECT_NE(Other, Application->MainThreadId());
}

TEST(ApplicationOwnership, TheApplicationOwnsFormsAndOtherComponents) {
  auto* Owned = new TComponent(Application);
  EXPECT_EQ(Owned->Owner(), &GetApplication());
  // Counts everything the application owns, so this holds only while no other test leaves a
  // component behind.
  EXPECT_EQ(Application->ComponentCount(), 1);
  // Deleting the component takes it off its owner's list, so the application will not destroy it a
  // second time.
  delete Owned;
  EXPECT_EQ(Application->ComponentCount(), 0);
  TComponent* AsOwner = Application;
  EXPECT_EQ(AsOwner, &GetApplication());
}

TEST(ApplicationTitle, IsKept) {
  std::string Old = Application->Title();
  Application->SetTitle("Orders");
  EXPECT_EQ(Application->Title(), "Orders");
  // The application object is shared by all tests of the process, so the earlier title is put
  // back.
  Application->SetTitle(Old);
}

TEST(MessageDialog, TheRecordingPresenterAnswersFromItsScript) {
  auto P = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(P);
  // Scripted answers are used up in the order given: mrNo, then mrCancel. After that the default
  // applies, mrOk until it is changed below.
  P->ScriptMessageResult(mrNo);
  P->ScriptMessageResult(mrCancel);
  EXPECT_EQ(MessageDlg("Delete record?", mtConfirmation, mbYesNoCancel), mrNo);
  EXPECT_EQ(MessageDlg("Really?", mtConfirmation, mbYesNoCancel), mrCancel);
  EXPECT_EQ(MessageDlg("Done", mtInformation, {mbOK}), mrOk);  // the default
  P->SetDefaultMessageResult(mrYes);
  EXPECT_EQ(MessageDlg("Again?", mtConfirmation, {mbYes, mbNo}), mrYes);
  ShowMessage("hello");
  auto M = P->Messages();
  // Four calls of MessageDlg and one of ShowMessage make five records, so index 4 is the
  // ShowMessage text.
  ASSERT_EQ(M.size(), 5u);
  EXPECT_EQ(M[4].Msg, "hello");
  EXPECT_EQ(M[4].DlgType, mtCustom);
  EXPECT_EQ(M[0].Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
  P->ClearRecords();
  EXPECT_TRUE(P->Messages().empty());
}

TEST(MessageDialog, TheDefaultPresenterWritesToStandardErrorAndAnswersCautiously) {
  TPresenterScope Scope(nullptr);  // the standard-error presenter
  testing::internal::CaptureStderr();
  TModalResult Info = MessageDlg("Driver said hello", mtInformation, {mbOK});
  TModalResult Confirm = MessageDlg("Delete?", mtConfirmation, {mbYes, mbNo});
  TModalResult Retry = MessageDlg("Locked", mtWarning, mbAbortRetryIgnore);
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Info, mrOk);
  // No one can answer here, so the reply is the one that changes least: No to a question, Abort
  // for a locked resource, and OK where it is the only button.
  EXPECT_EQ(Confirm, mrNo);
  EXPECT_EQ(Retry, mrAbort);
  EXPECT_EQ(Err, "Information: Driver said hello\nConfirm: Delete?\nWarning: Locked\n");
}

TEST(MessageDialog, EachDialogTypeHasItsCaption) {
  const std::pair<TMsgDlgType, std::string> Cases[] = {{mtWarning, "Warning"},
                                                       {mtError, "Error"},
                                                       {mtInformation, "Information"},
                                                       {mtConfirmation, "Confirm"},
                                                       {mtCustom, "Message"}};
  for (const auto& [Type, Caption] : Cases) EXPECT_EQ(MsgDlgTypeCaption(Type), Caption);
}

// Stands for a user interface that cannot show anything: whichever call reaches it raises.
class TThrowingPresenter : public TPresenter {
 public:
  TModalResult ShowModal(TForm&) override { throw std::runtime_error("no screen"); }
  TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, int) override {
    throw std::runtime_error("no screen");
  }
};

TEST(MessageDialog, NeverRaisesEvenWhenThePresenterFails) {
  TPresenterScope Scope(std::make_shared<TThrowingPresenter>());
  testing::internal::CaptureStderr();
  // The failure is turned into mrCancel. Both the reason and the text of the dialog go to standard
  // error, so the message is not lost.
  EXPECT_EQ(MessageDlg("text", mtError, {mbOK}), mrCancel);
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("no screen"), std::string::npos);
  EXPECT_NE(Err.find("text"), std::string::npos);
}

TEST(MessageDialog, PresentersSwapSafelyAcrossThreads) {
  auto A = std::make_shared<TRecordingPresenter>();
  // Keeps the presenter that was active before, so the ones the swapper thread installs do not
  // outlast the test.
  TPresenterScope Scope(A);
  std::atomic<bool> Stop{false};
  std::thread Swapper([&] {
    while (!Stop) SetPresenter(std::make_shared<TRecordingPresenter>());
  });
  // The answers are not compared, since any recorder may be the current one. What counts is that a
  // presenter replaced in the middle of a call stays usable until the call returns.
  for (int I = 0; I < 2000; ++I) MessageDlg("x", mtInformation, {mbOK});
  Stop = true;
  // Joining comes before the scope ends; a later swap would otherwise undo the restored presenter.
  Swapper.join();
}

TEST(ScreenCursor, TheGuardSetsTheCursorAndRestoresDefaultOnEveryWayOut) {
  std::vector<TCursor> Seen;
  // The observer refers to the local vector, so it is removed by its handle before the test
  // returns.
  int Handle = Screen->AddCursorObserver([&](TCursor C) { Seen.push_back(C); });
  {
    TCursorGuard Wait(crSQLWait);
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
  }
  try {
    // The exception leaves the block at once, and unwinding runs the guard's destructor, which
    // sets the default cursor.
    TCursorGuard Wait(crHourGlass);
    throw EDatabaseError("connect failed");
  } catch (const EDatabaseError&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  Screen->RemoveCursorObserver(Handle);
  Screen->SetCursor(crSQLWait);
  Screen->SetCursor(crDefault);
  // Two guards give two pairs, -17 then 0 and -11 then 0. The last two SetCursor calls are absent
  // because the observer was already gone.
  EXPECT_EQ(Seen, (std::vector<TCursor>{-17, 0, -11, 0}));
}

TEST(CriticalSection, IsRecursiveForItsHolderAndExcludesOthers) {
  TCriticalSection CS;
  CS.Enter();
  {
    // A lock that is not recursive would block this thread for good here.
    TCriticalSectionGuard Again(CS);  // the holder may enter again
    // Starts as true, so the false expected below can only come from TryEnter. The second check
    // starts from false for the same reason.
    bool OtherGot = true;
    std::thread([&] { OtherGot = CS.TryEnter(); }).join();
    EXPECT_FALSE(OtherGot);
  }
  // The guard has undone only its own entry, so the section stays held until this second leave.
  CS.Leave();
  bool OtherGot = false;
  std::thread([&] {
    OtherGot = CS.TryEnter();
    // A section must be left by the thread that entered it, so this happens before the thread
    // ends.
    if (OtherGot) CS.Leave();
  }).join();
  EXPECT_TRUE(OtherGot);
}

}  // namespace
}  // namespace zephrin
