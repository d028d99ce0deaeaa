// The part of a component filer that binary properties need: the form-file
// reader and writer offer it to `DefineProperties`.
#pragma once

#include <functional>
#include <string>

namespace zephrin {

class TPersistent;
class TStream;

/// A filer as `DefineProperties` sees it. While a component is written, a
/// binary property whose `HasData` is true is written through its writer;
/// while it is read, a binary property found in the stream is read through
/// its reader. The stream handed over holds exactly the property's bytes.
class TBinaryPropertyFiler {
 public:
  using TStreamProc = std::function<void(TStream& Stream)>;

  virtual ~TBinaryPropertyFiler() = default;

  /// The object of the same class in the ancestor form whose differences are
  /// being written, or null when the whole object is written (or read).
  virtual TPersistent* Ancestor() const = 0;

  /// Declares the binary property `Name` with its reader and writer.
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
};

}  // namespace zephrin
