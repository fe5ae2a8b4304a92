// Tests of string.h over the module profiles.
