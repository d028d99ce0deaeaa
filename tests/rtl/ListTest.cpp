// TList: keeping, moving and removing pointers, and the list error naming the
// index for every index out of range.
#include "zephrin/rtl/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

// Exercises a pointer list through a chain of edits, then through calls with bad indexes. In the
// first test each step depends on the order left by the one before, so inserting or moving a line
// changes the later expectations. The list holds addresses of local variables, which it must not
// free.
TEST(ListTest, KeepsPointersInOrderAndMovesThem) {
  int A = 1, B = 2, C = 3;
  TListOf<int> L;
  EXPECT_EQ(L.Add(&A), 0);
  EXPECT_EQ(L.Add(&C), 1);
  L.Insert(1, &B);
  EXPECT_EQ(L[1], &B);
  EXPECT_EQ(L.IndexOf(&C), 2);
  L.Move(2, 0);
  EXPECT_EQ((std::vector<void*>(L.begin(), L.end())), (std::vector<void*>{&C, &A, &B}));
  L.Exchange(0, 2);
  EXPECT_EQ(L.First(), &B);
  EXPECT_EQ(L.Last(), &C);
  EXPECT_EQ(L.Remove(&A), 1);
  EXPECT_EQ(L.Remove(&A), -1);
  EXPECT_EQ(L.Extract(&C), &C);
  EXPECT_EQ(L.Extract(&C), nullptr);
  // Only &B is left at this point. Growing to 3 adds two null entries, and Pack drops them again,
  // leaving a count of 1.
  L.SetCount(3);
  EXPECT_EQ(L.Count(), 3);
  EXPECT_EQ(L[2], nullptr);
  L.Pack();
  EXPECT_EQ(L.Count(), 1);
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
}

TEST(ListTest, AnIndexOutOfRangeRaisesTheListErrorWithTheIndex) {
  int A = 1;
  TList L;
  L.Add(&A);
  struct Case {
    std::function<void()> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {[&] { L.Get(1); }, "List index out of bounds (1)"},
      {[&] { L.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { L.Put(2, &A); }, "List index out of bounds (2)"},
      {[&] { L.Delete(1); }, "List index out of bounds (1)"},
      {[&] { L.Insert(2, &A); }, "List index out of bounds (2)"},
      {[&] { L.Exchange(0, 5); }, "List index out of bounds (5)"},
      {[&] { L.Move(0, 1); }, "List index out of bounds (1)"},
      {[&] { L.SetCount(-1); }, "List index out of bounds (-1)"},
      {[&] {
         TList Empty;
         Empty.First();
       },
       "List index out of bounds (0)"},
      {[&] {
         TList Empty;
         Empty.Last();
       },
       "List index out of bounds (-1)"},
  };
  // The calls share one list, so the final count of 1 proves that no failed call changed it.
  for (const Case& C : Cases) {
    try {
      C.Call();
      ADD_FAILURE() << C.Message;
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  EXPECT_EQ(L.Count(), 1);
}

}  // namespace
}  // namespace zephrin
