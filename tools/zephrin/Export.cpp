// The CSV export. Rows come from a forward-only dataset (a table or a query
// read once, front to back) in blocks of rows, and go out through one output
// buffer, so memory stays the same whatever the size of the result.
#include "Export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

#include "Output.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"

namespace zephrin::tool {

namespace {

// Rows fetched per call: large blocks save calls, and a block of the widest
// rows still takes only a few megabytes.
constexpr std::int16_t ExportRowSetSize = 100;

using Clock = std::chrono::steady_clock;

// The output file. A regular file (or a new one) is written under a
// temporary name beside it and renamed when the export is complete, so that
// a failed export leaves neither a partial file nor a truncated old one.
// Other paths (a pipe, a terminal, "-") are written to directly.
class OutputFile {
 public:
  explicit OutputFile(const std::string& Path) : FPath(Path) {
    if (Path == "-") {
      FFd = STDOUT_FILENO;
      return;
    }
    struct stat St {};
    const bool Exists = ::stat(Path.c_str(), &St) == 0;
    if (Exists && !S_ISREG(St.st_mode)) {
      FFd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
      if (FFd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + Path);
      FOwnFd = true;
      return;
    }
    FTemp = Path + ".XXXXXX";
    FFd = ::mkstemp(FTemp.data());
    if (FFd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a file beside " + Path);
    FOwnFd = true;
    // mkstemp makes the file private; give it the mode a new file gets (or
    // the mode of the file it replaces).
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    ::fchmod(FFd, Exists ? (St.st_mode & 07777) : (0666 & ~Mask));
  }
  ~OutputFile() {
    if (FOwnFd) ::close(FFd);
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Fd() const { return FFd; }

  // Makes the written file the file of the path.
  void Complete() {
    if (!FOwnFd) return;
    FOwnFd = false;
    if (::close(FFd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + FPath);
    if (FTemp.empty()) return;
    if (::rename(FTemp.c_str(), FPath.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot create " + FPath);
    FTemp.clear();
  }

 private:
  std::string FPath;
  std::string FTemp;
  int FFd = -1;
  bool FOwnFd = false;
};

// The progress line on a terminal: rows and rows per second, rewritten in
// place about four times a second, and a last line when the export ends.
class Progress {
 public:
  Progress() : FShow(::isatty(STDERR_FILENO) == 1), FStart(Clock::now()), FLast(FStart) {}
  void Update(long long Rows) {
    if (!FShow || (Rows & 1023) != 0) return;
    const Clock::time_point T = Clock::now();
    if (T - FLast < std::chrono::milliseconds(250)) return;
    FLast = T;
    Print(Rows, T, false);
  }
  void Done(long long Rows) {
    if (FShow) Print(Rows, Clock::now(), true);
  }

 private:
  void Print(long long Rows, Clock::time_point T, bool Final) {
    const double Seconds = std::chrono::duration<double>(T - FStart).count();
    std::fprintf(stderr, "\r%lld rows, %.0f rows/s, %.1f s\033[K%s", Rows, Seconds > 0 ? Rows / Seconds : 0.0,
                 Seconds, Final ? "\n" : "");
    std::fflush(stderr);
  }

  bool FShow;
  Clock::time_point FStart;
  Clock::time_point FLast;
};

void SetParams(TODBCQuery& Query, const std::map<std::string, std::string>& Params) {
  for (const auto& [Name, Value] : Params) Query.ParamByName(Name)->SetAsString(Value);
}

}  // namespace

long long ExportCsv(TODBCDatabase& Db, const ExportOptions& Options) {
  std::unique_ptr<TODBCDataSet> DataSet;
  if (!Options.Table.empty()) {
    auto Table = std::make_unique<TODBCTable>(nullptr);
    Table->SetTableName(Options.Table);
    Table->SetReadOnly(true);
    DataSet = std::move(Table);
  } else {
    auto Query = std::make_unique<TODBCQuery>(nullptr);
    Query->SQL().SetText(Options.Query);
    SetParams(*Query, Options.Params);
    DataSet = std::move(Query);
  }
  DataSet->SetName("Export");
  DataSet->SetDataBase(&Db);
  DataSet->SetUniDirectional(true);
  DataSet->SetRowSetSize(ExportRowSetSize);
  DataSet->Open();

  OutputFile File(Options.File);
  const std::string_view LineEnd = Options.Crlf ? "\r\n" : "\n";
  const std::vector<TField*> Fields = FieldList(*DataSet);
  FdWriter Out(File.Fd(), 1 << 17);
  Progress Shown;
  CsvWriter Csv(Fields, LineEnd);
  Csv.AppendHeader(Out.Buffer());
  // Nothing follows the dataset: its data links need not hear of each row.
  DataSet->DisableControls();
  long long Rows = 0;
  for (; !DataSet->Eof(); DataSet->Next()) {
    Csv.AppendRow(Out.Buffer());
    Out.Commit();
    Shown.Update(++Rows);
  }
  Out.Flush();
  DataSet->Close();
  File.Complete();
  Shown.Done(Rows);
  return Rows;
}

}  // namespace zephrin::tool
