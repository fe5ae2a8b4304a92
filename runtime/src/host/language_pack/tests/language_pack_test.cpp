#include "runtime/src/host/language_pack/language_pack.h"

#include <gtest/gtest.h>

int main_placeholder;
