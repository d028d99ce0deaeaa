// An application that sees the installed library through <zephrin/zephrin.h>
// alone. It names every public class: the functions under "Compiled, never
// run" use what needs a data source, and main builds the cheap objects and
// checks a few answers without opening anything.
#include <zephrin/zephrin.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace app {

using namespace zephrin;

// The application's own filer: the binary properties a component declares
// are written to, or read from, one memory stream.
class TMemoryFiler : public TBinaryPropertyFiler {
 public:
  // The direction is fixed for the life of the filer: true only calls WriteData, false only calls
  // ReadData.
  explicit TMemoryFiler(bool Writing) : FWriting(Writing) {}

  TPersistent* Ancestor() const override { return nullptr; }
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override {
    // The name is recorded even when HasData is false and nothing gets written, so Names lists
    // what was declared, not what the stream holds.
    Names.push_back(Name);
    if (FWriting && HasData) WriteData(Stream);
    if (!FWriting) {
      // Reading starts at the first byte wherever filling the stream left the position. Nothing in
      // the stream separates properties, so each one declared to a reading filer starts from the
      // same byte; this suits a component with a single binary property.
      Stream.SetPosition(0);
      ReadData(Stream);
    }
  }

  TMemoryStream Stream;
  std::vector<std::string> Names;

 private:
  bool FWriting;
};

// The application's own monitor client.
class TMonitorClient : public ISMClient {
 public:
  // Every registration is turned down, so there is no state to keep and UnregisterClient has
  // nothing to undo.
  bool RegisterClient(std::intptr_t, const std::string&, TObject*, TSMSignalEvent) override { return false; }
  void UnregisterClient(TObject*) override {}
};

// --- Compiled, never run ------------------------------------------------------

std::int64_t BlobBytes(TField* f) { return static_cast<TBlobField*>(f)->BlobSize(); }

// Reads every field of every row by its class.
std::string ReadCustomers(TODBCDatabase& Db) {
  // There is no owner, so the end of this function destroys the table, not another component.
  TODBCTable Customers(nullptr);
  Customers.SetDataBase(&Db);
  Customers.SetTableName("CUSTOMER");
  // Filter, index and master link are all in place before Open, so the first row fetched is
  // already subject to them.
  Customers.FilterParams().Add("ID > 5");
  Customers.SetFiltered(true);
  Customers.IndexParams().Add("NAME");
  Customers.SetActiveIndex(true);
  Customers.MasterLink().SetFieldNames("ID");
  Customers.Open();
  std::string Out;
  for (Customers.First(); !Customers.Eof(); Customers.Next()) {
    for (TField* F : Customers.Fields()) {
      // A dynamic_cast also succeeds for classes derived from the one named, so the order of these
      // tests matters: a derived class placed after its base would never reach its own branch.
      if (auto* S = dynamic_cast<TStringField*>(F)) {
        std::string V;
        // GetValue reports through its result whether it filled V. The text is appended only then,
        // so the starting value of V never shows up as data.
        if (S->GetValue(V)) Out += V;
      } else if (auto* I = dynamic_cast<TIntegerField*>(F)) {
        int V = 0;
        if (I->GetValue(V)) Out += std::to_string(V + I->MinValue());
      } else if (auto* C = dynamic_cast<TCurrencyField*>(F)) {
        Out += FloatToStr(C->AsFloat());
      } else if (auto* D = dynamic_cast<TFloatField*>(F)) {
        double V = 0;
        if (D->GetValue(V)) Out += FloatToStr(V, DriverFormatSettings());
      } else if (auto* X = dynamic_cast<TFMTBCDField*>(F)) {
        TBcd V{};
        if (X->GetValue(V)) Out += X->AsString() + std::to_string(X->Precision());
      } else if (auto* B = dynamic_cast<TBCDField*>(F)) {
        Currency V = 0;
        if (B->GetValue(V)) Out += std::to_string(V);
      } else if (auto* L = dynamic_cast<TBooleanField*>(F)) {
        bool V = false;
        if (L->GetValue(V)) Out += L->DisplayValues();
      } else if (auto* T = dynamic_cast<TDateTimeField*>(F)) {
        TDateTime V = 0;
        if (T->GetValue(V)) Out += DateTimeToStr(V);
      } else if (auto* Y = dynamic_cast<TBinaryField*>(F)) {
        Out += Y->AsString();
      } else if (auto* M = dynamic_cast<TMemoField*>(F)) {
        TMemoryStream Text;
        // The memo is copied into a stream, and only the size of the copy goes into the result,
        // not the text.
        M->SaveToStream(Text);
        Out += std::to_string(Text.Size());
      } else if (F->IsBlob()) {
        // BlobBytes uses an unchecked static_cast, so it may only be called after IsBlob has said
        // yes, as here.
        Out += std::to_string(BlobBytes(F));
        TODBCBlobStream Stream(F, bmRead);
        char Bytes[16];
        // At most 16 bytes are read, however long the blob is. The number appended is the sum of
        // what Read returned and the blob's size.
        Out += std::to_string(Stream.Read(Bytes, sizeof Bytes) + Stream.GetBlobSize());
      }
    }
  }
  for (int I = 0; I < Customers.FieldDefs().Count(); ++I) {
    const TFieldDef* Def = Customers.FieldDefs()[I];
    Out += Def->Name() + FieldTypeName(Def->DataType());
  }
  TStmt Stmt;
  Customers.GetStmtRecord(Stmt);
  // The cursor is tested for null before its columns and properties are read.
  if (const TODBC* Cursor = Customers.Cursor()) {
    for (const TColumnDesc& Column : Cursor->Columns()) Out += std::string(Column.Name());
    Out += std::string(Cursor->Props().Name());
  }
  // The list is built on the address of the table's own filter parameters; Customers is declared
  // earlier and therefore outlives it.
  TODBCParamList Values(&Customers.FilterParams());
  Out += std::string(Values.FieldDesc(0).Name());
  return Out;
}

