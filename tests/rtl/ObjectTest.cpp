// The root classes: class names without namespace, assignment handed over to
// the source or refused with the assignment error, and checked casts.
#include "zephrin/rtl/Object.h"

#include <gtest/gtest.h>

#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {
namespace {

// A persistent class that can copy itself from its own kind only, and can
// copy itself into a string list.
class TColour : public TPersistent {
 public:
  int Value = 0;
  void Assign(TPersistent* Source) override {
    if (auto* C = dynamic_cast<TColour*>(Source)) {
      Value = C->Value;
      return;
    }
    TPersistent::Assign(Source);
  }

 protected:
  void AssignTo(TPersistent* Dest) override {
    if (auto* L = dynamic_cast<TStrings*>(Dest)) {
      L->Clear();
      L->Add("Value=" + std::to_string(Value));
      return;
    }
    TPersistent::AssignTo(Dest);
  }
};

TEST(ObjectClassName, IsTheMostDerivedClassWithoutNamespace) {
  TStringList L;
  TColour C;
  TComponent Comp(nullptr);
  TObject& AsObject = L;
  EXPECT_EQ(AsObject.ClassName(), "TStringList");
  EXPECT_EQ(C.ClassName(), "TColour");
  EXPECT_EQ(Comp.ClassName(), "TComponent");
}

TEST(PersistentAssign, HandsOverToTheSourceAndRaisesTheAssignmentErrorOtherwise) {
  TColour Red, Copy;
  Red.Value = 7;
  Copy.Assign(&Red);
  EXPECT_EQ(Copy.Value, 7);

  // The source knows how to go into a string list.
  TStringList L;
  L.Assign(&Red);
  EXPECT_EQ(L.Text(), "Value=7\r\n");

  // Neither side knows the other.
  TComponent Comp(nullptr);
  try {
    Copy.Assign(&Comp);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TComponent to a TColour");
  }
  try {
    Copy.Assign(&L);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TStringList to a TColour");
  }
  EXPECT_EQ(Copy.Value, 7);
}

TEST(ObjectAsTest, ChecksTheClass) {
  TStringList L;
  TObject* O = &L;
  EXPECT_EQ(ObjectAs<TStrings>(O), &L);
  EXPECT_EQ(ObjectAs<TStrings>(static_cast<TObject*>(nullptr)), nullptr);
  try {
    ObjectAs<TComponent>(O);
    FAIL();
  } catch (const EInvalidCast& E) {
    EXPECT_EQ(E.Message(), "Invalid class typecast");
  }
}

}  // namespace
}  // namespace zephrin
