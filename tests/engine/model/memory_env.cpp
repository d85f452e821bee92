// The model services for this test program.
#include "tests/support/model_env.h"