// A transaction, with the driver's diagnostics caught as the application sees them.
void Transfer(TODBCDatabase& Db) {
  try {
    // The isolation level is set before the transaction starts.
    Db.SetTransIsolation(tiReadCommitted);
    Db.StartTransaction();
    Db.Commit();
  } catch (const EODBCError& E) {
    // Rolling back comes before the message, so that the transaction is not held open while a
    // dialog waits for an answer. The exception ends here; errors of other types pass through to
    // the caller.
    Db.Rollback();
    Application->ShowException(E);
  }
  TStringList Names;
  Session->GetDSNNames(Names);
  Session->GetTablesNames(&Db, Names);
  Sessions->CurrentSession()->SetTraceFlags(TODBCTraceFlags{tfQPrepare});
  // The factory is in place before LoadSMClient runs, and that call is made only when the buffer
  // exists.
  SetSMClientFactory([] { return std::make_shared<TMonitorClient>(); });
  if (SMBufferExists()) Session->LoadSMClient(false);
}

// Answers log-on prompts on the terminal or from a file.
void LogOn(TODBCDatabase& Db, const std::string& ScriptFile) {
  // The presenter has to be in place before ShowModal below, which is what sends the dialog to the
  // terminal. It stays until the function returns, so it also covers Db.Open().
  TPresenterScope OnTerminal(std::make_shared<TTerminalPresenter>());
  TFileStream Script(ScriptFile, fmOpenRead);
  TODBCLoginDialog Dialog(nullptr);
  Dialog.ShowModal();
  Db.Open();
  TCriticalSection Lock;
  // Locals are destroyed in reverse order, so the guard leaves the section before the section
  // itself goes away.
  TCriticalSectionGuard Hold(Lock);
  TCursorGuard Wait(crSQLWait);
}

// SQL with parameters, a record written back by an update object, and a
// stored procedure run and browsed.
int RunSql(TODBCDatabase& Db) {
  TODBCQuery Orders(nullptr);
  Orders.SetDataBase(&Db);
  Orders.SQL().SetText("SELECT * FROM ORDERS WHERE CUSTOMER_ID = :CustNo");
  // The parameter is looked up by the name in the SQL text, so the text must be set first. The
  // same holds for Least below.
  Orders.ParamByName("CustNo")->SetAsInteger(7);
  TODBCUpdateSQL Writer(nullptr);
  Writer.ModifySQL().SetText("UPDATE ORDERS SET AMOUNT = :AMOUNT WHERE ID = :OLD_ID");
  Orders.SetUpdateObject(&Writer);
  Orders.Open();
  // The result set is closed before the SQL is replaced. The new statement returns no rows, which
  // is why it is run with ExecSQL and not with Open.
  Orders.Close();
  Orders.SQL().SetText("DELETE FROM ORDERS WHERE AMOUNT < :Least");
  Orders.ParamByName("Least")->SetAsFloat(1);
  Orders.ExecSQL();
  TODBCStoredProc Tax(nullptr);
  Tax.SetDataBase(&Db);
  Tax.SetStoredProcName("add_tax");
  Tax.Prepare();
  Tax.ExecProc();
  TStringList Procedures;
  Session->GetStoredProcNames(&Db, Procedures);
  return Orders.RowsAffected() + Tax.ParamsCount() + Procedures.Count();
}

}  // namespace app

// --- Run ------------------------------------------------------------------------

