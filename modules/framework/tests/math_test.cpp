// Tests of math.h over the module profiles.
