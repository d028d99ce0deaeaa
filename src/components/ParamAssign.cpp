// TODBCParam: assignment from and to other parameters and fields.
#include "zephrin/components/Param.h"

namespace zephrin {

void TODBCParam::Assign(TPersistent* Source) {
  if (auto* Param = dynamic_cast<TODBCParam*>(Source)) {
    AssignParam(Param);
    return;
  }
  TPersistent::Assign(Source);
}

void TODBCParam::AssignTo(TPersistent* Dest) { TPersistent::AssignTo(Dest); }

}  // namespace zephrin
