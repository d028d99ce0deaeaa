// The filer interface of binary properties belongs to the runtime layer's
// persistence; this header keeps the components' include path.
#pragma once

#include "zephrin/rtl/BinaryPropertyFiler.h"
