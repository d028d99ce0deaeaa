// The parameter list: name=value lines as value descriptors and a buffer.
#include <gtest/gtest.h>

#include <string>

#include "zephrin/components/ParamList.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {
namespace {

TEST(ParamListTest, LinesWithAnEqualSignBecomeValueDescriptors) {
  TStringList Params;
  // Only the first equal sign splits a line, so PASSWORD keeps "a=b". The line without one is
  // skipped and uses up no index.
  Params.SetText("USER NAME=scott\nno equal sign\nPASSWORD=a=b\nEMPTY=\n" + std::string(40, 'N') + "=" +
                 std::string(300, 'v'));
  TODBCParamList List(&Params);
  ASSERT_EQ(List.FieldCount(), 4);
  struct Expect {
    std::uint16_t Index;
    std::string Name;
    std::uint16_t Offset, Length;
    std::string Value;
  };
  // Each offset is the sum of the lengths before it, terminators included: 0, 0 + 6, 6 + 4, 10 +
  // 1, and 11 + 301 = 312 for the whole buffer. Names are cut to 31 characters. The last value is
  // cut to 255 but still takes up its full 301 bytes.
  const Expect Ex[] = {
      {1, "USER NAME", 0, 6, "scott"},
      {2, "PASSWORD", 6, 4, "a=b"},
      {3, "EMPTY", 10, 1, ""},
      {4, std::string(31, 'N'), 11, 301, std::string(255, 'v')},
  };
  for (int I = 0; I < 4; ++I) {
    // Descriptors are fetched from zero, while the Index they carry counts from one.
    const TColumnDesc& D = List.FieldDesc(I);
    EXPECT_EQ(D.Index(), Ex[I].Index);
    EXPECT_EQ(D.Name(), Ex[I].Name);
    EXPECT_EQ(D.FieldClass(), fcZSTRING);
    EXPECT_EQ(D.DataOffset(), Ex[I].Offset);
    EXPECT_EQ(D.DataLength(), Ex[I].Length);
    EXPECT_EQ(D.SqlType(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(List.Buffer()) + D.DataOffset()), Ex[I].Value);
  }
  EXPECT_EQ(List.BufferSize(), 312);
  EXPECT_THROW(List.FieldDesc(4), EListError);
}

TEST(ParamListTest, ABufferBeyond65535BytesOverflows) {
  TStringList Params;
  const std::string Value(32767, 'x');  // 32768 bytes each with the terminator
  Params.Add("A=" + Value);
  // One character less makes 32767 bytes with the terminator, and 32768 + 32767 = 65535. The empty
  // value of C then adds just its terminator, which is one byte too many.
  Params.Add("B=" + Value.substr(1));
  EXPECT_NO_THROW(TODBCParamList{&Params});  // 65535 exactly
  Params.Add("C=");
  EXPECT_THROW(TODBCParamList{&Params}, EIntOverflow);
}

}  // namespace
}  // namespace zephrin
