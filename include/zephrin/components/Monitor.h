// Registration with the SQL Monitor, the separate tool that asks database
// libraries which categories of activity to trace.
//
// Only the registration and the trace filter are exchanged: nothing is sent
// to the monitor. The monitor's client object comes from a factory that a
// monitor implementation registers; without one, tracing stays inactive. A
// running monitor shows itself by the shared memory object "SMBuffer".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zephrin {

class TObject;

/// The monitor's signal: `Data`'s low 16 bits are the trace filter.
using TSMSignalEvent = std::function<void(TObject* Sender, std::int32_t Data)>;

/// The monitor's client object, one per process, shared by the sessions.
class ISMClient {
 public:
  virtual ~ISMClient() = default;
  /// Registers a client named `ClientName` with the id `ClientId`; the
  /// monitor may then call `Signal` at any time, from any thread, until the
  /// client object goes away. Returns whether the client was registered.
  virtual bool RegisterClient(std::intptr_t ClientId, const std::string& ClientName, TObject* Instance,
                              TSMSignalEvent Signal) = 0;
  /// Withdraws the registrations of `Instance` (a session going away); the
  /// monitor must not signal it afterwards.
  virtual void UnregisterClient(TObject* Instance) = 0;
};

/// Makes a client object, or returns null.
using TSMClientFactory = std::function<std::shared_ptr<ISMClient>()>;

/// Installs the factory of monitor clients (empty: none, the default);
/// returns the one installed before.
TSMClientFactory SetSMClientFactory(TSMClientFactory Factory);

/// A new client object from the installed factory, or null without one.
std::shared_ptr<ISMClient> CreateSMClient();

/// Name of the monitor's shared memory object.
inline constexpr char SMBufferName[] = "SMBuffer";

/// Whether the monitor runs: its shared memory object exists and can be
/// opened for reading (it is closed again at once).
bool SMBufferExists();

/// The client name of a session: the application title (or "Untitled
/// Application" when empty), followed by "." and the session name for any
/// session but the default one.
std::string SMClientName(const std::string& Title, const std::string& SessionName, bool DefaultSession);

}  // namespace zephrin
