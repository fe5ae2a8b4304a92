#include "engine/utilities/delta/delta.h"

#include <gtest/gtest.h>
