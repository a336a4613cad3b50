// The class library's exception classes. They live in the core's base, as
// the registry and graphics layers below the class library raise them too.
#pragma once

#include "platform/core/exceptions.h"