int main() {
  using namespace zephrin;
  int Failures = 0;
  // A failed check is printed and counted but does not stop the run, so one run reports every
  // failure. The count decides the exit code at the end.
  auto Check = [&](bool Ok, const std::string& What) {
    if (!Ok) {
      std::cout << "consumer_interface: " << What << "\n";
      ++Failures;
    }
  };

  // Every field class, owned by one component.
  {
    // The fields below are created with plain new and never deleted here; Owner destroys them when
    // this block ends.
    TComponent Owner(nullptr);
    const struct {
      TField* Field;
      TFieldType Type;
    } Fields[] = {
        {new TStringField(&Owner), ftString},     {new TSmallintField(&Owner), ftSmallint},
        {new TIntegerField(&Owner), ftInteger},   {new TWordField(&Owner), ftWord},
        {new TAutoIncField(&Owner), ftAutoInc},   {new TFloatField(&Owner), ftFloat},
        {new TCurrencyField(&Owner), ftCurrency}, {new TBCDField(&Owner), ftBCD},
        {new TFMTBCDField(&Owner), ftFMTBcd},     {new TBooleanField(&Owner), ftBoolean},
        {new TDateField(&Owner), ftDate},         {new TTimeField(&Owner), ftTime},
        {new TDateTimeField(&Owner), ftDateTime}, {new TBytesField(&Owner), ftBytes},
        {new TVarBytesField(&Owner), ftVarBytes}, {new TBlobField(&Owner), ftBlob},
        {new TMemoField(&Owner), ftMemo},         {new TGraphicField(&Owner), ftGraphic},
    };
    for (const auto& F : Fields)
      Check(F.Field->DataType() == F.Type, std::string("field type ") + FieldTypeName(F.Type));
    // The table has 18 entries, so 18 owned components are expected. This is counted before
    // CreateFieldOfType is given the same owner.
    Check(Owner.ComponentCount() == static_cast<int>(std::size(Fields)), "fields owned");
    Check(dynamic_cast<TBlobField*>(CreateFieldOfType(ftGraphic, &Owner)) != nullptr, "CreateFieldOfType(ftGraphic)");
  }

  // Parameters written and read through the application's filer.
  {
    TODBCParams Params;
    Params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(42);
    // 29 February exists in 2024, a leap year, so this is a valid date at an awkward spot in the
    // calendar.
    Params.CreateParam(ftDate, "Since", ptInput)->SetAsDate(EncodeDate(2024, 2, 29));
    app::TMemoryFiler Writer(true);
    Params.DefineProperties(Writer);
    Check(Writer.Names == std::vector<std::string>{"Data"} && Writer.Stream.Size() > 0, "Data written");
    app::TMemoryFiler Reader(false);
    // The count 0 asks for the whole of the writer's stream; with less, the comparison below could
    // not hold.
    Reader.Stream.CopyFrom(Writer.Stream, 0);
    TODBCParams Back;
    Back.DefineProperties(Reader);
    // Back started out empty, so equality can only have come through the stream.
    Check(Back.IsEqual(&Params), "Data read back");
    try {
      Params.ParamByName("Missing");
      // Reached only when the lookup did not raise, hence the fixed false. EDatabaseError is the
      // expected outcome and is dropped.
      Check(false, "ParamByName of a missing name");
    } catch (const EDatabaseError&) {
    }
  }

  // Components linked without a data source.
  {
    // Each object is declared after the one it is linked to, so destruction runs from the data
    // source to the table and then to the database.
    TODBCDatabase Db(nullptr);
    Db.SetDataSourceName("Nowhere");
    Db.SetLoginPrompt(false);
    TODBCTable Table(nullptr);
    Table.SetDataBase(&Db);
    TDataSource Source(nullptr);
    Source.SetDataSet(&Table);
    // Linking and naming alone must not connect or open anything, even though the data source
    // named here is never looked up.
    Check(!Db.GetConnected() && !Table.GetActive() && Table.GetDataBase() == &Db, "database and table");
    Check(Session != nullptr && Sessions->GetCount() >= 1, "default session");
    TODBCLoginDialog Dialog(nullptr);
    Check(Dialog.Password() != nullptr, "login dialog");
  }

  // A message dialog answered by a recording presenter.
  {
    auto Recorder = std::make_shared<TRecordingPresenter>();
    TPresenterScope Scope(Recorder);
    // The left side of && runs first, so the dialog has been recorded by the time the texts are
    // compared. Nothing was scripted, so the presenter gives its default answer, mrOk.
    Check(MessageDlg("Hello", mtInformation, TMsgDlgButtons{mbOK}, 0) == mrOk &&
              Recorder->MessageTexts() == std::vector<std::string>{"Hello"},
          "message dialog");
    Check(std::make_shared<TScriptedPresenter>() != nullptr, "scripted presenter");
  }

  Check(Format("%s=%d", {"n", 3}) == "n=3", "Format");
  Check(UpperCase("ab") == "AB", "UpperCase");
  // Pins the record at 34 bytes, so a change of its layout shows up here.
  Check(sizeof(TBcd) == 34 && Variant(3).AsInteger() == 3, "BCD record and variant");
  // The std::string on the right makes this a comparison of characters, not of two addresses.
  Check(DbMessages::SRecordNotFound == std::string("Record not found"), "dataset messages");

  if (Failures != 0) return 1;
  std::cout << "consumer_interface: the umbrella header names every public class\n";
  return 0;
}
